// Runs kelm-framecheck as the picture check does, on a kept reference frame
// and on copies of it changed the way a broken layer would change it.
#include <IL/il.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/png_writer.h"
#include "tests/support/work_dir.h"

namespace kelm {
namespace {

// A frame with a title across the middle, marks in every corner and scan lines
// (one of the times in tests/e2e/lib/reference_frames.bash).
const char* const kReference = "tests/e2e/reference/at_105s.png";

struct Frame {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;  // rows top first
    std::uint8_t* at(int x, int y) { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
    const std::uint8_t* at(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
};

Frame load(const std::string& path) {
    Frame f;
    ilInit();
    ILuint id = 0;
    ilGenImages(1, &id);
    ilBindImage(id);
    if (ilLoadImage(path.c_str())) {
        f.width = ilGetInteger(IL_IMAGE_WIDTH);
        f.height = ilGetInteger(IL_IMAGE_HEIGHT);
        f.rgb.resize(static_cast<std::size_t>(f.width) * f.height * 3);
        ilCopyPixels(0, 0, 0, f.width, f.height, 1, IL_RGB, IL_UNSIGNED_BYTE, f.rgb.data());
        if (ilGetInteger(IL_IMAGE_ORIGIN) == IL_ORIGIN_LOWER_LEFT) {
            const std::size_t row = static_cast<std::size_t>(f.width) * 3;
            for (int y = 0; y < f.height / 2; ++y)
                std::swap_ranges(f.rgb.begin() + row * y, f.rgb.begin() + row * (y + 1),
                                 f.rgb.begin() + row * (f.height - 1 - y));
        }
    }
    ilDeleteImages(1, &id);
    return f;
}

// The picture moved by (dx, dy) pixels, black where it left.
Frame shifted(const Frame& in, int dx, int dy) {
    Frame out = in;
    std::fill(out.rgb.begin(), out.rgb.end(), 0);
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            const int sx = x - dx, sy = y - dy;
            if (sx >= 0 && sy >= 0 && sx < in.width && sy < in.height) std::copy_n(in.at(sx, sy), 3, out.at(x, y));
        }
    return out;
}

// Widened about the centre by the factor, nearest pixel.
Frame stretched(const Frame& in, float factor) {
    Frame out = in;
    const float cx = static_cast<float>(in.width) / 2.0f;
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            const int sx = std::clamp(static_cast<int>((static_cast<float>(x) + 0.5f - cx) / factor + cx), 0, in.width - 1);
            std::copy_n(in.at(sx, y), 3, out.at(x, y));
        }
    return out;
}

Frame blackened(const Frame& in, int x0, int y0, int x1, int y1) {
    Frame out = in;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) std::fill_n(out.at(x, y), 3, 0);
    return out;
}

// What another driver's rounding does: every pixel a level off, now and then far more.
Frame rounded(const Frame& in) {
    Frame out = in;
    for (std::size_t i = 0; i < out.rgb.size(); ++i) {
        const int step = i % 53 == 0 ? 24 : 1;
        const int v = out.rgb[i] + (i % 2 ? step : -step);
        out.rgb[i] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
    }
    return out;
}

struct Case {
    const char* label;
    std::function<Frame(const Frame&)> change;
    int status;
};

class KelmFramecheck : public ::testing::TestWithParam<Case> {
protected:
    test::ScopedWorkDir dir;
};

TEST_P(KelmFramecheck, FindsTheChangesABrokenLayerMakes) {
    const Case& c = GetParam();
    const Frame reference = load(test::sourcePath(kReference));
    ASSERT_EQ(reference.width, 480);
    ASSERT_EQ(reference.height, 270);
    const Frame changed = c.change(reference);
    ASSERT_TRUE(writePng("captured.png", changed.width, changed.height, 3, changed.rgb.data()));
    const std::string command = "'" + test::binaryPath("bin/kelm-framecheck") + "' '" +
                                test::sourcePath(kReference) + "' captured.png > out.txt 2> err.txt";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), c.status) << dir.read("out.txt") << dir.read("err.txt");
    if (c.status == 1) {
        EXPECT_NE(dir.read("err.txt").find("captured.png"), std::string::npos) << "names the frame";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, KelmFramecheck,
    ::testing::Values(
        Case{"identical", [](const Frame& f) { return f; }, 0},
        Case{"driverRounding", rounded, 0},
        Case{"shiftedRightTwoPixels", [](const Frame& f) { return shifted(f, 2, 0); }, 1},
        Case{"shiftedDownOnePixel", [](const Frame& f) { return shifted(f, 0, 1); }, 1},
        Case{"stretchedTwoPercent", [](const Frame& f) { return stretched(f, 1.02f); }, 1},
        Case{"clippedRightEdge", [](const Frame& f) { return blackened(f, 400, 0, 480, 270); }, 1},
        Case{"titleMissing", [](const Frame& f) { return blackened(f, 100, 80, 380, 160); }, 1},
        Case{"cornerMarkMissing", [](const Frame& f) { return blackened(f, 16, 16, 60, 60); }, 1}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.label); });

TEST(KelmFramecheckMean, SaysHowFarTheWholeFrameIsOffOnAverage) {
    test::ScopedWorkDir dir;
    // Level 100 against 101 in one channel of a quarter of the pixels: 0.25 / 3 levels on average.
    std::vector<std::uint8_t> a(64 * 64 * 3, 100), b = a;
    for (std::size_t p = 0; p < 64 * 64; p += 4) b[p * 3 + 1] = 101;
    ASSERT_TRUE(writePng("a.png", 64, 64, 3, a.data()));
    ASSERT_TRUE(writePng("b.png", 64, 64, 3, b.data()));
    const std::string command = "'" + test::binaryPath("bin/kelm-framecheck") + "' a.png b.png > out.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_NE(dir.read("out.txt").find("0.083 levels on average"), std::string::npos) << dir.read("out.txt");
}

TEST(KelmFramecheckSize, OtherSizeIsADifferentFrame) {
    test::ScopedWorkDir dir;
    std::vector<std::uint8_t> rgb(240 * 135 * 3, 0);
    ASSERT_TRUE(writePng("small.png", 240, 135, 3, rgb.data()));
    const std::string command = "'" + test::binaryPath("bin/kelm-framecheck") + "' '" +
                                test::sourcePath(kReference) + "' small.png 2> err.txt";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    EXPECT_NE(dir.read("err.txt").find("240x135"), std::string::npos) << dir.read("err.txt");
}

// --not-black: a frame whose layers drew nothing against one that shows something.
struct BlackCase {
    const char* label;
    std::function<Frame()> make;
    int status;
};

Frame plain(int level) {
    Frame f;
    f.width = 320;
    f.height = 180;
    f.rgb.assign(static_cast<std::size_t>(f.width) * f.height * 3, static_cast<std::uint8_t>(level));
    return f;
}

// A black frame with a lit square of side pixels in one channel.
Frame litSquare(int side, int channel, int level) {
    Frame f = plain(0);
    for (int y = 40; y < 40 + side; ++y)
        for (int x = 100; x < 100 + side; ++x) f.at(x, y)[channel] = static_cast<std::uint8_t>(level);
    return f;
}

class KelmFramecheckBlack : public ::testing::TestWithParam<BlackCase> {
protected:
    test::ScopedWorkDir dir;
};

TEST_P(KelmFramecheckBlack, TellsABlackFrameFromOneThatShowsSomething) {
    const BlackCase& c = GetParam();
    const Frame frame = c.make();
    ASSERT_TRUE(writePng("frame.png", frame.width, frame.height, 3, frame.rgb.data()));
    const std::string command =
        "'" + test::binaryPath("bin/kelm-framecheck") + "' --not-black frame.png > out.txt 2> err.txt";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), c.status) << dir.read("out.txt") << dir.read("err.txt");
    if (c.status == 1) {
        EXPECT_NE(dir.read("err.txt").find("frame.png is black"), std::string::npos) << dir.read("err.txt");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, KelmFramecheckBlack,
    ::testing::Values(
        BlackCase{"allBlack", [] { return plain(0); }, 1},
        // The clear colour of a dark scene, a few levels over black, is still black.
        BlackCase{"nearlyBlack", [] { return plain(20); }, 1},
        // A stray dot or two: 4 x 4 of 57600 pixels.
        BlackCase{"strayDots", [] { return litSquare(4, 0, 255); }, 1},
        BlackCase{"dimGrey", [] { return plain(40); }, 0},
        // Only the blue channel lit counts: a deep blue sea is no black frame.
        BlackCase{"smallBlueShape", [] { return litSquare(20, 2, 200); }, 0},
        BlackCase{"keptReference", [] { return load(test::sourcePath(kReference)); }, 0}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.label); });

TEST(KelmFramecheckBlackFile, UnreadableFrameIsNoAnswer) {
    test::ScopedWorkDir dir;
    const std::string command =
        "'" + test::binaryPath("bin/kelm-framecheck") + "' --not-black missing.png 2> err.txt";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 2);
    EXPECT_NE(dir.read("err.txt").find("missing.png"), std::string::npos) << dir.read("err.txt");
}

}  // namespace
}  // namespace kelm
