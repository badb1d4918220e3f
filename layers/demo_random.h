#pragma once
// The demo's shared random generator: state = state * 214013 + 2531011
// (mod 2^32), output bits 16 to 30 of the new state. One state for the whole
// program, starting at 1, so patterns repeat from run to run.
namespace kelm {

void demoSrand(unsigned seed);
int demoRand();  // 0 to 32767

}  // namespace kelm
