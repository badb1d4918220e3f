/*
 * Draws the editor's button bar, its timeline and finally a complete editor frame into a 200 by
 * 200 render target, then reads single pixels back and compares them with colours computed by
 * hand. Canvas supplies the context, the cleared target and the pixel reads; bytes(), over() and
 * expectNear() turn colours in 0 to 1 into expected bytes and allow for rounding. Each test
 * asserts Canvas::ok first, since nothing can be drawn or read without a context.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "anim/controller_set.h"
#include "app/demo.h"
#include "audio/music_stream.h"
#include "editor/editor.h"
#include "editor/editor_button_bar.h"
#include "editor/editor_timeline.h"
#include "platform/key_codes.h"
#include "platform/key_state.h"
#include "render/render_target.h"
#include "tests/support/wave_bytes.h"
#include "tests/support/gl_context.h"
#include "tests/support/work_dir.h"

namespace kelm {
namespace {

// One pixel is 0.005 of the unit square, which sets how close to an edge a probe can usefully lie.
constexpr int kSize = 200;
constexpr float kClear[3] = {0.0f, 0.0f, 0.5f};

// Member order matters: the context is declared before the target, so it is created first and
// destroyed last, and the target's GL objects are released while the context still exists. The
// destructor body unbinds the target before either goes.
struct Canvas {
    Canvas() {
        // The && keeps the target from being created without a working context; ok then stays
        // false and the destructor unbinds nothing.
        ok = context.ok() && target.create({.width = kSize, .height = kSize, .filter = Filter::Nearest});
        if (!ok) return;
        target.bind();
        glClearColor(kClear[0], kClear[1], kClear[2], 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    ~Canvas() {
        if (ok) target.unbind();
    }
    // RGB of the pixel whose centre is at unit-square (x, y).
    std::vector<int> at(float x, float y) const {
        const std::vector<std::uint8_t> p = test::readPixelsRgba(static_cast<int>(x * kSize), static_cast<int>(y * kSize), 1, 1);
        return {p[0], p[1], p[2]};
    }
    test::GlTestContext context{kSize, kSize};
    RenderTarget target;
    bool ok = false;
};

std::vector<int> bytes(float r, float g, float b) {
    // Rounds to the nearest byte with halves going up, so the clear colour's blue of 0.5, which is
    // 127.5, becomes 128.
    auto q = [](float v) { return static_cast<int>(std::lround(v * 255.0f)); };
    return {q(r), q(g), q(b)};
}

void expectNear(const std::vector<int>& got, const std::vector<int>& want, const char* what) {
    // A difference of 2 out of 255 passes, since blending and storing may round differently from
    // the arithmetic here.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 2) << what << " channel " << i;
}

// Source over destination with source alpha a.
std::vector<int> over(float r, float g, float b, float a) {
    // For the button plate's blue of 0.4 at alpha 0.9 over the clear colour's 0.5 this gives 0.36
    // + 0.05 = 0.41, or byte 105.
    return bytes(r * a + kClear[0] * (1 - a), g * a + kClear[1] * (1 - a), b * a + kClear[2] * (1 - a));
}

TEST(EditorGl, AButtonWithoutAnImageIsAPlainQuadAndBindsNothing) {
    Canvas c;
    ASSERT_TRUE(c.ok);
    EditorButtonBar bar;
    bar.addButton(0.0f, 0.0f, nullptr, 0);
    // Texture 0 is bound beforehand so that the binding read after the draw shows whether the
    // button without an image bound one.
    glBindTexture(GL_TEXTURE_2D, 0);
    bar.draw(0.25f, 0.25f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // The plate reaches 0.005 left and down, 0.03 right and 0.06 up of the position.
    expectNear(c.at(0.26f, 0.28f), over(0.35f, 0.35f, 0.4f, 0.9f), "plate");
    // The plate starts at x 0.245 and ends at y 0.31, so 0.238 and the 0.315 of the next probe
    // fall just outside it.
    expectNear(c.at(0.238f, 0.28f), bytes(kClear[0], kClear[1], kClear[2]), "left of the plate");
    expectNear(c.at(0.26f, 0.315f), bytes(kClear[0], kClear[1], kClear[2]), "above the plate");
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
    EXPECT_EQ(bar.buttonAt(0.26f, 0.27f), 0) << "and it still reacts";
}

TEST(EditorGl, PanelBackgroundAndWaveformStrips) {
    test::ScopedWorkDir dir;
    // Every right sample 16384: level 0.0675, so the strips' lines lie at
    // y 0.0225 and 0.1125, in the middle of pixel rows 4 and 22.
    test::WaveSpec s;
    s.frames = 4000;
    std::string file = test::waveFile(s);
    // Skips the 44 header bytes and the first left sample, then steps by 4 bytes, one stereo frame
    // of 16-bit samples. The bytes 0x00 0x40 are 0x4000 in little-endian order, which is 16384.
    for (std::size_t i = 44 + 2; i + 1 < file.size(); i += 4) {
        file[i] = 0x00;
        file[i + 1] = 0x40;
    }
    dir.write("t.wav", file);
    Canvas c;
    ASSERT_TRUE(c.ok);
    EditorTimeline t(true);
    ASSERT_TRUE(t.loadWave("t.wav"));
    t.rebuild();
    t.drawOverlay();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // The background runs from (0, 0, 0) at the bottom to (0.2, 0.1, 0.025) at 0.4, alpha 0.5.
    for (float y : {0.0525f, 0.2075f, 0.3025f}) {
        const float k = y / 0.4f;
        expectNear(c.at(0.5f, y), over(0.2f * k, 0.1f * k, 0.025f * k, 0.5f), "background");
    }
    expectNear(c.at(0.5f, 0.5f), bytes(kClear[0], kClear[1], kClear[2]), "above the panel");
    expectNear(c.at(0.5f, 0.0225f), bytes(0.5f, 0.5f, 0.5f), "lower strip");
    expectNear(c.at(0.5f, 0.1125f), bytes(0.5f, 0.5f, 0.5f), "upper strip");
    t.release();
}

// A whole editor frame in a real context: balanced matrix stacks, no GL
// error, and nothing at all while F5 is held.
TEST(EditorGl, DrawFrameLeavesTheStateAsItFoundItAndF5HidesIt) {
    test::ScopedWorkDir dir;
    test::WaveSpec s;
    s.frames = 44100 * 4;
    dir.write("editor/soundtrack.wav", test::waveFile(s));
    Canvas c;
    ASSERT_TRUE(c.ok);
    ControllerSet controllers;
    Controller& a = controllers.find("A");
    a.addKey(0.5f, 0.2f);
    a.addKey(2.0f, 0.9f);
    MusicStream music;
    Demo demo;
    demo.init(controllers, music);
    // The key state outlives a test, so it is reset here and again at the end to keep a held key
    // from leaking between tests.
    resetKeyState();
    {
        // The inner scope ends the editor while the demo, the controllers and the GL context it
        // works with are still there.
        Editor editor(demo, glEditorHost());
        editor.setup();
        editor.selectSegment(0);
        editor.handleMessage(nullptr, WM_MOUSEMOVE, 0, packMousePosition(400, 360));  // over the key at 2 s
        editor.switchRecordMode();
        // The stack depths are compared across the frame because one push without its pop would
        // leave the stack a level deeper with each frame until it overflows.
        GLint projection = 0, modelview = 0;
        glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &projection);
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &modelview);
        editor.drawFrame();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        GLint projectionAfter = 0, modelviewAfter = 0;
        glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &projectionAfter);
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &modelviewAfter);
        EXPECT_EQ(projectionAfter, projection);
        EXPECT_EQ(modelviewAfter, modelview);
        EXPECT_NE(c.at(0.5f, 0.05f), bytes(kClear[0], kClear[1], kClear[2])) << "the panel is drawn";

        // Wipes the first frame, so that any colour but the clear colour below must come from the
        // frame drawn with F5 held.
        glClear(GL_COLOR_BUFFER_BIT);
        noteKeyTransition(VK_F5, true);
        editor.drawFrame();
        for (float y : {0.05f, 0.3f, 0.6f, 0.95f})
            expectNear(c.at(0.5f, y), bytes(kClear[0], kClear[1], kClear[2]), "hidden");
        noteKeyTransition(VK_F5, false);
        asyncKeyState(VK_F5);
    }
    resetKeyState();
}

}  // namespace
}  // namespace kelm
