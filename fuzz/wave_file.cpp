// Reads arbitrary bytes as the editor's soundtrack: the chunk walk must reject
// damage cleanly, never read outside the file image, and a file that loads must
// hold every sample the waveform will read.
#include <cstdint>
#include <string>
#include <vector>

#include "audio/wave_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kelm::WaveLayout layout;
    std::string problem;
    if (!kelm::parseWaveLayout(data, size, layout, problem)) {
        if (problem.empty()) __builtin_trap();  // a refusal always says why
        return 0;
    }
    if (layout.dataOffset > size || layout.dataBytes > size - layout.dataOffset ||
        layout.dataBytes > layout.declaredDataBytes)
        __builtin_trap();
    if (!kelm::isStereo16(layout)) return 0;
    if (layout.sampleRate == 0) __builtin_trap();  // the time mappings divide by it

    std::vector<std::int16_t> samples;
    const std::uint32_t frames = kelm::readStereo16Samples(data, layout, samples);
    // The waveform reads the right channel of every frame.
    if (samples.size() < std::size_t(frames) * 2) __builtin_trap();
    return 0;
}
