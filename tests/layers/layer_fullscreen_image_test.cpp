/*
 * Checks the parts of the fullscreen image layer that need no drawing: the alpha that follows the
 * fades, the length limit on the file name, and a load that fails. The alpha cases only construct
 * and update a layer, so their image is never loaded. The failing load captures the debug output
 * to check its message.
 */
#include "layers/layer_fullscreen_image.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "anim/controller_set.h"
#include "platform/debug_output.h"
#include "render/texture_manager.h"
#include "tests/support/case_name.h"
#include "tests/support/work_dir.h"

namespace kelm {
namespace {

// Keeps the four times consistent with each other. A local time past the duration makes timeToEnd
// negative, as 10 - 11 = -1 in the clamping case.
FrameTime frameAt(float startTime, float duration, float local) {
    FrameTime t;
    t.startTime = startTime;
    t.duration = duration;
    t.time = startTime + local;
    t.timeToEnd = duration - local;
    return t;
}

struct AlphaCase {
    const char* what;
    std::uint32_t fadeInMs;
    std::uint32_t fadeOutMs;
    float duration;
    float local;
    float expected;
};

// googletest finds this by argument-dependent lookup and prints the label instead of the bytes of
// the struct.
void PrintTo(const AlphaCase& c, std::ostream* os) { *os << c.what; }

class FullscreenImageAlpha : public testing::TestWithParam<AlphaCase> {};

TEST_P(FullscreenImageAlpha, FollowsTheFades) {
    const AlphaCase& c = GetParam();
    Layer_FullscreenImage layer("x.png", 1.0f, c.fadeInMs, c.fadeOutMs, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    layer.update(frameAt(12.5f, c.duration, c.local));
    EXPECT_FLOAT_EQ(layer.alpha(), c.expected) << c.what;
}

// In the overlap case the fade-in has reached 6 / 8 = 0.75 and the fade-out has 4 / 8 = 0.5 left.
// Expecting 0.5 rules out the product, 0.375.
INSTANTIATE_TEST_SUITE_P(
    Cases, FullscreenImageAlpha,
    testing::Values(AlphaCase{"no fades at start", 0, 0, 10.0f, 0.0f, 1.0f},
                    AlphaCase{"no fades at end", 0, 0, 10.0f, 10.0f, 1.0f},
                    AlphaCase{"fade-in at its start", 2000, 0, 10.0f, 0.0f, 0.0f},
                    AlphaCase{"fade-in half way", 2000, 0, 10.0f, 1.0f, 0.5f},
                    AlphaCase{"fade-in done", 2000, 0, 10.0f, 2.0f, 1.0f},
                    AlphaCase{"fade-in of 1.5 s", 1500, 0, 10.0f, 0.75f, 0.5f},
                    AlphaCase{"before the fade-out", 0, 2000, 10.0f, 7.0f, 1.0f},
                    AlphaCase{"fade-out begins", 0, 2000, 10.0f, 8.0f, 1.0f},
                    AlphaCase{"fade-out half way", 0, 2000, 10.0f, 9.0f, 0.5f},
                    AlphaCase{"fade-out at the end", 0, 2000, 10.0f, 10.0f, 0.0f},
                    AlphaCase{"past the end clamps", 0, 2000, 10.0f, 11.0f, 0.0f},
                    AlphaCase{"fade-out wins an overlap", 8000, 8000, 10.0f, 6.0f, 0.5f}),
    [](const testing::TestParamInfo<AlphaCase>& paramInfo) { return test::casePart(paramInfo.param.what); });

// A 300-character name must be cut to its first 255 characters, not rejected.
TEST(FullscreenImage, KeepsAtMost255CharactersOfTheName) {
    const std::string longName(300, 'a');
    Layer_FullscreenImage layer(longName.c_str(), 0.5f, 0, 0, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(std::string(layer.fileName()), std::string(255, 'a'));
    EXPECT_FLOAT_EQ(layer.maximumAlpha(), 0.5f);
}

TEST(FullscreenImage, MissingImageFailsLoadAndNamesTheFile) {
    test::ScopedWorkDir dir;
    std::vector<std::string> lines;
    setDebugOutputListener([&](const char* text) { lines.emplace_back(text); });
    TextureManager textures;
    ControllerSet controllers;
    Layer_FullscreenImage layer("no-such-overlay.png", 1.0f, 0, 0, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const bool loaded = layer.load(textures, controllers);
    // The listener refers to the local vector, so it is removed before that vector goes away.
    setDebugOutputListener(nullptr);

    EXPECT_FALSE(loaded);
    // Other output may appear too; one line must match exactly, newline included.
    bool named = false;
    for (const std::string& line : lines)
        named = named || line == "Layer_FullscreenImage: missing image no-such-overlay.png\n";
    EXPECT_TRUE(named);
    // The shared fade controller is asked for even so, and only once per name.
    ASSERT_EQ(controllers.count(), 1u);
    // The count asserted above guarantees that index 0 exists.
    EXPECT_EQ(controllers.nameAt(0), "Overlay: Fade Out");
}

}  // namespace
}  // namespace kelm
