#pragma once
// Message boxes that never block an automated run: with no display, or when
// automated mode is on (capture, benchmark, tests, or KELM_AUTOMATED set in the
// environment), the text goes to standard error instead.
#include <functional>

namespace kelm {

enum class MessageBoxIcon { Information, Warning, Error };

void showMessageBox(const char* title, const char* text, MessageBoxIcon icon);

void setAutomatedRun(bool automated);
bool isAutomatedRun();

// A listener sees every message box (tests); nullptr removes it.
void setMessageBoxListener(std::function<void(const char* title, const char* text)> listener);

}  // namespace kelm
