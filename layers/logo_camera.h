#pragma once
// The slowly drifting camera that the star field and the maker logo share, so
// the logo stays fixed against the stars while both sway.

namespace kelm {

// Loads the projection and view for demo time `time` (seconds).
void applyLogoCamera(float time);

}  // namespace kelm
