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
std::string readSettingString(const std::string& section, const std::string& key,
                              const std::string& defaultValue);
std::vector<float>& readSettingFloatList(const std::string& section, const std::string& key,
                                         std::vector<float>& list);

// The list splitting on its own (digits, '.', '-' kept; one blank ends a number).
void splitFloatList(const std::string& value, std::vector<float>& list);

}  // namespace kelm
