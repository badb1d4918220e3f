/*
 * Returns a command-line offset as given; otherwise parses the settings text and falls back to 0
 * when it is empty or refused.
 */
#include "app/audio_offset.h"

#include <cerrno>
#include <cstdlib>

#include "settings/settings.h"

namespace kelm {

int chosenAudioOffsetMs(std::optional<int> fromCommandLine, std::string& warning) {
    warning.clear();
    if (fromCommandLine) return *fromCommandLine;
    const std::string text = readSettingString("MUSIC", kAudioOffsetKey, "");
    if (text.empty()) return 0;
    char* end = nullptr;
    // strtol reports overflow through errno and does not clear it, so an older error would refuse
    // a good number.
    errno = 0;
    const long ms = std::strtol(text.c_str(), &end, 10);
    // Text without digits or with a tail, such as "20ms", is refused.
    if (errno != 0 || end == text.c_str() || *end != '\0' || ms < -kAudioOffsetLimitMs || ms > kAudioOffsetLimitMs) {
        warning = std::string("setting ") + kAudioOffsetKey + " in [MUSIC] takes whole milliseconds from -" +
                  std::to_string(kAudioOffsetLimitMs) + " to " + std::to_string(kAudioOffsetLimitMs) + ", not \"" +
                  text + "\"; ignored";
        return 0;
    }
    return static_cast<int>(ms);
}

}  // namespace kelm
