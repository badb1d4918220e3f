// The editor's picture read back from a real GL context: where its key
// handles, curve, compare marks, panels, buttons, readouts and notices lie
// and what colour they are, worked out from the layout and the colours by
// hand, at the size of a real window. KELM_PICTURE_DUMP=DIR writes every
// picture there as a PNG, to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "anim/controller_set.h"
#include "bitmap_font/bitmap_font.h"
#include "editor/editor_help.h"
#include "platform/key_codes.h"
#include "platform/png_writer.h"
#include "render/render_target.h"
#include "tests/editor/editor_harness.h"
#include "tests/support/gl_context.h"

namespace kelm {
namespace {

using test::EditorHarness;

struct Rgb {
    int r, g, b;
};

Rgb rgb(float r, float g, float b) {
    auto q = [](float v) { return static_cast<int>(std::lround(v * 255.0f)); };
    return {q(r), q(g), q(b)};
}

const Rgb kClear = rgb(0.0f, 0.0f, 0.5f);
const Rgb kHandle = rgb(0.2f, 0.2f, 0.7f);
const Rgb kCurve = rgb(0.8f, 0.8f, 0.7f);
const Rgb kCompareStem = rgb(0.15f, 0.15f, 0.1f);
const Rgb kCompareValue = rgb(0.2f, 0.2f, 0.0f);
const Rgb kWhite = rgb(1, 1, 1);
const Rgb kGrey = rgb(0.6f, 0.6f, 0.6f);
const Rgb kRed = rgb(1, 0, 0);
const Rgb kFailed = rgb(1.0f, 0.35f, 0.3f);
const Rgb kDone = rgb(0.6f, 1.0f, 0.6f);

// A text colour seen through the timeline's translucent background at height y.
Rgb underTimeline(float r, float g, float b, float y) {
    const float k = y / 0.4f;
    return rgb(0.5f * r + 0.5f * 0.2f * k, 0.5f * g + 0.5f * 0.1f * k, 0.5f * b + 0.5f * 0.025f * k);
}

// The colour of a button's image: the top half, and half of it below.
Rgb buttonColour(int bar, int id) { return {40 + 18 * id, 230 - 17 * id - 60 * bar, 60 + 90 * bar + 10 * (id % 3)}; }

// The positions the picture is checked against, typed in from the editor's
// description rather than read from its layout table, so that moving a thing
// in the table shows here.
float valueY(float v) { return 0.25f + 0.15f * v; }
// The keys of "A" (0.2 to 0.9, below) fit the value view with a tenth of
// their spread above and below: 0.13 to 0.97.
float fittedY(float v) { return 0.25f + 0.15f * (v - 0.13f) / 0.84f; }

struct Button {
    const char* image;  // in editor/
    float x, y;
    int id;
};
// Columns 0.038 apart and rows 0.065 apart: a picture (0.035 by 0.065 with
// its border) each, so that none lies over another.
const Button kSegmentBar[] = {
    {"button-linear.png", 0, 0.245f, 0},        {"button-smoothstep.png", 0, 0.18f, 1},
    {"button-exponential.png", 0, 0.115f, 2},   {"button-minexponential.png", 0, 0.05f, 3},
    {"button-man-valval.png", 0.038f, 0.05f, 4}, {"button-man-valzero.png", 0.038f, 0.115f, 5},
    {"button-man-valone.png", 0.038f, 0.18f, 6}, {"button-man-zeroval.png", 0.038f, 0.245f, 7},
    {"button-man-oneval.png", 0.076f, 0.245f, 8}, {"button-man-oneone.png", 0.076f, 0.18f, 9},
    {"button-man-zerozero.png", 0.076f, 0.115f, 10},
};
const Button kTransportBar[] = {
    {"button-play.png", 0, 0, 0}, {"button-pause.png", 0.033f, 0, 1}, {"button-record.png", 0.066f, 0, 2}};

struct Title {
    const char* text;
    float x, y;
};
const Title kTitles[] = {{"WORKSPACE", 0.025f, 0.95f}, {"LAYERS", 0.15f, 0.95f}, {"CONTROLLERS", 0.325f, 0.95f}};

// Where the right column and the segment bar stand at 1280 x 720 with the
// 10 px font (ascent 10, 13 a line) and the 24 px one (ascent 23, 29 a
// line), worked out from the layout's rules: "runtime" stays at 0.98; the
// clock a descent (3), a gap (3) and its ascent (23) lower, 0.98 - 29/720;
// the transport buttons' pictures (0.06 above their base) its descent (6)
// and a gap below that; the hovered key's readouts at 0.41 and 0.43; the
// segment bar's lowest picture (0.045 above its base) the ascent and a gap
// above the key's time: 0.43 + 13/720 - 0.045; its readouts beside its top
// (0.305 above the base, 0.106 right of its x), an ascent and a gap down, and
// a line (13) and a pixel under that.
constexpr float kClockY = 0.98f - 29.0f / 720.0f;
constexpr float kTransportY = kClockY - 9.0f / 720.0f - 0.06f;
constexpr float kSegmentBarY = 0.43f + 13.0f / 720.0f - 0.045f;
constexpr float kSegmentLengthY = kSegmentBarY + 0.305f - 13.0f / 720.0f;
constexpr float kSegmentRangeY = kSegmentLengthY - 14.0f / 720.0f;
constexpr float kSegmentReadoutX = 0.5f + 0.106f + 3.0f / 1280.0f;
// The record banner right of the controllers panel (0.325 wide 0.2), its
// background's margin (0.005) and a gap of 8 px on.
constexpr float kBannerX = 0.325f + 0.2f + 0.005f + 8.0f / 1280.0f;

// A window-sized picture with the editor over a plain clear colour.
class Frame {
public:
    Frame(int width, int height) : context_(width, height), width_(width), height_(height) {
        ok_ = context_.ok() && target_.create({.width = width, .height = height, .filter = Filter::Nearest});
    }
    ~Frame() {
        if (bound_) target_.unbind();
    }
    bool ok() const { return ok_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // Clears, lets `draw` draw, reads the pixels back.
    void render(const std::function<void()>& draw) {
        target_.bind();
        bound_ = true;
        glClearColor(0.0f, 0.0f, 0.5f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        draw();
        pixels_ = test::readPixelsRgba(0, 0, width_, height_);
        if (const char* dump = std::getenv("KELM_PICTURE_DUMP")) {
            static int n = 0;
            std::vector<std::uint8_t> rgbRows;
            for (int y = height_ - 1; y >= 0; --y)
                for (int x = 0; x < width_; ++x)
                    for (int c = 0; c < 3; ++c) rgbRows.push_back(pixels_[(std::size_t(y) * width_ + x) * 4 + c]);
            writePng(std::string(dump) + "/frame_" + std::to_string(n++) + ".png", width_, height_, 3, rgbRows.data());
        }
    }

    Rgb at(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * width_ + x) * 4;
        return {pixels_[i], pixels_[i + 1], pixels_[i + 2]};
    }
    // The pixel whose square holds unit-square (x, y).
    Rgb atUnit(float x, float y) const { return at(px(x), py(y)); }
    int px(float x) const { return std::clamp(static_cast<int>(x * static_cast<float>(width_)), 0, width_ - 1); }
    int py(float y) const { return std::clamp(static_cast<int>(y * static_cast<float>(height_)), 0, height_ - 1); }

    static bool same(const Rgb& a, const Rgb& b, int tolerance = 3) {
        return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
    }

    struct Box {
        int left, right, bottom, top;
    };
    // The pixels of one colour inside a box (inclusive, pixel rows bottom up), or none.
    std::optional<Box> ink(const Rgb& colour, int left, int right, int bottom, int top) const {
        std::optional<Box> box;
        for (int y = std::max(bottom, 0); y <= std::min(top, height_ - 1); ++y)
            for (int x = std::max(left, 0); x <= std::min(right, width_ - 1); ++x) {
                if (!same(at(x, y), colour)) continue;
                if (!box) box = Box{x, x, y, y};
                box->left = std::min(box->left, x);
                box->right = std::max(box->right, x);
                box->bottom = std::min(box->bottom, y);
                box->top = std::max(box->top, y);
            }
        return box;
    }
    // Runs of a colour along pixel row y: their first and last x.
    std::vector<std::pair<int, int>> runs(const Rgb& colour, int y) const {
        std::vector<std::pair<int, int>> out;
        for (int x = 0; x < width_; ++x) {
            if (!same(at(x, y), colour)) continue;
            if (out.empty() || out.back().second != x - 1)
                out.push_back({x, x});
            else
                out.back().second = x;
        }
        return out;
    }

private:
    test::GlTestContext context_;
    RenderTarget target_;
    int width_, height_;
    bool ok_ = false;
    bool bound_ = false;
    std::vector<std::uint8_t> pixels_;
};

// A text printed with `font` at unit-square baseline (x, y): its ink of that
// colour starts at x, is as wide as the font says, and sits on the baseline.
void expectText(const Frame& f, const BitmapFont& font, const std::string& text, const Rgb& colour, float x, float y,
                const char* what, bool onBaseline = true) {
    SCOPED_TRACE(std::string(what) + ": \"" + text + "\"");
    const int x0 = static_cast<int>(x * static_cast<float>(f.width()));
    const int base = static_cast<int>(y * static_cast<float>(f.height()));
    const int width = font.textWidth(text.c_str());
    const int ascent = font.ascent();
    // Only letters with descenders reach below the baseline: the search stops
    // there otherwise, clear of a text printed just below.
    const bool descends = text.find_first_of("gjpqy,;()[]") != std::string::npos;
    const int below = descends ? font.lineHeight() - ascent + 1 : 1;
    const auto box = f.ink(colour, x0 - 6, x0 + width + 6, base - below, base + ascent + 1);
    ASSERT_TRUE(box.has_value()) << "no ink of that colour near " << x0 << ", " << base;
    EXPECT_GE(box->left, x0 - 1);
    EXPECT_LE(box->left, x0 + 3);
    EXPECT_GE(box->right, x0 + width - 5) << "cut short";
    EXPECT_LE(box->right, x0 + width + 1);
    if (onBaseline) {
        EXPECT_LE(box->bottom, base + 2) << "on its baseline";
        EXPECT_GE(box->top, base + 4);
    }
}

// Keys of "A" at 2, 5 and 7.5 s of the 10 s soundtrack (x 0.2, 0.5, 0.75):
// linear from 0.2 to 0.6, then smoothstep to 0.9.
Controller& keysOfA(EditorHarness& h) {
    Controller& a = h.controllers.find("A");
    a.addKey(2.0f, 0.2f);
    a.addKey(5.0f, 0.6f);
    a.addKey(7.5f, 0.9f);
    a.setSegmentMode(1, smoothstep, valval);
    return a;
}

void writeButtonImages(EditorHarness& h) {
    auto write = [&](const Button& b, int bar) {
        const Rgb top = buttonColour(bar, b.id);
        std::vector<std::uint8_t> px(16 * 16 * 3);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const int k = y < 8 ? 1 : 2;  // top rows first
                px[(y * 16 + x) * 3 + 0] = static_cast<std::uint8_t>(top.r / k);
                px[(y * 16 + x) * 3 + 1] = static_cast<std::uint8_t>(top.g / k);
                px[(y * 16 + x) * 3 + 2] = static_cast<std::uint8_t>(top.b / k);
            }
        ASSERT_TRUE(writePng((h.dir.path() / "editor" / b.image).string(), 16, 16, 3, px.data()));
    };
    for (const Button& b : kSegmentBar) write(b, 0);
    for (const Button& b : kTransportBar) write(b, 1);
}

struct EditorPictureSetup {
    explicit EditorPictureSetup(int width = 1280, int height = 720) : frame(width, height) {
        h.host.drawing = true;
        h.host.view = EditorViewport{0, 0, width, height};
    }
    // The editor set up (its setup draws one frame, which places everything).
    Editor& start() { return h.start(); }
    void draw() {
        frame.render([&] { h.editor->drawFrame(); });
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    Frame frame;  // first: the GL context outlives the editor's fonts
    EditorHarness h;
};

// The editor over the keys of "A", drawn once.
const Frame& drawnKeysOfA(EditorPictureSetup& s) {
    keysOfA(s.h);
    s.start();
    s.draw();
    return s.frame;
}

TEST(EditorPicture, KeyHandlesSitAtTheirKeysTimes) {
    EditorPictureSetup s;
    ASSERT_TRUE(s.frame.ok());
    const Frame& f = drawnKeysOfA(s);
    // Row 0.23, the middle of the handles' band: one run per key, 0.01 wide, centred on the key.
    const auto runs = f.runs(kHandle, f.py(0.23f));
    ASSERT_EQ(runs.size(), 3u);
    const float xs[] = {0.2f, 0.5f, 0.75f};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const float centre = static_cast<float>(runs[i].first + runs[i].second + 1) / 2.0f;
        EXPECT_NEAR(centre, xs[i] * static_cast<float>(f.width()), 1.0f);
        EXPECT_NEAR(runs[i].second - runs[i].first + 1, 0.01f * static_cast<float>(f.width()), 1.5f);
        // From 0.22 to 0.24 in height, not beyond.
        EXPECT_TRUE(Frame::same(f.atUnit(xs[i] + 0.003f, 0.2215f), kHandle));
        EXPECT_TRUE(Frame::same(f.atUnit(xs[i] + 0.003f, 0.2385f), kHandle));
        EXPECT_FALSE(Frame::same(f.atUnit(xs[i] + 0.003f, 0.2185f), kHandle));
        EXPECT_FALSE(Frame::same(f.atUnit(xs[i] + 0.003f, 0.2415f), kHandle));
    }
}

TEST(EditorPicture, TheCurvePassesThroughItsValues) {
    EditorPictureSetup s;
    ASSERT_TRUE(s.frame.ok());
    const Frame& f = drawnKeysOfA(s);
    struct Point {
        float t, v;
    };
    // By hand: key 0's value before it, linear 0.2 -> 0.6 over 2..5 s, smoothstep
    // 0.6 -> 0.9 over 5..7.5 s (its middle halfway), the last value after.
    const Point points[] = {{1.0f, 0.2f}, {3.5f, 0.4f}, {4.25f, 0.5f}, {6.25f, 0.75f}, {9.0f, 0.9f}};
    for (const Point& p : points) {
        SCOPED_TRACE(p.t);
        const int x = f.px(p.t / 10.0f);
        const int y = f.py(fittedY(p.v));
        // The curve's pixel in this column lies within a pixel of y.
        const auto box = f.ink(kCurve, x, x, f.py(0.25f) + 1, f.py(0.4f) - 1);
        ASSERT_TRUE(box.has_value());
        EXPECT_NEAR(box->bottom, y, 1.5f);
        EXPECT_NEAR(box->top, y, 1.5f);
    }
}

TEST(EditorPicture, CompareMarksAtTheCompareKeys) {
    EditorPictureSetup s;
    ASSERT_TRUE(s.frame.ok());
    keysOfA(s.h);
    Controller& b = s.h.controllers.find("B");
    b.addKey(3.0f, 0.5f);
    b.addKey(8.5f, 0.2f);
    Editor& e = s.start();
    e.timeline().toggleCompare(&b);
    s.draw();
    const Frame& f = s.frame;
    struct Mark {
        float x, v;
    };
    for (const Mark& m : {Mark{0.3f, 0.5f}, Mark{0.85f, 0.2f}}) {
        SCOPED_TRACE(m.x);
        const int x = f.px(m.x);
        auto column = [&](const Rgb& c, float y) {
            return f.ink(c, x - 1, x + 1, f.py(y), f.py(y)).has_value();
        };
        EXPECT_TRUE(column(kCompareValue, fittedY(m.v) - 0.01f)) << "the value, up from the curve's zero";
        EXPECT_FALSE(column(kCompareValue, fittedY(m.v) + 0.01f)) << "no higher than the value";
        EXPECT_TRUE(column(kCompareStem, 0.39f)) << "the stem up to the timeline's top";
        EXPECT_TRUE(column(kCompareStem, 0.1f)) << "the stem down through the waveform";
        EXPECT_FALSE(f.ink(kHandle, x - 8, x + 8, f.py(0.23f), f.py(0.23f)).has_value()) << "no handle";
        EXPECT_FALSE(f.ink(kCompareStem, x + 4, x + 12, f.py(0.39f), f.py(0.39f)).has_value()) << "a line, no band";
    }
    // Only where the compare keys are.
    EXPECT_FALSE(f.ink(kCompareStem, f.px(0.55f), f.px(0.65f), f.py(0.39f), f.py(0.39f)).has_value());
}

TEST(EditorPicture, PanelTitlesAndTheRowsOfAnOpenPanel) {
    EditorPictureSetup s;
    ASSERT_TRUE(s.frame.ok());
    keysOfA(s.h);
    Editor& e = s.start();
    const BitmapFont& font = *e.smallFont();
    s.draw();
    for (const Title& t : kTitles) expectText(s.frame, font, t.text, kWhite, t.x, t.y, "title");

    // The workspace panel opens under the mouse: its rows, each 1/50 below the last.
    // On the title, above the first row's reach, so that no row is hovered.
    s.h.move(0.025f + 0.03f, 0.95f + 0.015f);
    ASSERT_TRUE(e.workspaceList().open);
    ASSERT_EQ(e.workspaceList().hoverId, -1);
    s.draw();
    const float x = 0.025f;
    const float y = 0.95f;
    for (std::size_t k = 0; k < e.workspaceList().items.size(); ++k) {
        const std::string& name = e.workspaceList().items[k].name;
        expectText(s.frame, font, name, kWhite, x + 0.01f, y - static_cast<float>(k + 1) / 50.0f, "row", name[0] != '-');
    }
    // The background reaches 0.01 below the last row's baseline, and no further.
    const float bottom = y - 0.01f - static_cast<float>(e.workspaceList().items.size()) / 50.0f;
    EXPECT_TRUE(Frame::same(s.frame.atUnit(x + 0.05f, bottom + 0.004f), rgb(0, 0, 0.5f * 0.35f)));
    EXPECT_TRUE(Frame::same(s.frame.atUnit(x + 0.05f, bottom - 0.004f), kClear));
}

TEST(EditorPicture, SegmentButtonsStandAboveTheSelectedSegment) {
    EditorPictureSetup s;
    ASSERT_TRUE(s.frame.ok());
    writeButtonImages(s.h);
    keysOfA(s.h);
    Editor& e = s.start();
    auto expectBar = [&](const auto& buttons, int bar, float bx0, float by0, bool shown) {
        for (const Button& b : buttons) {
            SCOPED_TRACE(b.image);
            const float x = bx0 + b.x + 0.0125f;
            const Rgb top = buttonColour(bar, b.id);
            const Rgb bottom{top.r / 2, top.g / 2, top.b / 2};
            // The image spans 0.065 upright: its top half above by + 0.0275.
            EXPECT_EQ(Frame::same(s.frame.atUnit(x, by0 + b.y + 0.048f), top, 4), shown);
            EXPECT_EQ(Frame::same(s.frame.atUnit(x, by0 + b.y + 0.008f), bottom, 4), shown);
        }
    };
    s.draw();
    expectBar(kSegmentBar, 0, 0.5f, kSegmentBarY, false);
    expectBar(kTransportBar, 1, 0.9f, kTransportY, true);

    s.h.leftAt(0.6f, 0.3f);  // the segment from 5 s to 7.5 s
    ASSERT_EQ(e.selectedSegment(), 1);
    s.draw();  // places the bar at the segment's first key
    s.draw();
    expectBar(kSegmentBar, 0, 0.5f, kSegmentBarY, true);
}

// The readouts, one situation each: text, colour, font and baseline by hand.
TEST(EditorPicture, Readouts) {
    struct Case {
        const char* name;
        std::function<void(EditorHarness&, Editor&)> setup;
        std::string text;
        Rgb colour;
        bool large;
        float x, y;
    };
    const float record[2] = {0.9f + 0.066f + 0.01f, 0.87f + 0.02f};
    const std::vector<Case> cases = {
        {"runtime label", [](EditorHarness&, Editor&) {}, "runtime", kWhite, false, 0.9f, 0.98f},
        {"clock", [](EditorHarness& h, Editor&) { h.demo.clock().setRunningTime(12.5f); }, "12.500s", kWhite, true,
         0.9f, kClockY},
        {"status line", [](EditorHarness& h, Editor&) { h.move(0.6f, 0.7f); }, "0.60 0.70 - 0", kWhite, false, 0.9f,
         0.8f},
        {"hovered key's time", [](EditorHarness& h, Editor&) { h.move(0.5f, 0.23f); }, "time: 5.000s", kGrey, false,
         0.475f, 0.43f},
        {"hovered key's value", [](EditorHarness& h, Editor&) { h.move(0.5f, 0.23f); }, "value: 0.600", kGrey,
         false, 0.475f, 0.41f},
        {"segment length", [](EditorHarness& h, Editor&) { h.leftAt(0.6f, 0.3f); h.move(0.6f, 0.6f); },
         "length: 2.500s", kGrey, false, kSegmentReadoutX, kSegmentLengthY},
        {"segment range", [](EditorHarness& h, Editor&) { h.leftAt(0.6f, 0.3f); h.move(0.6f, 0.6f); },
         "from: 5.000s - to: 7.500s", kGrey, false, kSegmentReadoutX, kSegmentRangeY},
        // These two lie under the timeline's translucent background.
        {"cursor time", [](EditorHarness& h, Editor&) { h.move(0.3f, 0.35f); }, "3.0000s",
         underTimeline(1, 1, 1, 0.245f), false, 0.292f, 0.24f},
        {"zoom range start",
         [](EditorHarness& h, Editor&) {
             h.move(0.4f, 0.1f);
             h.send(WM_LBUTTONDOWN);
             h.move(0.6f, 0.1f);
         },
         "4.0000s", underTimeline(0.5f, 0.5f, 1, 0.245f), false, 0.392f, 0.24f},
        {"record banner", [&](EditorHarness& h, Editor&) { h.leftAt(record[0], record[1]); }, ">>>RECORD MODE<<<",
         kRed, false, kBannerX, 0.95f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorPictureSetup s;
        ASSERT_TRUE(s.frame.ok());
        keysOfA(s.h);
        Editor& e = s.start();
        c.setup(s.h, e);
        s.draw();
        expectText(s.frame, c.large ? *e.largeFont() : *e.smallFont(), c.text, c.colour, c.x, c.y, c.name);
    }
}

// A failed save at the smallest (the viewport of 800 x 600) and a common
// window size: the whole notice inside the window, right-aligned under the
// status line.
TEST(EditorPicture, AFailedSavesNoticeIsWhollyInsideTheWindow) {
    for (const auto& [w, hgt] : {std::pair{1280, 720}, std::pair{800, 449}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(hgt));
        EditorPictureSetup s(w, hgt);
        ASSERT_TRUE(s.frame.ok());
        keysOfA(s.h);
        Editor& e = s.start();
        s.h.move(0.3f, 0.21f);
        s.h.send(WM_MBUTTONDOWN);  // an edit to save
        s.h.dir.write("data/demosynch.dat/blocker", "x");  // a folder where the file goes
        s.h.move(0.6f, 0.7f);
        e.saveSync();
        ASSERT_EQ(e.notice().text.rfind("SAVE FAILED", 0), 0u);
        s.draw();
        const BitmapFont& font = *e.smallFont();
        const int width = font.textWidth(e.notice().text.c_str());
        // Its colour is the notice's alone: the whole window is searched.
        const auto box = s.frame.ink(kFailed, 0, w - 1, 0, hgt - 1);
        ASSERT_TRUE(box.has_value());
        EXPECT_LE(box->right, w - 2) << "ends inside the right edge";
        EXPECT_GE(box->right, w - 12) << "at the right";
        EXPECT_LE(box->top - box->bottom, font.lineHeight()) << "on one line";
        EXPECT_GT(box->bottom, static_cast<float>(hgt) * 0.7f) << "under the status line";
        EXPECT_LT(box->top, static_cast<float>(hgt) * 0.8f);
        EXPECT_GE(box->right - box->left + 1, width - 6) << "the whole text, not cut";
        EXPECT_GE(box->left, 0);
        EXPECT_STREQ(e.statusText(), "0.60 0.70 - 0") << "the status line keeps its content";
    EXPECT_NE(e.readoutLine().text.find("unsaved"), std::string::npos) << e.readoutLine().text;
    }
}

TEST(EditorPicture, ANoticeTooLongForTheWindowIsCutInsideIt) {
    EditorPictureSetup s(640, 360);
    ASSERT_TRUE(s.frame.ok());
    s.h.dir.write("editor/unsaved-2026-03-01!10-00-04-pid1234567.dat", "x");
    for (int i = 1; i <= 20; ++i)
        s.h.dir.write("editor/--" + std::to_string(1000000 + i) + "--2026-03-01!10-00-05-pid1234567.dat", "x");
    Editor& e = s.start();
    ASSERT_NE(e.notice().text.find("left in editor/"), std::string::npos);
    s.draw();
    const BitmapFont& font = *e.smallFont();
    const std::string shown = e.notice().fitted(font, 640 - 2 * 3);
    EXPECT_EQ(shown.substr(shown.size() - 3), "...");
    EXPECT_EQ(shown.rfind("WORKSPACE > restore loads --1000020--2026-03-01!10-00-05-pid1234567.dat; left in editor/ "
                          "by earlier runs: unsaved-",
                          0),
              0u)
        << "what restore loads (the file written last), the recovery file, then the newest snapshot: " << shown;
    const auto box = s.frame.ink(kDone, 0, 639, 0, 359);
    ASSERT_TRUE(box.has_value());
    EXPECT_GE(box->left, 0);
    EXPECT_LE(box->right, 639 - 2);
    EXPECT_GE(box->right - box->left + 1, font.textWidth(shown.c_str()) - 6);
}

// Over a bright picture a text needs a dark edge: right of and under each
// pixel of its ink lies a darker pixel than the picture (here the clear
// colour), unless that pixel is ink itself or the glyph's soft edge.
TEST(EditorPicture, TextsCarryADarkEdgeBelowAndRight) {
    EditorPictureSetup s;
    ASSERT_TRUE(s.frame.ok());
    keysOfA(s.h);
    Editor& e = s.start();
    s.h.move(0.6f, 0.7f);
    s.draw();
    struct Case {
        const char* text;
        float x, y;
    };
    for (const Case& c : {Case{"runtime", 0.9f, 0.98f}, Case{"0.60 0.70 - 0", 0.9f, 0.8f}}) {
        SCOPED_TRACE(c.text);
        const Frame& f = s.frame;
        const int x0 = f.px(c.x), base = f.py(c.y);
        const int right = x0 + e.smallFont()->textWidth(c.text) + 1, top = base + e.smallFont()->ascent() + 1;
        int edges = 0, dark = 0;
        for (int y = base - 3; y <= top; ++y)
            for (int x = x0 - 1; x <= right; ++x) {
                if (!Frame::same(f.at(x, y), kWhite, 40)) continue;
                const Rgb beside = f.at(x + 1, y - 1);
                if (Frame::same(beside, kWhite, 120)) continue;  // ink or nearly
                ++edges;
                if (beside.b < kClear.b / 2) ++dark;
            }
        ASSERT_GT(edges, 10);
        EXPECT_GE(dark * 10, edges * 9) << dark << " of " << edges << " edge pixels darker than the picture";
    }
}

// The timeline's translucent background over the clear colour at height y,
// where nothing else is drawn.
Rgb timelineBackground(float y) {
    const float k = y / 0.4f;
    return rgb(0.5f * 0.2f * k, 0.5f * 0.1f * k, 0.5f * 0.5f + 0.5f * 0.025f * k);
}

// A row between the ruler and the key handles: only the background, the key
// stems and what this test adds cross it.
constexpr float kOpenRow = 0.21f;

// Whether a pixel of this colour lies within a pixel of column x on row y.
bool lineAt(const Frame& f, const Rgb& colour, float x, float y) {
    const int px = static_cast<int>(std::lround(x * static_cast<float>(f.width())));
    return f.ink(colour, px - 1, px + 1, f.py(y), f.py(y)).has_value();
}

TEST(EditorPicture, BeatGridLinesOnBarsBeatsAndQuarters) {
    EditorPictureSetup s;
    ASSERT_TRUE(s.frame.ok());
    keysOfA(s.h);
    Editor& e = s.start();
    // 120 beats a minute from 0.25 s: a bar every 2 s, at 1280 px quarters 16 px apart.
    e.timeline().beatGrid = BeatGrid::fromTempo(120.0, 0.25);
    s.draw();
    const Frame& f = s.frame;
    const Rgb bar = rgb(0.45f, 0.45f, 0.6f), beat = rgb(0.26f, 0.26f, 0.34f), quarter = rgb(0.14f, 0.14f, 0.18f);
    struct Line {
        float t;
        const Rgb* colour;
    };
    for (const Line& l : {Line{0.25f, &bar}, Line{2.25f, &bar}, Line{2.75f, &beat}, Line{3.25f, &beat},
                          Line{2.375f, &quarter}, Line{2.625f, &quarter}, Line{8.25f, &bar}}) {
        SCOPED_TRACE(l.t);
        EXPECT_TRUE(lineAt(f, *l.colour, l.t / 10.0f, kOpenRow));
        EXPECT_TRUE(lineAt(f, *l.colour, l.t / 10.0f, 0.39f)) << "up to the timeline's top";
        const int px = static_cast<int>(std::lround(l.t / 10.0f * static_cast<float>(f.width())));
        EXPECT_TRUE(f.ink(*l.colour, px - 1, px + 1, 0, f.py(0.09f)).has_value())
            << "through the waveform's lower strip, between its strokes";
        EXPECT_FALSE(lineAt(f, *l.colour, l.t / 10.0f, 0.41f)) << "no further";
    }
    // Between the lines and before the first beat: the background alone.
    for (float t : {0.1f, 0.2f, 2.3f, 2.45f, 3.2f})
        EXPECT_TRUE(Frame::same(f.atUnit(t / 10.0f, kOpenRow), timelineBackground(kOpenRow))) << t;

    // The whole 10 s in 320 px: no quarters (4 px), beats (16 px) and bars.
    EditorPictureSetup narrow(320, 180);
    ASSERT_TRUE(narrow.frame.ok());
    keysOfA(narrow.h);
    narrow.start().timeline().beatGrid = BeatGrid::fromTempo(120.0, 0.25);
    narrow.draw();
    EXPECT_TRUE(lineAt(narrow.frame, bar, 0.225f, kOpenRow));
    EXPECT_TRUE(lineAt(narrow.frame, beat, 0.275f, kOpenRow));
    EXPECT_FALSE(lineAt(narrow.frame, quarter, 0.2375f, kOpenRow));
}

TEST(EditorPicture, TheLoopIsABandBetweenItsEnds) {
    EditorPictureSetup s;
    ASSERT_TRUE(s.frame.ok());
    keysOfA(s.h);
    Editor& e = s.start();
    e.timeline().loop.setStart(3.0f);
    e.timeline().loop.setEnd(6.0f);
    s.draw();
    const Frame& f = s.frame;
    const Rgb edge = rgb(0.25f, 0.8f, 0.35f);
    // The band: 0.2 of its colour over the timeline's background.
    const Rgb under = timelineBackground(kOpenRow);
    const Rgb band{static_cast<int>(std::lround(0.2f * 0.25f * 255 + 0.8f * static_cast<float>(under.r))),
                   static_cast<int>(std::lround(0.2f * 0.8f * 255 + 0.8f * static_cast<float>(under.g))),
                   static_cast<int>(std::lround(0.2f * 0.35f * 255 + 0.8f * static_cast<float>(under.b)))};
    for (float x : {0.32f, 0.45f, 0.58f}) EXPECT_TRUE(Frame::same(f.atUnit(x, kOpenRow), band)) << x;
    for (float x : {0.28f, 0.62f}) EXPECT_TRUE(Frame::same(f.atUnit(x, kOpenRow), under)) << x;
    for (float y : {0.005f, kOpenRow, 0.39f}) {
        EXPECT_TRUE(lineAt(f, edge, 0.3f, y)) << "start at " << y;
        EXPECT_TRUE(lineAt(f, edge, 0.6f, y)) << "end at " << y;
    }
    EXPECT_FALSE(lineAt(f, edge, 0.3f, 0.41f)) << "the timeline's height only";

    // One end alone: its line, no band.
    e.timeline().loop.clear();
    e.timeline().loop.setStart(3.0f);
    s.draw();
    EXPECT_TRUE(lineAt(f, edge, 0.3f, kOpenRow));
    EXPECT_TRUE(Frame::same(f.atUnit(0.45f, kOpenRow), under));
}

TEST(EditorPicture, TheValueUnderTheMouseAndTheControllersName) {
    struct Case {
        const char* what;
        float mx, my;
        std::string text;
        float x;  // where the text starts, worked out from the mouse and the text's width below
        bool leftOfTheMouse;
    };
    const Case cases[] = {
        {"mid-band", 0.6f, 0.325f, "0.500", 0.6f, false},
        {"near the top", 0.3f, 0.385f, "0.900", 0.3f, false},
        {"near the right edge: left of the mouse", 0.95f, 0.31f, "0.400", 0.95f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditorPictureSetup s;
        ASSERT_TRUE(s.frame.ok());
        keysOfA(s.h);
        Editor& e = s.start();
        s.h.move(c.mx, c.my);
        s.draw();
        const BitmapFont& font = *e.smallFont();
        const float x = c.leftOfTheMouse ? c.x - (8.0f + static_cast<float>(font.textWidth(c.text.c_str()))) / 1280 : c.x + 8.0f / 1280;
        expectText(s.frame, font, c.text, rgb(1.0f, 0.9f, 0.45f), x, c.my + 6.0f / 720, c.what);
        // The controller's name, its top 3 px below the curve band's top, 4 px in.
        expectText(s.frame, font, "A", kCurve, 4.0f / 1280, 0.4f - (3.0f + static_cast<float>(font.ascent())) / 720, "name");
    }
    // Outside the curve band, no value.
    EditorPictureSetup s;
    ASSERT_TRUE(s.frame.ok());
    keysOfA(s.h);
    s.start();
    s.h.move(0.6f, 0.45f);
    s.draw();
    EXPECT_FALSE(s.frame.ink(rgb(1.0f, 0.9f, 0.45f), 0, 1279, 0, 719).has_value());
}

TEST(EditorPicture, NumbersOnTheValueGrid) {
    const Rgb number = rgb(0.55f, 0.55f, 0.5f);
    {
        // 1080 px high: the band is 162 px, the font 15 px (a line of 18): the
        // lines lie 16 px apart, and every second one, 32 px apart, has its
        // number at the right.
        EditorPictureSetup s(1920, 1080);
        ASSERT_TRUE(s.frame.ok());
        keysOfA(s.h);
        Editor& e = s.start();
        e.timeline().values = ValueView{0.0f, 1.0f};  // the whole range, not the keys' fit
        s.draw();
        const BitmapFont& font = *e.smallFont();
        for (int i = 2; i <= 10; i += 2) {
            char text[8];
            std::snprintf(text, sizeof text, "%.1f", i / 10.0);
            const float x = 1.0f - (4.0f + static_cast<float>(font.textWidth(text))) / 1920;
            expectText(s.frame, font, text, number, x, valueY(static_cast<float>(i) / 10.0f) + 1.0f / 1080, "grid number");
        }
    }
    for (const auto& [w, hgt] : {std::pair{1280, 720}, std::pair{640, 360}}) {
        // Smaller: fewer numbers, never one over another, 1.0 always there.
        SCOPED_TRACE(hgt);
        EditorPictureSetup s(w, hgt);
        ASSERT_TRUE(s.frame.ok());
        keysOfA(s.h);
        Editor& e = s.start();
        e.timeline().values = ValueView{0.0f, 1.0f};
        s.draw();
        std::vector<int> rows;
        for (int y = 0; y < hgt; ++y)
            if (s.frame.ink(number, w - 40, w - 1, y, y)) rows.push_back(y);
        ASSERT_FALSE(rows.empty());
        int groups = 1;
        for (std::size_t i = 1; i < rows.size(); ++i)
            if (rows[i] > rows[i - 1] + 1) ++groups;
        EXPECT_GE(groups, 2);
        EXPECT_LE(groups * (e.smallFont()->ascent() + 1), static_cast<int>(rows.back() - rows.front() + 1 + e.smallFont()->ascent()))
            << "apart";
        EXPECT_NEAR(rows.back(), static_cast<int>(0.4f * static_cast<float>(hgt)) + e.smallFont()->ascent(), 3) << "1.0 at the top line";
    }
}

// Brightness between 0 and 0.06 fills the band: the view is 0 to 0.066; at
// 720 px the band is 108 px high, so numbers 0.01 apart lie 16 px apart
// (0.005 would be 8 px, less than a text's height).
TEST(EditorPicture, ASmallRangeFillsTheBandWithItsOwnNumbers) {
    const Rgb number = rgb(0.55f, 0.55f, 0.5f);
    EditorPictureSetup s(1280, 720);
    ASSERT_TRUE(s.frame.ok());
    Controller& c = s.h.controllers.find("Postprocessor: brightness");
    c.addKey(2.0f, 0.0f);
    c.addKey(5.0f, 0.06f);
    c.addKey(8.0f, 0.03f);
    Editor& e = s.start();
    s.draw();
    const BitmapFont& font = *e.smallFont();
    auto y = [](float v) { return 0.25f + 0.15f * v / 0.066f; };
    for (const char* text : {"0.01", "0.02", "0.03", "0.04", "0.05", "0.06"}) {
        const float x = 1.0f - (4.0f + static_cast<float>(font.textWidth(text))) / 1280;
        expectText(s.frame, font, text, number, x, y(static_cast<float>(std::atof(text))) + 1.0f / 720, "grid number");
    }
    // The curve at its top key, 5 s, near the band's top.
    const int column = s.frame.px(0.5f);
    const auto box = s.frame.ink(kCurve, column, column, s.frame.py(0.25f) + 1, s.frame.py(0.4f) - 1);
    ASSERT_TRUE(box.has_value());
    EXPECT_NEAR(box->top, s.frame.py(y(0.06f)), 1.5f);
}

TEST(EditorPicture, FinerRulerLabelsInADeepZoom) {
    EditorPictureSetup s;
    ASSERT_TRUE(s.frame.ok());
    Editor& e = s.start();
    // 2.0 to 2.2 s over 1280 px: hundredths 64 px apart.
    e.timeline().viewStart = 88200;
    e.timeline().viewEnd = 97020;
    s.draw();
    const BitmapFont& font = *e.smallFont();
    struct Label {
        std::string text;
        float t;
    };
    for (const Label& l : {Label{"0:02.05", 2.05f}, Label{"0:02.1", 2.1f}, Label{"0:02.17", 2.17f}})
        expectText(s.frame, font, l.text, kWhite, e.timeline().timeToX(l.t) - 0.008f, 0.2f, "label");
    // Their ticks: tenths 0.007 up from the ruler's bottom, hundredths 0.004.
    const Rgb tick = rgb(0.5f, 0, 0);
    EXPECT_TRUE(lineAt(s.frame, tick, e.timeline().timeToX(2.1f), 0.185f));
    EXPECT_TRUE(lineAt(s.frame, tick, e.timeline().timeToX(2.13f), 0.182f));
    EXPECT_FALSE(lineAt(s.frame, tick, e.timeline().timeToX(2.13f), 0.186f));
}

// The help overlay in the viewport of the smallest window (800 x 600) and a large one: a dark box in the
// middle, its title centred at the top, every row on a line of its own, all
// inside the window; any key takes it away.
TEST(EditorPicture, TheHelpOverlayFitsTheWindowAndGoesWithAKey) {
    const Rgb keys = rgb(1.0f, 0.85f, 0.4f);
    for (const auto& [w, hgt] : {std::pair{800, 449}, std::pair{1920, 1080}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(hgt));
        EditorPictureSetup s(w, hgt);
        ASSERT_TRUE(s.frame.ok());
        Editor& e = s.start();
        s.h.keyDown(VK_F1);
        s.draw();
        const Frame& f = s.frame;
        // The box: 0.9 black over the clear colour, above the timeline where
        // nothing else was.
        const auto box = f.ink(rgb(0, 0, 0.05f), 0, w - 1, f.py(0.42f), hgt - 1);
        ASSERT_TRUE(box.has_value());
        EXPECT_GE(box->left, 0);
        EXPECT_NEAR(box->left, w - 1 - box->right, 3) << "centred across";
        EXPECT_LE(box->top, hgt - 1);
        // Every row's keys, in their colour, inside the box and each on its own line.
        const auto ink = f.ink(keys, 0, w - 1, 0, hgt - 1);
        ASSERT_TRUE(ink.has_value());
        EXPECT_GT(ink->left, box->left);
        EXPECT_LT(ink->right, box->right);
        EXPECT_LT(ink->top, box->top);
        int lines = 0;
        bool inLine = false;
        for (int y = 0; y < hgt; ++y) {
            const bool any = f.ink(keys, box->left, box->left + (box->right - box->left) / 2, y, y).has_value();
            if (any && !inLine) ++lines;
            inLine = any;
        }
        EXPECT_EQ(lines, static_cast<int>(helpMouseColumn().count)) << "the mouse's rows apart";
        // The footer at the bottom, inside the window, as far from its edge as the box's top is from the top.
        const auto footer = f.ink(rgb(0.6f, 0.6f, 0.6f), box->left, box->right, 0, ink->bottom - 1);
        ASSERT_TRUE(footer.has_value()) << "below the rows";
        EXPECT_GE(footer->bottom, 1);
        EXPECT_NEAR(footer->bottom - 12, hgt - 1 - box->top, e.smallFont()->lineHeight()) << "centred up and down";
        // The title, centred, its ascent 12 px below the box's top.
        const BitmapFont& font = *e.smallFont();
        const float titleX = std::floor(static_cast<float>(box->left + box->right + 1 - font.textWidth(kHelpTitle)) / 2.0f);
        expectText(f, font, kHelpTitle, kWhite, (titleX + 0.5f) / static_cast<float>(w),
                   (static_cast<float>(box->top + 1) - 12.0f - static_cast<float>(font.ascent())) / static_cast<float>(hgt), "title");

        s.h.keyDown(VK_SPACE);
        s.draw();
        EXPECT_FALSE(f.ink(keys, 0, w - 1, 0, hgt - 1).has_value()) << "gone";
    }
}

// The timeline's drawing is kept between frames; each change that it shows
// must show in the next frame, whoever makes it: the editor's own edits, an
// undo, keys that recording adds straight to the controller, the view.
TEST(EditorPicture, KeptDrawingFollowsEveryChange) {
    struct Case {
        const char* what;
        std::function<void(Editor&, Controller&)> change;
        std::vector<float> handles;  // x of each key's handle afterwards
    };
    const std::vector<Case> cases = {
        {"nothing changed", [](Editor&, Controller&) {}, {0.2f, 0.5f, 0.75f}},
        {"a key moved on the controller", [](Editor&, Controller& a) { a.setKeyTime(1, 6.0f); }, {0.2f, 0.6f, 0.75f}},
        {"a key recorded", [](Editor&, Controller& a) { a.addKey(9.0f, 0.0f); }, {0.2f, 0.5f, 0.75f, 0.9f}},
        {"a key removed", [](Editor&, Controller& a) { a.removeKey(0); }, {0.5f, 0.75f}},
        {"an edit undone",
         [](Editor& e, Controller& a) {
             e.beginStep("key moved");
             a.setKeyTime(1, 6.0f);
             e.settleStep();
             e.drawFrame();
             e.undo();
         },
         {0.2f, 0.5f, 0.75f}},
        {"the view set", [](Editor& e, Controller&) { e.timeline().viewEnd = e.timeline().frameCount / 5 * 3; },
         {2.0f / 6.0f, 5.0f / 6.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditorPictureSetup s;
        ASSERT_TRUE(s.frame.ok());
        Controller& a = keysOfA(s.h);
        Editor& e = s.start();
        s.draw();
        c.change(e, a);
        s.draw();
        const Frame& f = s.frame;
        const auto runs = f.runs(kHandle, f.py(0.23f));
        ASSERT_EQ(runs.size(), c.handles.size());
        for (std::size_t i = 0; i < runs.size(); ++i)
            EXPECT_NEAR(static_cast<float>(runs[i].first + runs[i].second + 1) / 2.0f,
                        c.handles[i] * static_cast<float>(f.width()), 1.0f)
                << i;
    }
}

// A smaller viewport places the ruler's labels anew: "0:5" at the middle of
// the 10 s soundtrack moves with the viewport's size.
TEST(EditorPicture, KeptLabelsFollowTheViewport) {
    EditorPictureSetup s;
    ASSERT_TRUE(s.frame.ok());
    keysOfA(s.h);
    Editor& e = s.start();
    s.draw();
    // The label "0:05" at 5 s, its baseline on the ruler's top (the bands
    // of the viewport it is drawn in).
    auto labelAt = [&](int width, int height, float baseline) {
        const Frame& f = s.frame;
        const int x0 = static_cast<int>((0.5f - 0.008f) * static_cast<float>(width));
        const int base = static_cast<int>(baseline * static_cast<float>(height));
        return f.ink(kWhite, x0 - 2, x0 + e.smallFont()->textWidth("0:05") + 2, base, base + e.smallFont()->ascent());
    };
    const float bigBaseline = e.timeline().bands.labelY;
    ASSERT_TRUE(labelAt(1280, 720, bigBaseline).has_value());
    s.h.host.view = EditorViewport{0, 0, 800, 449};
    s.frame.render([&] {
        glViewport(0, 0, 800, 449);
        e.drawFrame();
    });
    const auto moved = labelAt(800, 449, e.timeline().bands.labelY);
    ASSERT_TRUE(moved.has_value()) << "no label where the smaller viewport puts it";
    EXPECT_NEAR(moved->left, (0.5f - 0.008f) * 800.0f, 3.0f);
    EXPECT_FALSE(labelAt(1280, 720, bigBaseline).has_value()) << "the label stayed where the larger viewport had it";
}

}  // namespace
}  // namespace kelm
