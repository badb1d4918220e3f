// The editor drawn at the viewports of 800 x 600, 1280 x 720 and 3840 x 2160
// windows, with every readout up at once (a hovered key, a selected segment
// and its buttons, record mode, a notice, the cursor, the ruler and a
// marker), read back and checked against where the layout table placed each
// text: every text inside the window, its ink starting and ending where the
// table's box does, and no two boxes, nor a box and a button bar or panel
// title, over one another.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "anim/controller_set.h"
#include "bitmap_font/bitmap_font.h"
#include "editor/editor_layout_table.h"
#include "platform/key_codes.h"
#include "render/render_target.h"
#include "tests/editor/editor_harness.h"
#include "tests/support/gl_context.h"

namespace kelm {
namespace {

using test::EditorHarness;

// The demo's controller names, the longest of them among them.
const char* const kNames[] = {"Overlay: Fade Out",
                              "Postprocessor: blur factor",
                              "Postprocessor: red color modulation",
                              "Postprocessor: saturation",
                              "Postprocessor: pixel distortion anim",
                              "Postprocessor: fade to black",
                              "vexlor-lensflar pos",
                              "statue-camera-01"};

struct Box {
    float left, bottom, right, top;  // pixels, bottom up
    std::string what;
};

bool overlap(const Box& a, const Box& b) {
    return a.left < b.right && b.left < a.right && a.bottom < b.top && b.bottom < a.top;
}

class EditorLayoutPicture : public ::testing::TestWithParam<int> {};

TEST_P(EditorLayoutPicture, EveryTextWhereTheTableSaysInsideTheWindowAndApart) {
    const int w = GetParam();
    const int h = static_cast<int>(static_cast<float>(w) / (16.0f / 9.0f));  // the window's letterbox
    test::GlTestContext context(std::min(w, 1920), std::min(h, 1080));
    ASSERT_TRUE(context.ok());
    RenderTarget target;
    ASSERT_TRUE(target.create({.width = w, .height = h, .filter = Filter::Nearest}));

    EditorHarness harness(240);  // the demo's length: the ruler's last labels crowd at 800 px
    for (const char* name : kNames) {
        Controller& c = harness.controllers.find(name);
        for (float t : {16.0f, 80.0f, 132.0f, 200.0f}) c.addKey(t, t / 240.0f);
    }
    harness.demo.addLayer(nullptr, "overlay_credits");
    harness.demo.addLayer(nullptr, "Postprocessor");
    harness.host.drawing = true;
    harness.host.view = EditorViewport{0, 0, w, h};
    Editor& e = harness.start();
    harness.demo.clock().setRunningTime(100.0f);
    e.addMarker(48.0f, "first chorus");
    e.showController(4);  // the longest name
    e.drawFrame();  // lays out the viewport
    harness.leftAt(e.layout().transportBar.x + 0.066f + 0.01f, e.layout().transportBar.y + 0.02f);  // record
    ASSERT_TRUE(e.recordMode());
    harness.leftAt(0.45f, 0.3f);  // the segment from 80 s to 132 s
    ASSERT_EQ(e.selectedSegment(), 1);
    e.saveSync();  // a notice
    harness.move(200.0f / 240.0f, 0.23f);  // over the key at 200 s
    ASSERT_EQ(e.hoveredKey(), 3);
    e.keepTextPlaces(true);

    target.bind();
    glViewport(0, 0, w, h);
    glClearColor(0.0f, 0.0f, 0.5f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    e.drawFrame();
    e.drawFrame();  // the segment bar follows the first frame's layout
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const std::vector<std::uint8_t> pixels = test::readPixelsRgba(0, 0, w, h);
    target.unbind();

    std::vector<TextPlace> places = e.textPlaces();
    // The editor's own texts down in the timeline (the cursor's time) lie
    // under its translucent background, which dims them.
    const std::size_t editorTexts = places.size();
    places.insert(places.end(), e.timeline().labelPlaces.begin(), e.timeline().labelPlaces.end());
    ASSERT_GE(places.size(), 15u);
    std::vector<Box> boxes;
    for (const TextPlace& p : places) {
        ASSERT_NE(p.font, nullptr) << p.text;
        const float left = std::round(p.x * static_cast<float>(w));
        const float base = std::round(p.y * static_cast<float>(h));
        boxes.push_back(Box{left, base - static_cast<float>(p.font->lineHeight() - p.font->ascent()),
                            left + static_cast<float>(p.font->textWidth(p.text.c_str())),
                            base + static_cast<float>(p.font->ascent()), p.text});
    }
    auto has = [&](const std::string& text) {
        return std::any_of(places.begin(), places.end(), [&](const TextPlace& p) { return p.text == text; });
    };
    for (const char* shown : {"WORKSPACE", "LAYERS", "CONTROLLERS", "runtime", ">>>RECORD MODE<<<",
                              "saved data/demosynch.dat", "time: 200.000s", "length: 52.000s", "first chorus", "1m"})
        EXPECT_TRUE(has(shown)) << shown;

    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const Box& b = boxes[i];
        const TextPlace& p = places[i];
        SCOPED_TRACE(b.what);
        EXPECT_GE(b.left, 0.0f);
        EXPECT_GE(b.bottom, 0.0f);
        EXPECT_LE(b.right, fw);
        EXPECT_LE(b.top, fh);
        // Its ink, in its colour, begins and ends where its box does.
        const int r = static_cast<int>(p.r * 255.0f + 0.5f), g = static_cast<int>(p.g * 255.0f + 0.5f),
                  bl = static_cast<int>(p.b * 255.0f + 0.5f);
        int inkLeft = w, inkRight = -1;
        for (int y = std::max(0, static_cast<int>(b.bottom)); y < std::min(h, static_cast<int>(b.top) + 1); ++y)
            for (int x = std::max(0, static_cast<int>(b.left) - 2); x < std::min(w, static_cast<int>(b.right) + 2); ++x) {
                const std::uint8_t* px = &pixels[(static_cast<std::size_t>(y) * w + x) * 4];
                const bool dimmed = i < editorTexts && p.y < e.timeline().bands.top();
                const bool ink = dimmed ? px[0] > 100 && px[1] > 100 && px[2] > 100
                                        : std::abs(px[0] - r) <= 3 && std::abs(px[1] - g) <= 3 && std::abs(px[2] - bl) <= 3;
                if (ink) {
                    inkLeft = std::min(inkLeft, x);
                    inkRight = std::max(inkRight, x);
                }
            }
        ASSERT_GE(inkRight, 0) << "no ink of the text";
        // Glyphs stand a little inside their advance: more in a larger font.
        const float bearing = std::max(3.0f, static_cast<float>(p.font->ascent()) / 6.0f);
        EXPECT_NEAR(static_cast<float>(inkLeft), b.left, bearing) << "starts at the box";
        EXPECT_NEAR(static_cast<float>(inkRight + 1), b.right, bearing + 1.0f) << "ends at the box: not cut";
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_FALSE(overlap(b, boxes[j])) << "over \"" << boxes[j].what << "\"";
    }

    // The button bars and the panels' titles' backgrounds lie under no text but their own.
    const EditorLayout& l = e.layout();
    std::vector<Box> widgets;
    auto unit = [&](float x0, float y0, float x1, float y1, const std::string& what) {
        widgets.push_back(Box{x0 * fw, y0 * fh, x1 * fw, y1 * fh, what});
    };
    const float tb = 0.066f + layout::kButtonWidth + layout::kButtonBorder;
    unit(l.transportBar.x - layout::kButtonBorder, l.transportBar.y - layout::kButtonBorder, l.transportBar.x + tb,
         l.transportBar.y + layout::kButtonHeight + layout::kButtonBorderTop, "transport buttons");
    const float sx = e.segmentButtons().x;
    unit(sx - layout::kButtonBorder, l.segmentBarY + layout::kSegmentRows[0] - layout::kButtonBorder,
         sx + segmentBarWidth(), l.segmentBarY + segmentBarHeight(), "segment buttons");
    for (const PanelLayout* p : {&l.workspace, &l.layers, &l.controllers})
        unit(p->x - layout::kPanelMargin, p->y - layout::kPanelBelow, p->x + p->width, p->y + l.panelAbove, p->title);
    for (const Box& wdg : widgets) {
        EXPECT_GE(wdg.left, -1.0f) << wdg.what;
        EXPECT_LE(wdg.right, fw + 1.0f) << wdg.what;
        EXPECT_LE(wdg.top, fh + 1.0f) << wdg.what;
        for (const Box& b : boxes) {
            EXPECT_TRUE(b.what == wdg.what || !overlap(b, wdg)) << "\"" << b.what << "\" over " << wdg.what;
        }
    }
    for (std::size_t i = 0; i < widgets.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_FALSE(overlap(widgets[i], widgets[j])) << widgets[i].what << " over " << widgets[j].what;
}

INSTANTIATE_TEST_SUITE_P(WindowWidths, EditorLayoutPicture, ::testing::Values(800, 1280, 3840),
                         [](const auto& paramInfo) { return std::to_string(paramInfo.param); });

}  // namespace
}  // namespace kelm
