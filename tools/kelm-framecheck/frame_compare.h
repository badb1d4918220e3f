#pragma once
// Compares a captured frame with its reference picture, block by block, so
// that the rounding of one GL driver against another passes and a layer that
// moved, grew, lost its edge or went missing does not.
#include <cstdint>
#include <string>
#include <vector>

namespace kelm {

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // rows top first
};

struct FrameComparison {
    bool sameSize = false;
    // The mean absolute difference per channel, in levels of 255, of the
    // worst square block, and where that block starts (from the top left).
    double worstBlockMean = 0.0;
    int worstX = 0;
    int worstY = 0;
    int blocksOver = 0;
    int blocks = 0;
    // The same mean over the whole frame.
    double frameMean = 0.0;
};

constexpr int kFrameBlockSide = 16;
// A few levels over a whole block; a one-pixel shift of an edge is far more.
constexpr double kFrameBlockTolerance = 6.0;

FrameComparison compareFrames(const RgbImage& reference, const RgbImage& captured,
                              double blockTolerance = kFrameBlockTolerance);

// How much of a frame shows anything: the share of pixels whose brightest
// channel is over kLitLevel, and the brightest level of all.
struct FrameBrightness {
    double litShare = 0.0;
    int brightest = 0;
};

constexpr int kLitLevel = 24;
// A frame with less than this share of lit pixels counts as black: a layer
// that drew nothing leaves a few stray dots of the clear colour at most.
constexpr double kBlackLitShare = 0.0025;

FrameBrightness measureBrightness(const RgbImage& image);

// The image box-averaged down by a whole factor to width x height; false when
// the sizes are no whole multiple of each other.
bool shrinkToSize(const RgbImage& image, int width, int height, RgbImage& out);

// Reads a PNG, JPEG or TGA file as 8-bit RGB rows top first.
bool loadRgbImage(const std::string& path, RgbImage& image, std::string& error);

}  // namespace kelm
