/*
 * Runs Layer_ScenePlayer on a real GL context and checks the settings it reads, the pixels and
 * lights it leaves, and the calls it passes to an inner layer. The fixture stores a scene with one
 * red quad on the left and names the settings file; each test writes that file before it builds
 * and loads a player, since the values come from there. drawInto then clears a small target to a
 * known colour and draws the player over it, so a pixel that keeps the colour was not touched. The
 * settings path and the scene shader outlive a test, so TearDown resets both.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anim/controller_set.h"
#include "settings/settings.h"
#include "platform/run_failures.h"
#include "platform/debug_output.h"
#include "render/render_target.h"
#include "render/texture_manager.h"
#include "scene/layer_scene_player.h"
#include "scene/scene_file.h"
#include "scene/scene_renderer.h"
#include "tests/scene/test_scenes.h"
#include "tests/support/gl_context.h"
#include "tests/support/work_dir.h"

namespace kelm {
namespace {

using namespace test::scenes;

// Side of both the context and the target. The tests probe x = 16 and x = 48, the middles of the
// left half with the quad and of the right half without it.
constexpr int kSize = 64;

// Logs the calls it gets, and what the scene player had done by then.
class InnerLayer : public Layer_Base {
public:
    explicit InnerLayer(const Layer_ScenePlayer*& outer) : outer_(outer) {}
    bool load(TextureManager&, ControllerSet&) override {
        log.push_back("load");
        return false;  // ignored by the player
    }
    // Asks the player for its time from inside the call, so the log shows that the player set
    // localTime before it passed the update on.
    void update(const FrameTime&) override { log.push_back("update at " + std::to_string(outer_->localTime())); }
    void draw() override {
        // The scene is drawn already: the centre of the target shows it.
        const std::vector<std::uint8_t> px = test::readPixelsRgba(kSize / 2, kSize / 2, 1, 1);
        log.push_back(px[3] == 255 ? "draw over the scene" : "draw before the scene");
    }
    void onMessage(std::uint32_t message, WordParam, LongParam) override {
        log.push_back("message " + std::to_string(message));
    }
    void release() override {}
    std::vector<std::string> log;

private:
    // A reference to the test's own pointer variable, not a copy of its value. The player takes
    // this layer in its constructor, so the variable is still null when this layer is built and
    // must be set before the first update.
    const Layer_ScenePlayer*& outer_;
};

class ScenePlayerGl : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here skips the test body, so no GL call is made without a context;
        // TearDown still runs.
        ASSERT_TRUE(context.ok());
        target.create({.width = kSize, .height = kSize, .filter = Filter::Nearest});
        const std::vector<std::uint8_t> bytes = encodeScene(redQuadOnTheLeft("red"));
        // Built from the iterator range, so zero bytes in the scene do not cut the string short.
        dir.write("data/set.kelm", std::string(bytes.begin(), bytes.end()));
        setSettingsPath("data/demo.ini");
    }
    void TearDown() override {
        // Runs before the fixture's members are destroyed, while the GL context still exists.
        releaseSceneShader();
        setSettingsPath("");
    }
    // Draws the player over a target of the given colour and returns the whole target as RGBA
    // bytes. The pixels are read before unbind, because afterwards the target is no longer the one
    // being read.
    std::vector<std::uint8_t> drawInto(Layer_ScenePlayer& player, float r, float g, float b) {
        target.bind();
        glClearColor(r, g, b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Puts the clear colour back to GL's default, so a clear inside the player cannot pick up
        // the test's colour by accident.
        glClearColor(0, 0, 0, 0);
        player.draw();
        std::vector<std::uint8_t> px = test::readPixelsRgba(0, 0, kSize, kSize);
        target.unbind();
        return px;
    }
    // Four bytes per pixel, row after row: at (16, 32) the offset is (32 * 64 + 16) * 4 = 8256.
    // The pointer goes into px, which must outlive it.
    static const std::uint8_t* at(const std::vector<std::uint8_t>& px, int x, int y) {
        return &px[(std::size_t(y) * kSize + x) * 4];
    }

    // Declared first and so destroyed last: the textures and the target below go while the context
    // still exists.
    test::GlTestContext context{kSize, kSize};
    test::ScopedWorkDir dir;
    TextureManager textures;
    ControllerSet controllers;
    RenderTarget target;
};

TEST_F(ScenePlayerGl, ReadsItsSectionAndDefaults) {
    // The SCENE in [other] must not be picked up. The section is written Set and the first key in
    // lower case, so the lookups have to ignore case. DEPTH_FOG_COLOR has only two numbers and is
    // refused, which leaves its channels at 0.
    dir.write("data/demo.ini",
              "[other]\nSCENE=data/none.kelm\n[Set]\nscene=data/set.kelm\nSKYBOX=sky\nAMBIENT_COLOR=255 128 0\n"
              "DEPTH_FOG_COLOR=1 2\nLIGHT_INTENSITY=2\nBACKGROUND=0 0 255\n");
    Layer_ScenePlayer player("SET", nullptr);
    EXPECT_TRUE(player.load(textures, controllers));
    EXPECT_EQ(player.scenePath(), "data/set.kelm");
    EXPECT_EQ(player.skybox(), "sky");
    EXPECT_EQ(player.scene().objectCount, 1u);
    // The object has its buffers right after load, before anything is drawn.
    EXPECT_NE(player.scene().objects[0].buffers, nullptr);
    EXPECT_FLOAT_EQ(player.ambientColour()[1], 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(player.fogColour()[0], 0.0f);
    EXPECT_FLOAT_EQ(player.fogStart(), 10000.0f);
    EXPECT_FLOAT_EQ(player.fogEnd(), 1000000.0f);
    EXPECT_FLOAT_EQ(player.lightIntensity(), 2.0f);
    EXPECT_FLOAT_EQ(player.specularIntensity(), 1.0f);
    EXPECT_FLOAT_EQ(player.alphaThreshold(), 0.1f);
    EXPECT_TRUE(player.backgroundOn());
    EXPECT_FLOAT_EQ(player.backgroundColour()[2], 1.0f);
}

TEST_F(ScenePlayerGl, NumbersNoSceneMeansAreRefusedAndTheDefaultsDrawn) {
    // An overflow reads as infinity; the rest are numbers, but none a scene means.
    dir.write("data/demo.ini",
              "[Set]\nSCENE=data/set.kelm\nDEPTH_FOG_START=1e309\nDEPTH_FOG_END=-1e30\nLIGHT_INTENSITY=1e30\n"
              "SPECULAR_INTENSITY=-1\nALPHA_TEST=1.5\n");
    std::string said;
    // The listener holds a reference to said, so it is taken out again after the load, before said
    // goes out of scope.
    setDebugOutputListener([&](const char* text) { said += text; });
    // The failure count is shared by the whole process; starting from zero makes the 5 below
    // belong to this load alone.
    clearFileFailures();
    Layer_ScenePlayer player("SET", nullptr);
    EXPECT_TRUE(player.load(textures, controllers));
    setDebugOutputListener(nullptr);
    // A refused value ends at the same default as a missing key. It is not moved to the nearest
    // limit: ALPHA_TEST=1.5 gives 0.1, not 1.
    EXPECT_FLOAT_EQ(player.fogStart(), 10000.0f);
    EXPECT_FLOAT_EQ(player.fogEnd(), 1000000.0f);
    EXPECT_FLOAT_EQ(player.lightIntensity(), 1.0f);
    EXPECT_FLOAT_EQ(player.specularIntensity(), 1.0f);
    EXPECT_FLOAT_EQ(player.alphaThreshold(), 0.1f);
    for (const char* line :
         {"Settings: data/demo.ini: DEPTH_FOG_START in [SET] reads inf, not a number from -1e+09 to 1e+09; the "
          "default 10000 is used\n",
          "Settings: data/demo.ini: DEPTH_FOG_END in [SET] reads -1e+30, not a number from -1e+09 to 1e+09; the "
          "default 1e+06 is used\n",
          "Settings: data/demo.ini: LIGHT_INTENSITY in [SET] reads 1e+30, not a number from 0 to 1000; the default 1 "
          "is used\n",
          "Settings: data/demo.ini: SPECULAR_INTENSITY in [SET] reads -1, not a number from 0 to 1000; the default 1 "
          "is used\n",
          "Settings: data/demo.ini: ALPHA_TEST in [SET] reads 1.5, not a number from 0 to 1; the default 0.1 is "
          "used\n"})
        EXPECT_NE(said.find(line), std::string::npos) << line << " in\n" << said;
    EXPECT_EQ(fileFailureCount(), 5u) << "each one counts";
    // These failures were expected, so they are not left in the count for whatever runs next.
    clearFileFailures();
}

TEST_F(ScenePlayerGl, ClearsToItsBackgroundWhenItHoldsThreeNumbers) {
    struct Row {
        const char* line;  // the BACKGROUND line of the section, or none
        int r, g, b;       // the right half, where the scene draws nothing; -1: not cleared
    };
    const Row rows[] = {
        {"", -1, 0, 0},
        {"BACKGROUND=\n", -1, 0, 0},
        {"BACKGROUND=0 0 255\n", 0, 0, 255},
        {"BACKGROUND=64 128 32 \n", 64, 128, 32},  // a trailing blank adds no number
        {"BACKGROUND=300 0 0\n", 255, 0, 0},       // three numbers: the clear is on
        {"BACKGROUND=-20 64 0\n", 0, 64, 0},
        {"BACKGROUND=0  0 255\n", -1, 0, 0},  // two blanks read a fourth number
        {"BACKGROUND=0 255\n", -1, 0, 0},
        {"BACKGROUND=0 0 255 0\n", -1, 0, 0},
    };
    // The settings are read by load, so each row needs a new file and a new player. Channels
    // outside 0 to 255 are held at the nearer end (300 gives 255, -20 gives 0), while a wrong
    // count of numbers turns the clear off altogether.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        dir.write("data/demo.ini", std::string("[set]\nSCENE=data/set.kelm\n") + row.line);
        Layer_ScenePlayer player("set", nullptr);
        player.load(textures, controllers);
        EXPECT_EQ(player.backgroundOn(), row.r >= 0);
        const std::vector<std::uint8_t> px = drawInto(player, 0.0f, 1.0f, 0.0f);  // green below
        EXPECT_GT(at(px, kSize / 4, kSize / 2)[0], 100);  // the red quad either way
        const std::uint8_t* right = at(px, 3 * kSize / 4, kSize / 2);
        if (row.r < 0) {
            EXPECT_EQ(right[0], 0);
            EXPECT_EQ(right[1], 255);  // drawn over the layers below
            EXPECT_EQ(right[2], 0);
        } else {
            EXPECT_EQ(right[0], row.r);
            EXPECT_EQ(right[1], row.g);
            EXPECT_EQ(right[2], row.b);
        }
        // The next row starts without a shader, as a first draw does. After the last row TearDown
        // releases once more, so a repeated release must be accepted.
        releaseSceneShader();
    }
}

TEST_F(ScenePlayerGl, InnerLayerFollowsTheSceneAndTimeRestartsPerEntry) {
    dir.write("data/demo.ini", "[set]\nSCENE=data/set.kelm\n");
    const Layer_ScenePlayer* outer = nullptr;
    InnerLayer inner(outer);
    Layer_ScenePlayer player("set", &inner);
    outer = &player;
    EXPECT_TRUE(player.load(textures, controllers));
    FrameTime ft;
    ft.time = 12.5f;
    ft.startTime = 10.0f;
    player.update(ft);
    // Local time is time minus startTime: 12.5 - 10 = 2.5, and later 30.25 - 30 = 0.25. These
    // values are exact in binary, so the logged text with its six decimals is exact too.
    EXPECT_FLOAT_EQ(player.localTime(), 2.5f);
    drawInto(player, 0, 0, 0);
    ft.time = 30.25f;
    ft.startTime = 30.0f;  // a second schedule entry plays from its start again
    player.update(ft);
    EXPECT_FLOAT_EQ(player.localTime(), 0.25f);
    player.onMessage(0x100, 27, 0);
    // The whole log is compared, so an extra or missing call fails as well as a wrong order. 0x100
    // is logged in decimal as 256.
    EXPECT_EQ(inner.log, (std::vector<std::string>{"load", "update at 2.500000", "draw over the scene",
                                                   "update at 0.250000", "message 256"}));
}

TEST_F(ScenePlayerGl, AHiddenDrawLeavesTheLightsButNoPicture) {
    // Under a later layer that clears, the scene is not drawn; a later scene
    // without light keys must still find the lights this one sets.
    dir.write("data/demo.ini", "[set]\nSCENE=data/set.kelm\nLIGHT_INTENSITY=0.5\n");
    Layer_ScenePlayer player("set", nullptr);
    ASSERT_TRUE(player.load(textures, controllers));
    EXPECT_EQ(player.overwrites(), TargetUse::None) << "no background";
    EXPECT_EQ(player.leaves(), TargetUse::ColourAndDepth);
    struct Lights {
        GLfloat position[2][4], diffuse[2][4];
    };
    // GL transforms a light position by the modelview matrix in force when it is set, and returns
    // the transformed value. The comparison below therefore covers that matrix as well as the
    // numbers passed.
    const auto lights = [] {
        Lights l{};
        for (int i = 0; i < 2; ++i) {
            glGetLightfv(GL_LIGHT0 + i, GL_POSITION, l.position[i]);
            glGetLightfv(GL_LIGHT0 + i, GL_DIFFUSE, l.diffuse[i]);
        }
        return l;
    };
    const auto reset = [] {
        const GLfloat zero[4] = {0, 0, 0, 0};
        for (int i = 0; i < 2; ++i) {
            glLightfv(GL_LIGHT0 + i, GL_POSITION, zero);
            glLightfv(GL_LIGHT0 + i, GL_DIFFUSE, zero);
        }
    };
    reset();
    drawInto(player, 0, 1, 0);
    const Lights drawn = lights();
    // Light state stays in the context. Without this second reset, a drawHidden that set nothing
    // would pass on the values draw left behind.
    reset();
    // The steps of drawInto by hand, because that helper calls draw and this needs drawHidden.
    target.bind();
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    player.drawHidden();
    const std::vector<std::uint8_t> px = test::readPixelsRgba(0, 0, kSize, kSize);
    target.unbind();
    const Lights hidden = lights();
    for (int i = 0; i < 2; ++i)
        for (int c = 0; c < 4; ++c) {
            EXPECT_FLOAT_EQ(hidden.position[i][c], drawn.position[i][c]) << i << c;
            EXPECT_FLOAT_EQ(hidden.diffuse[i][c], drawn.diffuse[i][c]) << i << c;
        }
    // Keeps the comparison from passing on two sets of zeros: the visible draw must really have
    // set light 0.
    EXPECT_NE(drawn.diffuse[0][3], 0.0f);
    EXPECT_EQ(at(px, kSize / 4, kSize / 2)[0], 0) << "no quad drawn";
    EXPECT_EQ(at(px, kSize / 4, kSize / 2)[1], 255);

    dir.write("data/demo.ini", "[set]\nSCENE=data/set.kelm\nBACKGROUND=0 0 255\n");
    Layer_ScenePlayer clearing("set", nullptr);
    ASSERT_TRUE(clearing.load(textures, controllers));
    // With a background the player clears colour and depth itself, so nothing drawn below it would
    // remain.
    EXPECT_EQ(clearing.overwrites(), TargetUse::ColourAndDepth);
}

TEST_F(ScenePlayerGl, MissingOrDamagedSceneDrawsNothingAndStillLoads) {
    // An empty path, a path without a file and a one-byte file all end the same way: load succeeds
    // with no objects, and the green below shows where the quad would be.
    for (const char* setting : {"", "data/none.kelm", "data/broken.kelm"}) {
        SCOPED_TRACE(setting);
        dir.write("data/broken.kelm", "\x05");
        dir.write("data/demo.ini", std::string("[set]\nSCENE=") + setting + "\n");
        Layer_ScenePlayer player("set", nullptr);
        EXPECT_TRUE(player.load(textures, controllers));
        EXPECT_EQ(player.scene().objectCount, 0u);
        const std::vector<std::uint8_t> px = drawInto(player, 0.0f, 1.0f, 0.0f);
        EXPECT_EQ(at(px, kSize / 4, kSize / 2)[1], 255);
        releaseSceneShader();
    }
}

}  // namespace
}  // namespace kelm
