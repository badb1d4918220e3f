#pragma once
// The editor draws in a unit square, 0..1 on both axes, whatever the window's
// size. Push before drawing, pop after; the caller's matrices come back intact.
namespace kelm {

void pushUnitSquare();
void popUnitSquare();

}  // namespace kelm
