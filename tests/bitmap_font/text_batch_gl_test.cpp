// Batched text against print: for each case the picture of glBitmap text and
// the picture of the same text through a TextBatch must be the same bytes,
// with blending on and off, inside a viewport that does not start at the
// window's corner, at raster positions that fall between pixels, at the
// viewport's edges and past them, and under a translated model-view.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bitmap_font/bitmap_font.h"
#include "bitmap_font/text_batch.h"
#include "tests/support/gl_context.h"

namespace kelm {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 360;

// Positions and translations are in units of the viewport, 0 to 1. printed applies dx and dy
// through the matrix, while batched hands them to add.
struct Text {
    float x, y;
    float dx, dy;  // the model-view's translation
    float r, g, b, a;
    const char* text;
};

class TextBatchGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl_.ok());
        small_ = std::make_unique<BitmapFont>("Verdana", 10, 1, false);
        large_ = std::make_unique<BitmapFont>("Verdana", 24, 1, false);
        ASSERT_TRUE(small_->valid() && large_->valid());
        // Texture name 0 is GL's default texture, so a non-zero name shows that an atlas was
        // created.
        ASSERT_NE(small_->atlasTexture(), 0u);
    }
    // Runs before the fixture's members are destroyed, so the context is still there when the
    // lists are deleted.
    void TearDown() override {
        small_->deleteLists();
        large_->deleteLists();
    }
    // Maps 0 to 1 onto the viewport, so positions rarely meet whole pixels: x = 0.5 in the inset
    // view is 37 + 0.5 * 533 = 303.5.
    static void unitSquare(const TextViewport& v) {
        glViewport(v.x, v.y, v.width, v.height);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 1, 0, 1, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    // Leaves the viewport covering the whole window, so callers set their own again with
    // unitSquare afterwards. The background is not black, so blended text has something to mix
    // with.
    static void clear() {
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0.1f, 0.2f, 0.3f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    static std::vector<std::uint8_t> pixels() {
        glReadBuffer(GL_BACK);
        return test::readPixelsRgba(0, 0, kWidth, kHeight);
    }
    // Makes the reference picture. The matrix is pushed and popped around each text so that
    // translations don't add up, and "%s" keeps a percent sign in the text from being read as a
    // format.
    std::vector<std::uint8_t> printed(const TextViewport& v, BitmapFont& font, const std::vector<Text>& texts) {
        clear();
        unitSquare(v);
        for (const Text& t : texts) {
            glPushMatrix();
            glTranslatef(t.dx, t.dy, 0.0f);
            font.print(t.x, t.y, t.r, t.g, t.b, t.a, "%s", t.text);
            glPopMatrix();
        }
        return pixels();
    }
    // Same clear and projection as printed, but the model-view stays identity and all texts go out
    // in a single draw.
    std::vector<std::uint8_t> batched(const TextViewport& v, const BitmapFont& font, const std::vector<Text>& texts) {
        clear();
        unitSquare(v);
        TextBatch batch;
        for (const Text& t : texts) batch.add(font, v, t.x, t.y, t.r, t.g, t.b, t.a, t.text, t.dx, t.dy);
        batch.draw();
        return pixels();
    }
    // Counts pixels, not bytes, and ignores alpha. Both pictures must have the same size, as those
    // from pixels() do.
    static int differing(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
        int n = 0;
        for (std::size_t i = 0; i < a.size(); i += 4)
            n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
        return n;
    }
    // Pixels other than the clear colour (the bottom left pixel, which no case writes).
    static int lit(const std::vector<std::uint8_t>& p) {
        // The background is taken from the picture itself because 0.1 * 255 = 25.5 may be stored
        // as 25 or 26.
        int n = 0;
        for (std::size_t i = 0; i < p.size(); i += 4) n += p[i] != p[0] || p[i + 1] != p[1] || p[i + 2] != p[2];
        return n;
    }

    test::GlTestContext gl_{kWidth, kHeight};
    std::unique_ptr<BitmapFont> small_, large_;
};

TEST_F(TextBatchGlTest, SamePixelsAsPrint) {
    const TextViewport whole{0, 0, kWidth, kHeight};
    // Ends at x = 570 and y = 312, leaving window on all four sides where text spilling out of the
    // viewport can show up.
    const TextViewport inset{37, 11, 533, 301};
    struct Case {
        const char* what;
        TextViewport view;
        bool large;
        bool blend;
        std::vector<Text> texts;
    };
    // The edge rows rest on glBitmap's rule that a raster position outside the clip volume drops
    // the whole text. At x = 1.0 the position is still valid and glyphs may spill over; at
    // -0.0001, about 0.05 pixel outside, nothing is drawn although most of the word would lie
    // inside. The overlapping row depends on drawing order, and the last row needs 2.0 and -1.0
    // clamped to 1 and 0.
    const std::vector<Case> cases = {
        {"whole viewport", whole, false, false, {{0.9f, 0.95f, 0, 0, 1, 1, 1, 1, "runtime 12.345s"}}},
        {"inset viewport", inset, false, false, {{0.025f, 0.95f, 0, 0, 0.6f, 0.6f, 0.6f, 1, "WORKSPACE gjpq"}}},
        {"large font", inset, true, false, {{0.9f, 0.95f, 0, 0, 1, 1, 1, 1, "123.457s"}}},
        {"translated rows", inset, false, false,
         {{0.01f, 0.0f, 0.325f, 0.95f - 0.3f, 1, 1, 1, 1, "first row"},
          {0.01f, 0.02f, 0.325f, 0.95f - 0.3f, 1, 1, 1, 1, "second row"}}},
        {"overlapping, in order", whole, false, false,
         {{0.5f, 0.5f, 0, 0, 1, 0, 0, 1, "WWWW"}, {0.501f, 0.501f, 0, 0, 0, 1, 0, 1, "MMMM"}}},
        {"blended half alpha", inset, false, true, {{0.3f, 0.3f, 0, 0, 1, 0.9f, 0.45f, 0.5f, "0.500"}}},
        {"blended opaque", inset, false, true, {{0.3f, 0.3f, 0, 0, 1, 0.35f, 0.3f, 1, "failed"}}},
        {"left and bottom edge", inset, false, false, {{0.0f, 0.0f, 0, 0, 1, 1, 1, 1, "edge"}}},
        {"right and top edge, spilling out", inset, false, false, {{1.0f, 1.0f, 0, 0, 1, 1, 1, 1, "past"}}},
        {"spilling past the right", inset, true, false, {{0.97f, 0.5f, 0, 0, 1, 1, 1, 1, "spills over"}}},
        {"just outside: nothing", inset, false, false,
         {{-0.0001f, 0.5f, 0, 0, 1, 1, 1, 1, "left"}, {1.0001f, 0.5f, 0, 0, 1, 1, 1, 1, "right"},
          {0.5f, 1.0001f, 0, 0, 1, 1, 1, 1, "above"}}},
        {"other bytes left out", whole, false, false, {{0.2f, 0.2f, 0, 0, 1, 1, 1, 1, "a\tb\x01\x7f\xff c"}}},
        {"colour above one", whole, false, false, {{0.2f, 0.2f, 0, 0, 2.0f, -1.0f, 0.5f, 1, "clamped"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BitmapFont& font = c.large ? *large_ : *small_;
        if (c.blend) {
            // Set before both pictures, so print and batch blend alike, and switched off after
            // them so the next case starts without it.
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        }
        const auto want = printed(c.view, font, c.texts);
        const auto got = batched(c.view, font, c.texts);
        glDisable(GL_BLEND);
        EXPECT_EQ(differing(want, got), 0);
        // Two blank pictures would also count as equal, so the other cases must show more than 10
        // lit pixels.
        if (std::string(c.what) == "just outside: nothing")
            EXPECT_EQ(lit(got), 0);
        else
            EXPECT_GT(lit(got), 10);
    }
}

// Raster positions all across the viewport, most of them between pixels.
TEST_F(TextBatchGlTest, SamePixelsAtEveryPosition) {
    const TextViewport views[] = {{0, 0, kWidth, kHeight}, {37, 11, 533, 301}, {0, 30, 480, 270}};
    for (const TextViewport& v : views) {
        std::vector<Text> texts;
        for (int i = 0; i < 120; ++i) {
            // The factors spread 120 positions over the viewport: i = 1 gives x = 0.0959, pixel
            // 61.4 of 640, and i = 10 wraps from 0.959 to 0.009. The limits below 1 keep the
            // positions inside.
            const float x = std::fmod(0.0137f * static_cast<float>(i * 7), 0.95f);
            const float y = std::fmod(0.0071f * static_cast<float>(i * 13), 0.97f);
            texts.push_back({x, y, 0, 0, 1, 1, 1, 1, "0:5"});
        }
        // One text per picture, so that overlaps hide nothing.
        for (std::size_t i = 0; i < texts.size(); i += 1) {
            const std::vector<Text> one{texts[i]};
            // Stops at the first mismatch, since each position costs two full pictures and two
            // readbacks.
            ASSERT_EQ(differing(printed(v, *small_, one), batched(v, *small_, one)), 0)
                << "at " << texts[i].x << ", " << texts[i].y << " in a " << v.width << " x " << v.height
                << " viewport at " << v.x << ", " << v.y;
        }
    }
}

TEST_F(TextBatchGlTest, LeavesTheLastColourCurrentAndTheStateAsItWas) {
    const TextViewport v{0, 0, kWidth, kHeight};
    unitSquare(v);
    // Gives the texture switch a known state, so the check after draw shows that the batch did not
    // leave it on.
    glDisable(GL_TEXTURE_2D);
    TextBatch batch;
    batch.add(*small_, v, 0.1f, 0.1f, 1, 1, 1, 1, "white");
    // Its colour differs from white in each of the three channels read back, so a colour left over
    // from the first text can't pass.
    batch.add(*large_, v, 0.1f, 0.5f, 0.25f, 0.5f, 0.75f, 1, "last");
    batch.draw();
    GLfloat colour[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[0], 0.25f);
    EXPECT_FLOAT_EQ(colour[1], 0.5f);
    EXPECT_FLOAT_EQ(colour[2], 0.75f);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], kWidth);
    EXPECT_EQ(viewport[3], kHeight);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    GLfloat projection[16] = {};
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    // glOrtho from 0 to 1 puts 2 / (1 - 0) = 2 here; a projection in window pixels left behind
    // would give 2 / 640.
    EXPECT_FLOAT_EQ(projection[0], 2.0f);  // still the unit square
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // Two fonts in turn: two runs, the large one over the small one where they meet.
    EXPECT_EQ(batch.glyphCount(), std::string("whitelast").size());
}

// Compiled into a display list, the batch draws the same when the list runs.
TEST_F(TextBatchGlTest, DrawsTheSameFromADisplayList) {
    const TextViewport v{37, 11, 533, 301};
    const std::vector<Text> texts{{0.4f, 0.6f, 0, 0, 0.8f, 0.8f, 0.7f, 1, "Postprocessor: blur"}};
    const auto want = printed(v, *small_, texts);
    TextBatch batch;
    batch.add(*small_, v, texts[0].x, texts[0].y, texts[0].r, texts[0].g, texts[0].b, texts[0].a, texts[0].text);
    const GLuint list = glGenLists(1);
    // GL_COMPILE records without drawing, so the picture compared below can only come from
    // glCallList.
    glNewList(list, GL_COMPILE);
    batch.draw();
    glEndList();
    // GL copies vertex data into a list while compiling it, so the list must still draw after the
    // batch has been emptied.
    batch.clear();
    clear();
    // Has to follow clear, which resets the viewport to the whole window; the list is then run
    // under the same view as the reference.
    unitSquare(v);
    glCallList(list);
    EXPECT_EQ(differing(want, pixels()), 0);
    glDeleteLists(list, 1);
}

}  // namespace
}  // namespace kelm
