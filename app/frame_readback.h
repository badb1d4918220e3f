#pragma once
// The finished frame read back from the back buffer as RGB rows, top row
// first: the one picture that capture writes as PNG and render encodes.
#include <cstdint>
#include <vector>

namespace kelm {

class FrameReadback {
public:
    // Fills `out` (width x height x 3 bytes) from the current GL context.
    void read(int width, int height, std::uint8_t* out);

private:
    std::vector<std::uint8_t> bottomRowFirst_;
};

}  // namespace kelm
