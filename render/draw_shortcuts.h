#pragma once
// Where drawing takes a shorter way than the longer one it stands for
// (leaving out what adds nothing, batching, bounding a draw by the texels
// that add, a separable filter for a chain of blur passes), the longer way
// stays in the code, and the environment variable KELM_NO_SHORTCUTS of the
// tests turns the short ways off, so that the two pictures can be compared:
// "exact" those whose picture is the longer way's to the pixel, any other
// value all of them. Read once, at the first question.
namespace kelm {

enum class Shortcut {
    SamePixels,   // the longer way's picture, pixel for pixel
    WithinCheck,  // other arithmetic, within the picture check's rule
};

enum class ShortcutsOff { None, SamePixels, All };

bool takeShortcut(Shortcut kind);

// What the variable says, and the tests' way to say it for a process.
ShortcutsOff shortcutsOffFromEnvironment();
void setShortcutsOff(ShortcutsOff off);

}  // namespace kelm
