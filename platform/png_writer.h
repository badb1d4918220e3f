#pragma once
// Writes 8-bit PNG files: the data pack's images and the program's captured
// frames. Rows are given top row first, tightly packed.
//
// channels: 1 grey, 2 grey + alpha, 3 RGB, 4 RGBA. The output depends only on
// the arguments (fixed filter choice and compression level), so the same
// pixels always give the same bytes.
#include <cstdint>
#include <string>
#include <vector>

namespace kelm {

// Written as a new file renamed into place (see writeFileAtomically); `why`,
// when given, receives the reason for a file not written.
bool writePng(const std::string& path, int width, int height, int channels,
              const std::uint8_t* pixelsTopRowFirst, std::string* why = nullptr);

// The same file in memory; false for bad arguments.
bool encodePng(int width, int height, int channels, const std::uint8_t* pixelsTopRowFirst,
               std::vector<std::uint8_t>& out);

}  // namespace kelm
