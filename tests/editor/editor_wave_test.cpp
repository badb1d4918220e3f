// The editor's waveform as it loads the soundtrack: the WAVE layout's
// numbers become the timeline's rate, frames and samples.
#include <gtest/gtest.h>

#include <cmath>

#include "editor/editor_timeline.h"
#include "tests/support/wave_bytes.h"
#include "tests/support/work_dir.h"

namespace kelm {
namespace {

using test::chunk;
using test::WaveSpec;
using test::waveFile;

// The size fields written by waveFile have to come back as a stereo timeline whose view and
// selection both span the whole track after loading.
TEST(LoadWave, TenSecondsAtCdRate) {
    test::ScopedWorkDir dir;
    WaveSpec s;
    s.frames = 10 * 44100;
    dir.write("editor/soundtrack.wav", waveFile(s));
    EditorTimeline t(false);
    ASSERT_TRUE(t.loadWave("editor/soundtrack.wav"));
    EXPECT_EQ(t.frameCount, 441000u);
    EXPECT_EQ(t.sampleRate, 44100u);
    EXPECT_EQ(t.selectionEnd, 10.0f);
    EXPECT_EQ(t.selectionStart, 0.0f);
    EXPECT_FALSE(t.selectionVisible);
    EXPECT_EQ(t.viewStart, 0u);
    EXPECT_EQ(t.viewEnd, 441000u);
    // The view covers frames 0 to 441000, and 5 s is frame 220500, so x is exactly half.
    EXPECT_EQ(t.timeToX(5.0f), 0.5f);
    // Two interleaved values per frame: 441000 * 2.
    ASSERT_EQ(t.samples.size(), 882000u);
    // Odd indices hold the right channel. The left one carries the negated value, so swapped
    // channels would fail here.
    EXPECT_EQ(t.samples[2 * 1234 + 1], test::rightSample(1234));
    EXPECT_EQ(t.samples[2 * 1234], -test::rightSample(1234));
}

TEST(LoadWave, ListChunkBeforeDataKeepsTheRateAndSamples) {
    test::ScopedWorkDir dir;
    WaveSpec s;
    s.frames = 100;
    s.rate = 22050;
    // An even 26 bytes, so no padding byte follows; the loader has to step over this chunk to
    // reach the samples.
    s.chunksBeforeData = chunk("LIST", std::string(26, 'i'));
    dir.write("a.wav", waveFile(s));
    EditorTimeline t(false);
    ASSERT_TRUE(t.loadWave("a.wav"));
    EXPECT_EQ(t.sampleRate, 22050u);
    EXPECT_EQ(t.frameCount, 100u);
    // The last frame, since a start that is off by a few bytes shifts every value up to the end.
    EXPECT_EQ(t.samples[2 * 99 + 1], test::rightSample(99));
}

TEST(LoadWave, OddAndShortDataSizes) {
    struct Case {
        // What the data chunk's header claims, and how many bytes really follow it. With 400
        // claimed and 18 present, the bytes present decide: 19 / 4 = 4 frames and 19 / 2 = 9
        // values.
        std::int64_t declared, written;
        std::uint32_t frames;
        // Not always twice the frames: 41 bytes give 10 frames but 21 values, the last one
        // belonging to no whole frame.
        std::size_t values;
    };
    // (size + 1) / 4 frames, (size + 1) / 2 values; a missing byte reads as 0.
    const Case cases[] = {{40, 40, 10, 20}, {39, 39, 10, 20}, {41, 41, 10, 21}, {400, 18, 4, 9}, {0, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declared);
        test::ScopedWorkDir dir;
        WaveSpec s;
        s.frames = 100;
        s.declaredDataBytes = c.declared;
        s.writtenDataBytes = c.written;
        dir.write("a.wav", waveFile(s));
        EditorTimeline t(false);
        // Even an empty data chunk counts as loaded, unlike the files in the next test.
        EXPECT_TRUE(t.loadWave("a.wav"));
        EXPECT_EQ(t.frameCount, c.frames);
        EXPECT_EQ(t.samples.size(), c.values);
        EXPECT_EQ(t.viewEnd, c.frames);
    }
}

TEST(LoadWave, UnusableSoundtrackGivesAnEmptyWaveformWithARate) {
    test::ScopedWorkDir dir;
    WaveSpec mono;
    mono.channels = 1;
    mono.frames = 1000;
    dir.write("mono.wav", waveFile(mono));
    dir.write("junk.wav", "not a wave file at all");
    for (const char* path : {"missing.wav", "mono.wav", "junk.wav"}) {
        SCOPED_TRACE(path);
        EditorTimeline t(false);
        EXPECT_FALSE(t.loadWave(path));
        EXPECT_EQ(t.frameCount, 0u);
        // A rate of zero would leave frames / rate without a finite time.
        EXPECT_GT(t.sampleRate, 0u);
        EXPECT_TRUE(t.samples.empty());
        // Mappings stay finite, and a rebuild reads no sample.
        EXPECT_TRUE(std::isfinite(t.timeToX(3.0f)));
        EXPECT_TRUE(std::isfinite(t.xToTime(0.5f)));
        t.rebuild();
        EXPECT_TRUE(t.waveX.empty());
        t.showAll();
        EXPECT_TRUE(std::isfinite(t.timeToX(1.0f)));
    }
}

}  // namespace
}  // namespace kelm
