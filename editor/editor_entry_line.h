#pragma once
// A line the author types into: a prompt and a text, confirmed with Enter,
// given up with ESC. While it is open it takes every key; the editor decides
// what the text means (a key's time and value, a marker's name).
#include <cstdint>
#include <string>

namespace kelm {

class BitmapFont;
class TextBatch;
struct TextViewport;

struct EditorEntryLine {
    enum class Purpose { None, KeyTimeValue, KeyValues, MarkerName };
    enum class Outcome { Editing, Confirmed, Cancelled };
    static constexpr std::size_t kTextMax = 80;

    void open(Purpose what, std::string promptText, std::string startText);
    void close() { purpose = Purpose::None; }
    bool isOpen() const { return purpose != Purpose::None; }
    // A typed character (WM_CHAR); printable ASCII only.
    void typed(unsigned code);
    // A key pressed (WM_KEYDOWN): Enter, ESC and Backspace act.
    Outcome keyPressed(int virtualKey);

    Purpose purpose = Purpose::None;
    std::string prompt;
    std::string text;
    // The text is shown selected until the first key: typing replaces it.
    bool replaceOnType = false;
};

// "T V": a time and a value, numbers as C writes them. False when the text
// is not two numbers (or `timeToo` is false and it is not one).
bool parseTimeAndValue(const std::string& text, bool timeToo, float& time, float& value);

}  // namespace kelm
