/*
 * Keeps one process-wide setting, seeded from the environment on first use, and answers from it
 * whether a drawing shortcut of a given kind may be taken.
 */
#include "render/draw_shortcuts.h"

#include <cstdlib>
#include <cstring>

namespace kelm {

namespace {

ShortcutsOff& current() {
    static ShortcutsOff off = shortcutsOffFromEnvironment();
    return off;
}

}  // namespace

ShortcutsOff shortcutsOffFromEnvironment() {
    const char* value = std::getenv("KELM_NO_SHORTCUTS");
    if (!value || !*value || std::strcmp(value, "0") == 0) return ShortcutsOff::None;
    return std::strcmp(value, "exact") == 0 ? ShortcutsOff::SamePixels : ShortcutsOff::All;
}

// This too reads the environment if it is the first use, then replaces what it said.
void setShortcutsOff(ShortcutsOff off) { current() = off; }

bool takeShortcut(Shortcut kind) {
    switch (current()) {
    case ShortcutsOff::None:
        return true;
    case ShortcutsOff::SamePixels:
        return kind != Shortcut::SamePixels;
    case ShortcutsOff::All:
        return false;
    }
    return true;
}

}  // namespace kelm
