#pragma once
// The F11 screenshot: the pixels of the current read buffer written to the
// next numbered "screenshot_%d.tga" in the working directory.
#include <string>

namespace kelm {

// Reads width x height RGB pixels from (0, 0) and writes them to the next
// numbered file. The number is used up even when the file cannot be made.
// Returns whether a file was written; name, when given, receives its name.
bool captureScreenshot(int width, int height, std::string* name = nullptr);

// The number the next screenshot file will get (0 at program start).
unsigned nextScreenshotNumber();

}  // namespace kelm
