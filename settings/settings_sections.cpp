/*
 * Parses settings text into a map of sections under lower-case names, and compares two such maps
 * to name the sections that differ. Lines pass through trimming, then the section rule, then the
 * key rule, so both maps follow one reading and blanks, comments and letter case of names cause no
 * difference. Quotes stay part of a value, so adding a pair counts as a change.
 */
#include "settings/settings_sections.h"

namespace kelm {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

SettingsSections settingsSectionsOf(std::string_view text) {
    SettingsSections sections;
    SettingsSection* current = nullptr;
    std::size_t pos = 0;
    // The last line may lack its newline: end becomes text.size() and pos one more, which ends the
    // loop.
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = trim(text.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            const std::size_t close = line.rfind(']');
            if (close != std::string_view::npos && close > 0) {
                const std::string_view name = trim(line.substr(1, close - 1));
                // A repeated section is not read.
                const auto [it, fresh] = sections.try_emplace(lower(name), SettingsSection{std::string(name), {}});
                // Map nodes do not move on later inserts, so the pointer stays good; null skips
                // lines up to the next new section.
                current = fresh ? &it->second : nullptr;
                continue;
            }
        }
        if (!current) continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        std::string key = lower(trim(line.substr(0, eq)));
        bool seen = false;
        for (const auto& k : current->keys) seen = seen || k.first == key;
        if (!seen) current->keys.emplace_back(std::move(key), std::string(trim(line.substr(eq + 1))));
    }
    return sections;
}

std::vector<std::string> changedSections(const SettingsSections& before, const SettingsSections& after) {
    std::vector<std::string> changed;
    for (const auto& [key, section] : after) {
        const auto old = before.find(key);
        // The key lists compare in order, so swapping two keys also marks the section as changed.
        if (old == before.end() || old->second.keys != section.keys) changed.push_back(section.name);
    }
    for (const auto& [key, section] : before)
        if (!after.count(key)) changed.push_back(section.name);
    return changed;
}

}  // namespace kelm
