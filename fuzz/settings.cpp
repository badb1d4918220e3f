// The settings reader on arbitrary bytes. The first line names the section
// and key (separated by a tab); the rest is the file. Every value also goes
// through the number and list conversions, and the whole file through the
// sections as an edit of it is compared.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings.h"
#include "settings/settings_sections.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t lineEnd = input.find('\n');
    const std::string_view header = input.substr(0, lineEnd == std::string_view::npos ? input.size() : lineEnd);
    const std::string_view text = lineEnd == std::string_view::npos ? std::string_view{} : input.substr(lineEnd + 1);
    const std::size_t tab = header.find('\t');
    const std::string section(header.substr(0, tab));
    const std::string key(tab == std::string_view::npos ? std::string_view{} : header.substr(tab + 1));

    for (std::size_t buffer : {std::size_t(0), std::size_t(1), std::size_t(16), std::size_t(512), std::size_t(4096)}) {
        const std::string value = kelm::readProfileStringFromText(text, section, key, "0.500000", buffer);
        if (buffer > 0 && value.size() >= buffer) __builtin_trap();
        (void)kelm::textToDouble(value.c_str());
        std::vector<float> list;
        kelm::splitFloatList(value, list);
        if (list.size() > value.size()) __builtin_trap();
    }
    std::vector<float> list;
    kelm::splitFloatList(std::string(text), list);

    // The value the reader finds is the one the sections hold, and a file is
    // no change to itself.
    const kelm::SettingsSections sections = kelm::settingsSectionsOf(text);
    auto lower = [](std::string s) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return s;
    };
    const auto found = sections.find(lower(section));
    if (found != sections.end()) {
        for (const auto& [name, raw] : found->second.keys) {
            if (name != lower(key)) continue;
            std::string value = raw;
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
                value = value.substr(1, value.size() - 2);
            if (kelm::readProfileStringFromText(text, section, key, "", value.size() + 1) != value) __builtin_trap();
        }
    }
    std::size_t keys = 0;
    for (const auto& entry : sections) keys += entry.second.keys.size();
    if (keys > text.size()) __builtin_trap();
    if (!kelm::changedSections(sections, sections).empty()) __builtin_trap();
    if (kelm::changedSections({}, sections).size() != sections.size()) __builtin_trap();
    return 0;
}
