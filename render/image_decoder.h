#pragma once
// Image files decoded by the image library into 3 or 4 bytes per pixel, rows as
// the decoder delivers them. The library keeps one current image for the whole
// process, so every use of it holds imageLibraryMutex.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace kelm {

struct DecodedImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bytesPerPixel = 0;  // 3 or 4
    std::vector<std::uint8_t> pixels;
};

std::mutex& imageLibraryMutex();

// The file at path; the type from its extension, else from its content
// ("stone.png.light" decodes as a PNG). False when it cannot be decoded.
bool decodeImageFile(const std::string& path, DecodedImage& out);

// The same for a file's bytes in memory, typed by name as the file would be.
bool decodeImageBytes(const std::string& name, const std::vector<std::uint8_t>& bytes, DecodedImage& out);

}  // namespace kelm
