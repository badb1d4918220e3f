// Reads arbitrary bytes as the editor's soundtrack: the chunk walk must reject
// damage cleanly, never read outside the file image, and a file that loads must
// hold every sample the waveform will read.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "editor/editor_timeline.h"
#include "editor/wave_file.h"
#include "platform/file_io.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kelm::WaveLayout layout;
    std::string problem;
    if (kelm::parseWaveLayout(data, size, layout, problem)) {
        if (layout.dataOffset > size || layout.dataBytes > size - layout.dataOffset ||
            layout.dataBytes > layout.declaredDataBytes)
            __builtin_trap();
    } else if (problem.empty()) {
        __builtin_trap();  // a refusal always says why
    }

    static const std::string path =
        (std::filesystem::temp_directory_path() / ("kelm-fuzz-wave-" + std::to_string(::getpid()) + ".wav")).string();
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return 0;
    const bool written = size == 0 || std::fwrite(data, 1, size, out) == size;
    if (std::fclose(out) != 0 || !written) return 0;

    kelm::EditorTimeline timeline(false);
    const bool loaded = timeline.loadWave(path);
    if (timeline.sampleRate == 0) __builtin_trap();
    if (!loaded && (timeline.frameCount != 0 || !timeline.samples.empty())) __builtin_trap();
    if (timeline.samples.size() < std::size_t(timeline.frameCount) * 2) __builtin_trap();
    // What the editor does next with it: every view change and a rebuild.
    timeline.rebuild();
    timeline.selectionStart = 0.5f;
    timeline.selectionEnd = 1e6f;
    timeline.zoomToSelection();
    timeline.rebuild();
    timeline.showAll();
    kelm::deleteFile(path);
    return 0;
}
