#pragma once
// The settings file: INI-style text read anew on every call with the rules of
// a profile reader (case-insensitive names, trimmed values, one pair of quotes
// removed, values cut to the reader's buffer).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kelm {

void setSettingsPath(const std::string& path);
const std::string& settingsPath();

// The profile reader itself: at most bufferSize - 1 characters of the value.
// A file that is not text (most of its lines hold zero bytes or control
// characters) reads as empty, and a value that holds a zero byte gives the
// default; each is said once on standard error and counted among the run's
// failures.
std::string readProfileString(const std::string& section, const std::string& key,
                              const std::string& defaultValue, std::size_t bufferSize,
                              const std::string& path);

// The same rules applied to text already in memory (the file's bytes).
std::string readProfileStringFromText(std::string_view text, const std::string& section,
                                      const std::string& key, const std::string& defaultValue,
                                      std::size_t bufferSize);

// atof in the C locale, decimal only: blanks skipped, then the longest prefix
// forming a number with optional sign, fraction and exponent; 0 without one.
double textToDouble(const char* text);

float readSettingFloat(const std::string& section, const std::string& key, float defaultValue);
// The same for a number that must lie in lo..hi: one that does not, or is not
// finite, is refused with its section and key named on standard error (and
// counted among the run's failures), and the default is used.
float readSettingFloatInRange(const std::string& section, const std::string& key, float defaultValue, float lo,
                              float hi);
// The words of such a refusal, ending in "\n": "LIGHT_INTENSITY in [ARENA]
// reads inf, not a number from 0 to 1000; the default 1 is used".
std::string refusedSettingLine(const std::string& section, const std::string& key, float value, float lo, float hi,
                               float defaultValue);
std::string readSettingString(const std::string& section, const std::string& key,
                              const std::string& defaultValue);
std::vector<float>& readSettingFloatList(const std::string& section, const std::string& key,
                                         std::vector<float>& list);

// The list splitting on its own (digits, '.', '-' kept; one blank ends a number).
void splitFloatList(const std::string& value, std::vector<float>& list);

}  // namespace kelm
