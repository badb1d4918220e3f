#pragma once
// How much later than the audio path reports the listener hears the sound:
// hardware latency that no interface tells. The command line's --audio-offset
// wins over the settings key; neither means 0.
#include <optional>
#include <string>

namespace kelm {

constexpr const char* kAudioOffsetKey = "AUDIO_OFFSET_MS";  // in section "MUSIC"
constexpr int kAudioOffsetLimitMs = 1000;

// Reads the settings key unless the command line gave a value. A key that is
// not a whole number of milliseconds within the limit is ignored, and
// `warning` says so; otherwise `warning` is left empty.
int chosenAudioOffsetMs(std::optional<int> fromCommandLine, std::string& warning);

}  // namespace kelm
