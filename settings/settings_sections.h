#pragma once
// The settings file's sections as the settings readers see them, to tell
// which sections an edit changed: only the first section of a name counts,
// names of sections and keys in any letter case, the first key of a name wins,
// values trimmed; comments and lines without "=" are nothing.
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelm {

struct SettingsSection {
    std::string name;  // as written
    std::vector<std::pair<std::string, std::string>> keys;  // lower-case key, value, in file order
};

// By lower-case section name.
using SettingsSections = std::map<std::string, SettingsSection>;

SettingsSections settingsSectionsOf(std::string_view text);

// The names of the sections that are not alike in the two: those added or
// with a key changed, added or removed (as now written), then those removed.
std::vector<std::string> changedSections(const SettingsSections& before, const SettingsSections& after);

}  // namespace kelm
