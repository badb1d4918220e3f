#include "editor/editor_entry_line.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "platform/key_codes.h"

namespace kelm {

namespace {
constexpr int kBackspace = 0x08;
}  // namespace

void EditorEntryLine::open(Purpose what, std::string promptText, std::string startText) {
    purpose = what;
    prompt = std::move(promptText);
    text = std::move(startText);
    if (text.size() > kTextMax) text.resize(kTextMax);
    replaceOnType = true;
}

void EditorEntryLine::typed(unsigned code) {
    if (!isOpen() || code < 32 || code > 126) return;
    if (replaceOnType) text.clear();
    replaceOnType = false;
    if (text.size() < kTextMax) text.push_back(static_cast<char>(code));
}

EditorEntryLine::Outcome EditorEntryLine::keyPressed(int virtualKey) {
    if (!isOpen()) return Outcome::Cancelled;
    switch (virtualKey) {
    case VK_RETURN:
        return Outcome::Confirmed;
    case VK_ESCAPE:
        close();
        return Outcome::Cancelled;
    case kBackspace:
        replaceOnType = false;
        if (!text.empty()) text.pop_back();
        return Outcome::Editing;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_HOME:
    case VK_END:
    case VK_DELETE:
        // Keys that type nothing keep the text as it stands, to be added to.
        replaceOnType = false;
        return Outcome::Editing;
    default:
        // A key that types a character comes down before its WM_CHAR:
        // the character replaces the shown text.
        return Outcome::Editing;
    }
}

bool parseTimeAndValue(const std::string& text, bool timeToo, float& time, float& value) {
    const char* p = text.c_str();
    double numbers[2] = {0.0, 0.0};
    const int wanted = timeToo ? 2 : 1;
    int found = 0;
    for (;;) {
        while (*p == ' ' || *p == '\t' || *p == ',') ++p;
        if (*p == '\0') break;
        if (found == wanted) return false;
        errno = 0;
        char* end = nullptr;
        const double v = std::strtod(p, &end);
        // Far beyond any time or value; kept finite as a float.
        if (end == p || errno != 0 || !(std::fabs(v) < 1.0e30)) return false;
        // "1.5s" is read as 1.5 seconds, as the readouts write times.
        if (*end == 's' && found == 0 && timeToo) ++end;
        if (*end != '\0' && *end != ' ' && *end != '\t' && *end != ',') return false;
        numbers[found++] = v;
        p = end;
    }
    if (found != wanted) return false;
    if (timeToo) {
        time = static_cast<float>(numbers[0]);
        value = static_cast<float>(numbers[1]);
    } else {
        value = static_cast<float>(numbers[0]);
    }
    return true;
}

}  // namespace kelm
