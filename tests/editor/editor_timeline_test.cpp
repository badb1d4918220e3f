/*
 * Tests how the editor's timeline turns times into places on the screen and back, finds keys under
 * the mouse, moves its view and builds the vertices of waveform and curve. A test that needs a
 * track loads a wave file through Loaded, may set viewStart and viewEnd in frames, and compares
 * the results with numbers worked out by hand. Places run from 0 to 1 across the view, so with the
 * 10 s track fully shown, t seconds lie at t / 10. The last test checks which marks the ruler has
 * room for.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "anim/controller.h"
#include "editor/editor_ruler.h"
#include "editor/editor_timeline.h"
#include "tests/support/wave_bytes.h"
#include "tests/support/work_dir.h"

namespace kelm {
namespace {

// A timeline over `seconds` of silence-free soundtrack at 44100 frames a second.
struct Loaded {
    // Right after loading, the view covers the whole track; tests that set no view count on that.
    explicit Loaded(std::uint32_t frames = 10 * 44100) {
        test::WaveSpec s;
        s.frames = frames;
        dir.write("t.wav", test::waveFile(s));
        EXPECT_TRUE(timeline.loadWave("t.wav"));
    }
    // Declared before the timeline, so the folder is made first and outlives it.
    test::ScopedWorkDir dir;
    EditorTimeline timeline{false};
};

// The place is (time * 44100 - viewStart) / (viewEnd - viewStart). For 1.5 s in the view 44100 to
// 88200 that is 22050 / 44100 = 0.5. A time after the view is not clamped: 3 s gives 2.
TEST(EditorTimeline, TimeToXInTheFullAndAZoomedView) {
    Loaded l;
    EditorTimeline& t = l.timeline;
    struct Case {
        std::uint32_t viewStart, viewEnd;
        float time, x;
    };
    const Case cases[] = {
        {0, 441000, 0.0f, 0.0f},      {0, 441000, 5.0f, 0.5f},        {0, 441000, 10.0f, 1.0f},
        {0, 441000, 2.5f, 0.25f},     {44100, 88200, 1.5f, 0.5f},    {44100, 88200, 2.0f, 1.0f},
        {44100, 88200, 3.0f, 2.0f},
    };
    for (const Case& c : cases) {
        t.viewStart = c.viewStart;
        t.viewEnd = c.viewEnd;
        EXPECT_FLOAT_EQ(t.timeToX(c.time), c.x) << c.viewStart << ".." << c.viewEnd << " at " << c.time;
    }
}

// The frame difference is unsigned 32-bit, so a time before the view wraps instead of going
// negative: 22050 - 44100 becomes 4294945246, about 97391 view widths to the right.
TEST(EditorTimeline, TimeBeforeTheViewLiesFarToTheRight) {
    Loaded l;
    EditorTimeline& t = l.timeline;
    t.viewStart = 44100;
    t.viewEnd = 88200;
    EXPECT_GT(t.timeToX(0.5f), 1000.0f);
    EXPECT_GT(t.timeToX(-1.0f), 1000.0f);
}

// timeToX drops the fraction of a frame, so the way there and back may lose up to one frame but no
// more, even in a view of 500 frames.
TEST(EditorTimeline, RoundTripWithinOneFrame) {
    Loaded l;
    EditorTimeline& t = l.timeline;
    const std::uint32_t views[][2] = {{0, 441000}, {100000, 100500}, {220500, 441000}};
    for (const auto& v : views) {
        t.viewStart = v[0];
        t.viewEnd = v[1];
        // Inside the view: a time at its very first frame may round to the frame
        // before, which the unsigned arithmetic puts far to the right.
        for (int i = 1; i < 20; ++i) {
            const float time = (static_cast<float>(v[0]) + static_cast<float>(v[1] - v[0]) * (static_cast<float>(i) / 20.0f)) / 44100.0f;
            EXPECT_NEAR(t.xToTime(t.timeToX(time)), time, 1.0f / 44100.0f) << v[0] << " " << i;
        }
    }
}

// A handle is hit within about 0.005 of its place in x and between 0.22 and 0.24 in y: 0.104 finds
// the key at 0.1, 0.106 does not. The result is the key's index, or -1 for no hit.
TEST(EditorTimeline, KeyAtFindsHandlesInTheKeyBandOnly) {
    Loaded l;
    EditorTimeline& t = l.timeline;
    Controller c("c");
    c.addKey(1.0f, 0.5f);  // x 0.1
    c.addKey(5.0f, 0.2f);  // x 0.5
    EXPECT_EQ(t.keyAt(0.1f, 0.23f), -1) << "no controller";
    t.controller = &c;
    struct Case {
        float x, y;
        int key;
    };
    const Case cases[] = {{0.1f, 0.23f, 0},    {0.104f, 0.22f, 0}, {0.096f, 0.24f, 0}, {0.106f, 0.23f, -1},
                          {0.1f, 0.219f, -1},  {0.1f, 0.241f, -1}, {0.5f, 0.23f, 1},   {0.3f, 0.23f, -1}};
    for (const Case& k : cases) EXPECT_EQ(t.keyAt(k.x, k.y), k.key) << k.x << " " << k.y;

    // Zoomed past the first key: it is never hit, wherever the mouse is.
    t.viewStart = 2 * 44100;
    // The key at 5 s now lies at (220500 - 88200) / 176400 = 0.75.
    t.viewEnd = 6 * 44100;
    for (float x = 0.0f; x <= 1.0f; x += 0.001f) EXPECT_NE(t.keyAt(x, 0.23f), 0) << x;
    EXPECT_EQ(t.keyAt(0.75f, 0.23f), 1);
}

// The reach in x is wider than keyAt's: 0.007 to either side of the key still finds it, 0.01 does
// not. The result is the key's time, with -1 for none.
TEST(EditorTimeline, CompareKeyTimeAtIgnoresHeight) {
    Loaded l;
    EditorTimeline& t = l.timeline;
    Controller c("compare");
    c.addKey(2.0f, 1.0f);  // x 0.2
    EXPECT_EQ(t.compareKeyTimeAt(0.2f), -1.0f);
    t.compareController = &c;
    EXPECT_EQ(t.compareKeyTimeAt(0.207f), 2.0f);
    EXPECT_EQ(t.compareKeyTimeAt(0.193f), 2.0f);
    EXPECT_EQ(t.compareKeyTimeAt(0.21f), -1.0f);
}

// The ends may come in either order, and an end past the track is cut to frame 441000. A selection
// of 0.04 s in 10 s is 0.004 wide, under the limit, and leaves the view alone. One wholly past the
// end still gets one frame, so the view's width, a divisor in timeToX, never becomes zero here.
// The selection is hidden in each case.
TEST(EditorTimeline, ZoomToSelection) {
    struct Case {
        const char* what;
        float start, end;
        std::uint32_t viewStart, viewEnd;
    };
    const Case cases[] = {
        {"left to right", 2.0f, 4.0f, 88200, 176400},
        {"right to left", 4.0f, 2.0f, 88200, 176400},
        {"past the end", 8.0f, 12.0f, 352800, 441000},
        {"narrower than 0.005 of the width", 2.0f, 2.04f, 0, 441000},
        {"wholly past the end keeps one frame", 11.0f, 12.0f, 440999, 441000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Loaded l;
        EditorTimeline& t = l.timeline;
        t.selectionVisible = true;
        t.selectionStart = c.start;
        t.selectionEnd = c.end;
        t.zoomToSelection();
        EXPECT_EQ(t.viewStart, c.viewStart);
        EXPECT_EQ(t.viewEnd, c.viewEnd);
        EXPECT_FALSE(t.selectionVisible);
    }
}

TEST(EditorTimeline, ShowAllAndToggleCompare) {
    Loaded l;
    EditorTimeline& t = l.timeline;
    t.viewStart = 10;
    t.viewEnd = 20;
    t.selectionVisible = true;
    t.showAll();
    EXPECT_EQ(t.viewStart, 0u);
    EXPECT_EQ(t.viewEnd, 441000u);
    EXPECT_FALSE(t.selectionVisible);

    Controller a("a"), b("b");
    t.toggleCompare(&a);
    EXPECT_EQ(t.compareController, &a);
    t.toggleCompare(&b);
    EXPECT_EQ(t.compareController, &b);
    t.toggleCompare(&b);
    EXPECT_EQ(t.compareController, nullptr);
}

// The expected steps are the view's width / 2000, rounded down and at least 1: 3999 frames give 1,
// 4000 give 2. The vertex count therefore peaks just below 4000.
TEST(EditorTimeline, WaveformDecimation) {
    struct Case {
        std::uint32_t viewStart, viewEnd, step, vertices;
    };
    const Case cases[] = {
        {0, 441000, 220, 2005},   // 441000 / 220 rounded up
        {1000, 4999, 1, 3999},    // fewer than 4000 frames: every frame
        {1000, 5000, 2, 2000},
        {0, 1, 1, 1},
    };
    Loaded l;
    EditorTimeline& t = l.timeline;
    for (const Case& c : cases) {
        t.viewStart = c.viewStart;
        t.viewEnd = c.viewEnd;
        EXPECT_EQ(t.waveformStep(), c.step);
        t.rebuild();
        ASSERT_EQ(t.waveX.size(), c.vertices) << c.viewStart << ".." << c.viewEnd;
        EXPECT_EQ(t.waveX[0], 0.0f);
        // Vertex j shows frame viewStart + j * step, its right channel.
        const std::size_t j = t.waveX.size() / 2;
        const std::uint32_t frame = c.viewStart + static_cast<std::uint32_t>(j) * c.step;
        const float s = test::rightSample(frame);
        // Samples of -32768 to 32767 become 0 to 65535 and are scaled into a strip 0.09 high; a
        // sample of 0 lands at 0.045.
        EXPECT_EQ(t.waveY[j], (s + 32768.0f) / 65536.0f * 0.09f);
        EXPECT_FLOAT_EQ(t.waveX[j], static_cast<float>(frame - c.viewStart) / static_cast<float>(c.viewEnd - c.viewStart));
    }
}

TEST(EditorTimeline, MostNegativeSampleIsDrawnAtTheTopOfItsStrip) {
    // Level 0 for -32768 puts the vertex at y 0.09 (and 0.18); 32767 near the bottom.
    Loaded l(40);
    EditorTimeline& t = l.timeline;
    // Forty frames give step 1, a vertex for each frame. The upper limit below is strict because
    // the largest sample reaches only 65535 / 65536 of 0.09.
    t.rebuild();
    for (std::size_t j = 0; j < t.waveY.size(); ++j) {
        EXPECT_GE(t.waveY[j], 0.0f);
        EXPECT_LT(t.waveY[j], 0.09f);
    }
    EXPECT_EQ(t.waveY[0], 0.0f) << "frame 0 holds -32768 on the right channel";
}

// Values 0 to 1 are drawn from y 0.25 to 0.4, and 1001 vertices cut the view into 1000 steps, so
// vertex 500 shows 5 s at 0.25 + 0.15 * 0.5. Whatever the sampling does, rebuild has to leave the
// controller evaluated at valueTime: 0.25 at 2.5 s, not the 1 of the last vertex.
TEST(EditorTimeline, CurveHas1001VerticesAndLeavesTheValueAtTheLayersTime) {
    Loaded l;
    EditorTimeline& t = l.timeline;
    Controller c("c");
    c.addKey(0.0f, 0.0f);
    c.addKey(10.0f, 1.0f);
    t.rebuild();
    EXPECT_TRUE(t.curveY.empty());
    t.controller = &c;
    t.valueTime = 2.5f;
    t.rebuild();
    ASSERT_EQ(t.curveY.size(), 1001u);
    EXPECT_FLOAT_EQ(t.curveY[0], 0.25f);
    EXPECT_NEAR(t.curveY[500], 0.25f + 0.15f * 0.5f, 1e-4f);
    EXPECT_NEAR(t.curveY[1000], 0.4f, 1e-5f);
    EXPECT_FLOAT_EQ(c.value(), 0.25f) << "sampling the curve does not move what the layers see";
    // drawOverlay evaluates at the frame loop's time, not at the play position.
    t.valueTime = 7.5f;
    t.currentTime = 1.0f;
    t.drawOverlay();
    EXPECT_FLOAT_EQ(c.value(), 0.75f);
}

// Only the low 32 bits are kept: -1.5 is cut to -1, which is 0xFFFFFFFF. NaN and infinity need
// fixed answers because a plain C++ cast of them to an integer is undefined.
TEST(EditorTimeline, TruncatedFrameWrapsLikeTheSixtyFourBitConversion) {
    EXPECT_EQ(truncatedFrame(220500.9f), 220500u);
    EXPECT_EQ(truncatedFrame(-1.5f), 0xFFFFFFFFu);
    EXPECT_EQ(truncatedFrame(4294967296.0f), 0u);
    EXPECT_EQ(truncatedFrame(NAN), 0u);
    EXPECT_EQ(truncatedFrame(INFINITY), 0xFFFFFFFFu);
}

// The factor multiplies the view's width, and the frame under x stays there. In the first case
// frame 132300 lies at 0.3 and the new width is 220500, so the view starts at 132300 - 66150 =
// 66150. A view that would leave the track is shifted back whole: 360000 to 480000 becomes 321000
// to 441000. The width stays between 2205 frames (50 ms) and the track's length.
TEST(EditorTimeline, ZoomAroundKeepsTheTimeAtXWhereTheTrackAllows) {
    struct Case {
        const char* what;
        std::uint32_t viewStart, viewEnd;
        float x;
        double factor;
        std::uint32_t expectStart, expectEnd;  // 0, 0: only the width is checked
        bool keepsTime;
    };
    const Case cases[] = {
        {"in, the whole track", 0, 441000, 0.3f, 0.5, 66150, 286650, true},
        {"in, at the left edge", 0, 441000, 0.0f, 0.5, 0, 220500, true},
        {"in, at the right edge", 0, 441000, 1.0f, 0.5, 220500, 441000, true},
        {"out of a zoomed view", 100000, 200000, 0.25f, 1.25, 0, 0, true},
        {"out, held at the start", 10000, 110000, 0.5f, 4.0, 0, 400000, false},
        {"out, held at the end", 400000, 440000, 0.5f, 3.0, 321000, 441000, false},
        {"out past the whole track", 100000, 200000, 0.5f, 100.0, 0, 441000, false},
        {"in past the narrowest view (50 ms)", 200000, 210000, 0.5f, 0.01, 203898, 206103, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Loaded l;
        EditorTimeline& t = l.timeline;
        t.viewStart = c.viewStart;
        t.viewEnd = c.viewEnd;
        const float before = t.xToTime(c.x);
        t.zoomAround(c.x, c.factor);
        if (c.expectEnd != 0 || c.expectStart != 0) {
            EXPECT_EQ(t.viewStart, c.expectStart);
            EXPECT_EQ(t.viewEnd, c.expectEnd);
        } else {
            EXPECT_NEAR(t.viewEnd - t.viewStart, (c.viewEnd - c.viewStart) * c.factor, 1.0);
        }
        if (c.keepsTime) {
            EXPECT_NEAR(t.xToTime(c.x), before, 1.0f / 44100) << "the time at x stays";
        }
    }
}

// The argument is a fraction of the view's width: 0.25 of 100000 frames is 25000. At either end of
// the track the view stops with its width kept.
TEST(EditorTimeline, PanMovesTheViewInsideTheTrack) {
    Loaded l;
    EditorTimeline& t = l.timeline;
    t.viewStart = 100000;
    t.viewEnd = 200000;
    t.pan(0.25);
    EXPECT_EQ(t.viewStart, 125000u);
    EXPECT_EQ(t.viewEnd, 225000u);
    t.pan(-5.0);
    EXPECT_EQ(t.viewStart, 0u);
    EXPECT_EQ(t.viewEnd, 100000u);
    t.pan(50.0);
    EXPECT_EQ(t.viewStart, 341000u);
    EXPECT_EQ(t.viewEnd, 441000u);
}

// The limits are inclusive. A label needs its width plus 10 px: 20 + 10 = 30 px a second, 30 + 10
// = 40 px a tenth (400 a second), 36 + 10 = 46 px a hundredth (4600 a second). Ticks 5 px apart
// need 50 a second for tenths and 500 for hundredths.
TEST(EditorRuler, FinerMarksAsTheZoomMakesRoom) {
    struct Case {
        double pixelsPerSecond;
        bool secondLabels, tenthTicks, tenthLabels, hundredthTicks, hundredthLabels;
    };
    // Labels 20, 30 and 36 px wide, 10 px apart at least; ticks 5 px apart.
    const Case cases[] = {
        {5.3, false, false, false, false, false},    // the whole four minutes at 1280 px
        {29.9, false, false, false, false, false},
        {30.0, true, false, false, false, false},
        {50.0, true, true, false, false, false},
        {400.0, true, true, true, false, false},
        {500.0, true, true, true, true, false},
        {4600.0, true, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixelsPerSecond);
        const FineRuler r = fineRulerAt(c.pixelsPerSecond, 20, 30, 36);
        EXPECT_EQ(r.secondLabels, c.secondLabels);
        EXPECT_EQ(r.tenthTicks, c.tenthTicks);
        EXPECT_EQ(r.tenthLabels, c.tenthLabels);
        EXPECT_EQ(r.hundredthTicks, c.hundredthTicks);
        EXPECT_EQ(r.hundredthLabels, c.hundredthLabels);
    }
}

}  // namespace
}  // namespace kelm
