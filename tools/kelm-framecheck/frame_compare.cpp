/*
 * Loads pictures into tightly packed RGB rows, optionally shrinks them, and measures either how
 * far two differ or how bright one is. The loader turns bottom-first pictures over, so block
 * positions count from the top left. The comparison and the shrinking work on plain buffers and
 * need no DevIL.
 */
#include "tools/kelm-framecheck/frame_compare.h"

#include <IL/il.h>

#include <algorithm>
#include <cstdlib>

namespace kelm {

FrameComparison compareFrames(const RgbImage& reference, const RgbImage& captured, double blockTolerance) {
    FrameComparison c;
    const std::size_t bytes = static_cast<std::size_t>(reference.width) * reference.height * 3;
    // The buffer lengths are checked too, because the loops below index both without further
    // tests. On a mismatch every count stays 0, so a caller must look at sameSize before
    // blocksOver.
    c.sameSize = reference.width == captured.width && reference.height == captured.height &&
                 reference.rgb.size() == bytes && captured.rgb.size() == bytes;
    if (!c.sameSize) return c;
    long total = 0;
    for (int by = 0; by < reference.height; by += kFrameBlockSide) {
        for (int bx = 0; bx < reference.width; bx += kFrameBlockSide) {
            // Blocks at the right and bottom edges are cut to the picture: at 360 rows the last
            // block row starts at 352 and is 8 high.
            const int x1 = std::min(bx + kFrameBlockSide, reference.width);
            const int y1 = std::min(by + kFrameBlockSide, reference.height);
            long sum = 0;
            for (int y = by; y < y1; ++y) {
                const std::size_t row = static_cast<std::size_t>(y) * reference.width * 3;
                for (std::size_t i = row + bx * 3; i < row + x1 * 3; ++i)
                    sum += std::abs(int(reference.rgb[i]) - int(captured.rgb[i]));
            }
            total += sum;
            // Dividing by the block's real sample count keeps cut blocks comparable. A full block
            // has 16 * 16 * 3 = 768 samples, so a sum of 4608 gives 6.0, which a tolerance of 6.0
            // still passes.
            const double mean = static_cast<double>(sum) / ((x1 - bx) * (y1 - by) * 3);
            ++c.blocks;
            if (mean > blockTolerance) ++c.blocksOver;
            if (mean > c.worstBlockMean) {
                c.worstBlockMean = mean;
                c.worstX = bx;
                c.worstY = by;
            }
        }
    }
    c.frameMean = bytes ? static_cast<double>(total) / static_cast<double>(bytes) : 0.0;
    return c;
}

FrameBrightness measureBrightness(const RgbImage& image) {
    FrameBrightness b;
    const std::size_t pixels = image.rgb.size() / 3;
    if (pixels == 0) return b;
    std::size_t lit = 0;
    for (std::size_t i = 0; i < pixels; ++i) {
        // The strongest channel decides, so a pure blue pixel counts as much as a white one.
        const int level = std::max({image.rgb[i * 3], image.rgb[i * 3 + 1], image.rgb[i * 3 + 2]});
        b.brightest = std::max(b.brightest, level);
        if (level > kLitLevel) ++lit;
    }
    b.litShare = static_cast<double>(lit) / static_cast<double>(pixels);
    return b;
}

bool shrinkToSize(const RgbImage& image, int width, int height, RgbImage& out) {
    // The sign tests come first because the remainders would otherwise divide by zero. A smaller
    // image fails too: 320 % 640 is 320.
    if (width <= 0 || height <= 0 || image.width % width != 0 || image.height % height != 0) return false;
    const int fx = image.width / width;
    const int fy = image.height / height;
    if (fx != fy) return false;
    out.width = width;
    out.height = height;
    out.rgb.assign(static_cast<std::size_t>(width) * height * 3, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int ch = 0; ch < 3; ++ch) {
                int sum = 0;
                for (int sy = 0; sy < fy; ++sy)
                    for (int sx = 0; sx < fx; ++sx)
                        sum += image.rgb[((static_cast<std::size_t>(y) * fy + sy) * image.width + x * fx + sx) * 3 + ch];
                // Adding half the divisor rounds to nearest: a 2x2 sum of 10 gives (10 + 2) / 4 =
                // 3, where plain division gives 2.
                out.rgb[(static_cast<std::size_t>(y) * width + x) * 3 + ch] =
                    static_cast<std::uint8_t>((sum + fx * fy / 2) / (fx * fy));
            }
    return true;
}

bool loadRgbImage(const std::string& path, RgbImage& image, std::string& error) {
    static bool initialised = false;
    if (!initialised) {
        ilInit();
        initialised = true;
    }
    ILuint name = 0;
    ilGenImages(1, &name);
    ilBindImage(name);
    bool ok = ilLoadImage(path.c_str()) == IL_TRUE;
    if (ok) {
        image.width = ilGetInteger(IL_IMAGE_WIDTH);
        image.height = ilGetInteger(IL_IMAGE_HEIGHT);
        ok = image.width > 0 && image.height > 0;
    }
    if (ok) {
        image.rgb.assign(static_cast<std::size_t>(image.width) * image.height * 3, 0);
        ok = ilCopyPixels(0, 0, 0, image.width, image.height, 1, IL_RGB, IL_UNSIGNED_BYTE, image.rgb.data()) != 0;
        // DevIL keeps a file's own row order; the comparison wants the top first.
        if (ok && ilGetInteger(IL_IMAGE_ORIGIN) == IL_ORIGIN_LOWER_LEFT) {
            const std::size_t row = static_cast<std::size_t>(image.width) * 3;
            // Half the height is enough, as each swap places two rows; with 5 rows, 0 and 4 then 1
            // and 3 change places and row 2 stays.
            for (int y = 0; y < image.height / 2; ++y)
                std::swap_ranges(image.rgb.begin() + row * y, image.rgb.begin() + row * (y + 1),
                                 image.rgb.begin() + row * (image.height - 1 - y));
        }
    }
    if (!ok) error = "cannot read the picture " + path;
    ilDeleteImages(1, &name);
    return ok;
}

}  // namespace kelm
