#pragma once
// The debugger output: written to standard error as is. Tests may listen in.
#include <functional>
#include <string>

namespace kelm {

void debugOutput(const char* text);
void debugOutput(const std::string& text);

// printf-style convenience; the text is formatted into a bounded buffer.
void debugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A listener receives every text as well (tests); pass nullptr to remove it.
void setDebugOutputListener(std::function<void(const char*)> listener);

}  // namespace kelm
