#pragma once
// A system font turned into 1-bit glyph images for the characters 32 to 127,
// the way the bitmap font wants them: fontconfig picks the file for a face
// name (an unknown face falls back to the system's sans face), FreeType
// renders each glyph at a pixel height. No OpenGL here.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kelm {

constexpr int kFirstFontChar = 32;
constexpr int kFontCharCount = 96;  // 32 to 127

struct GlyphImage {
    int width = 0;     // pixels
    int height = 0;    // rows
    int bearingX = 0;  // pen position to the leftmost column
    int bearingY = 0;  // baseline up to the top row
    int advance = 0;   // pen movement to the next character
    // One byte per pixel, 1 = ink, 0 = none; rows top first.
    std::vector<std::uint8_t> ink;

    bool at(int x, int y) const { return ink[static_cast<size_t>(y) * width + x] != 0; }
};

struct RasterFont {
    std::string file;   // the font file that fontconfig chose
    int pixelHeight = 0;
    int ascent = 0;     // baseline to the top of the font's cell
    int descent = 0;    // baseline to the bottom of the cell (positive)
    std::array<GlyphImage, kFontCharCount> glyphs;

    const GlyphImage* glyph(unsigned char c) const {
        return (c >= kFirstFontChar && c < kFirstFontChar + kFontCharCount) ? &glyphs[c - kFirstFontChar]
                                                                         : nullptr;
    }
};

struct TextExtent {
    int width = 0;
    int height = 0;
};

// Windows-style weights: below 550 is regular, 550 and above bold.
constexpr bool isBoldWeight(int weight) { return weight >= 550; }

// The font file fontconfig matches for the face; empty when there is none.
std::string findFontFile(const std::string& face, int weight, bool italic, int* faceIndex = nullptr);

// Renders the 96 glyphs with a character (em) height of pixelHeight pixels.
// False, with a message in error, when no font can be found or read.
bool rasteriseFont(const std::string& face, int pixelHeight, int weight, bool italic,
                   RasterFont& out, std::string* error = nullptr);

// Width: sum of the advances of the characters 32 to 127 (others count 0);
// height: the font's cell height, the same for any text.
TextExtent measureText(const RasterFont& font, const char* text);

}  // namespace kelm
