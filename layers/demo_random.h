#pragma once
// The demo's one random generator: the classic C run-time linear congruential
// rule (state * 214013 + 2531011, output bits 16..30), so the patterns it makes
// are the same on every platform and every run. One state shared by every user.
namespace kelm {

constexpr int kDemoRandMax = 32767;

void demoSrand(unsigned seed);
// Next number, 0..32767.
int demoRand();
// The generator's state: a warm-up puts it back after drawing that must not count.
unsigned demoRandState();
void setDemoRandState(unsigned state);

}  // namespace kelm
