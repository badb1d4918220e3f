#pragma once
// Names for the cases of parameterised tests, so that a test reads as its case
// ("3KeysKey1To1p5Moves", not "/7" or a dump of the parameter's bytes). gtest
// takes ASCII letters, digits and underscores only: a sign and a decimal point
// of a number become "minus" and "p" ("-0.5" is "minus0p5"), a blank starts a
// capital ("one corner" is "oneCorner"), any other character is "_" ("7/3/5"
// is "7_3_5"), and an empty name "empty". Parts are joined as they come.
#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>

namespace kelm::test {

inline std::string casePart(std::string_view text) {
    std::string name;
    bool wordStart = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (c == ' ') {
            wordStart = true;
            continue;
        }
        if (letter && wordStart && c >= 'a') c = static_cast<char>(c - 'a' + 'A');
        wordStart = false;
        if (letter || (c >= '0' && c <= '9') || c == '_')
            name += c;
        else if (c == '-' && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9' &&
                 (name.empty() || name.back() == '_'))
            name += "minus";
        else if (c == '.' && i > 0 && i + 1 < text.size() && text[i - 1] >= '0' && text[i - 1] <= '9' &&
                 text[i + 1] >= '0' && text[i + 1] <= '9')
            name += "p";
        else
            name += '_';
    }
    return name;
}
inline std::string casePart(const char* text) { return casePart(std::string_view(text)); }
inline std::string casePart(const std::string& text) { return casePart(std::string_view(text)); }

template <class Number, class = std::enable_if_t<std::is_arithmetic_v<Number>>>
std::string casePart(Number number) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(number));
    return casePart(std::string_view(text));
}

template <class... Parts>
std::string caseName(const Parts&... parts) {
    const std::string name = (std::string() + ... + casePart(parts));
    return name.empty() ? "empty" : name;
}

}  // namespace kelm::test
