#pragma once
// Two channels of text for standard error. The debug output (what the demo
// tells a debugger: every data access, texture loads, tracer steps, shader
// limits) is written only when verbose output is on: the --verbose option, or
// KELM_VERBOSE set to anything but "0" in the environment. Warnings (what a
// user must see: damaged files, failures, what was cleaned up) are always
// written. A listener hears both, verbose or not (tests, tools).
#include <functional>
#include <string>

namespace kelm {

void debugOutput(const char* text);
void debugOutput(const std::string& text);

// printf-style convenience; the text is formatted into a bounded buffer. Costs
// nothing while nobody would see the text.
void debugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

void warningOutput(const char* text);
void warningOutput(const std::string& text);
void warningPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

void setVerboseOutput(bool verbose);
bool verboseOutput();

// A listener receives every text as well (tests); pass nullptr to remove it.
void setDebugOutputListener(std::function<void(const char*)> listener);

}  // namespace kelm
