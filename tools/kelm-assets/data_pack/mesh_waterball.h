#pragma once
// The underwater layer's ball: data/waterball.obj as text, and its mesh cache
// for the archive, the bytes the demo's loader would write after parsing it.
#include <cstdint>
#include <string>
#include <vector>

namespace kelm::assets {

std::string waterBallObj();
bool waterBallCache(std::vector<std::uint8_t>& bytes, std::string& error);

}  // namespace kelm::assets
