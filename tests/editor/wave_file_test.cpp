/*
 * Checks the reading of WAVE files on two levels: parseWaveLayout on byte strings in memory, and
 * EditorTimeline::loadWave on files in a scratch directory. waveFile builds the bytes from a
 * WaveSpec, so a test sets just the fields it is about. The loading tests create their
 * ScopedWorkDir before they write a file and load it by the same relative path.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "editor/editor_timeline.h"
#include "editor/wave_file.h"
#include "tests/editor/wave_bytes.h"
#include "tests/support/work_dir.h"

namespace kelm {
namespace {

using test::chunk;
using test::WaveSpec;
using test::waveFile;

// The checks here are non-fatal, so after an unexpected refusal the test goes on with whatever the
// layout then holds. A refusal must also come with a message.
WaveLayout parse(const std::string& bytes, bool expectOk = true) {
    WaveLayout layout;
    std::string problem;
    const bool ok =
        parseWaveLayout(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), layout, problem);
    EXPECT_EQ(ok, expectOk) << problem;
    if (!ok) {
        EXPECT_FALSE(problem.empty());
    }
    return layout;
}

TEST(WaveLayout, CanonicalHeaderGivesTheFixedOffsets) {
    WaveSpec s;
    s.frames = 10;
    const std::string bytes = waveFile(s);
    // 12 bytes of RIFF header, 24 of fmt chunk and 8 of data chunk header make 44; ten frames of 4
    // bytes add 40. The offsets below rest on this.
    ASSERT_EQ(bytes.size(), 44u + 40u);
    const WaveLayout l = parse(bytes);
    EXPECT_EQ(l.dataOffset, 44u);
    EXPECT_EQ(l.dataBytes, 40u);
    EXPECT_EQ(l.sampleRate, 44100u);
    EXPECT_EQ(l.blockAlign, 4);
    EXPECT_TRUE(isStereo16(l));
}

TEST(WaveLayout, ChunksBeforeTheDataAreSkipped) {
    WaveSpec s;
    s.frames = 3;
    s.rate = 48000;
    // An odd-sized LIST chunk carries a pad byte; a fact chunk follows.
    s.chunksBeforeData = chunk("LIST", "INFOISFT\x05\0\0\0Lavf") + chunk("fact", std::string(4, '\0'));
    s.chunksBeforeFormat = chunk("JUNK", std::string(28, '\0'));
    const std::string bytes = waveFile(s);
    const WaveLayout l = parse(bytes);
    EXPECT_EQ(l.sampleRate, 48000u);
    EXPECT_EQ(l.dataBytes, 12u);
    // The data comes last, so its start is counted back from the end, 3 frames x 4 bytes = 12,
    // whatever the chunks before it take up.
    EXPECT_EQ(l.dataOffset, bytes.size() - 12);
    EXPECT_TRUE(isStereo16(l));
}

TEST(WaveLayout, DataLargerThanTheFileIsCutToWhatIsThere) {
    WaveSpec s;
    s.frames = 8;
    // The header still declares 8 x 4 = 32 bytes. The cut goes to the 10 bytes present, not down
    // to a whole frame, which would be 8.
    s.writtenDataBytes = 10;
    const WaveLayout l = parse(waveFile(s));
    EXPECT_EQ(l.declaredDataBytes, 32u);
    EXPECT_EQ(l.dataBytes, 10u);
}

TEST(WaveLayout, DamagedFilesAreRefused) {
    WaveSpec s;
    s.frames = 4;
    const std::string good = waveFile(s);
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string notRiff = good;
    notRiff[0] = 'X';
    std::string noWave = good;
    noWave[8] = 'X';
    std::string dataFirst = "RIFF    WAVE" + chunk("data", "abcd") + good.substr(12);
    // The cuts follow the 44-byte header: 12 bytes end after WAVE, 36 after the fmt chunk, and 30
    // leave 10 of that chunk's 16 body bytes. The last case declares 0x7fffffff bytes with two
    // following.
    const Case cases[] = {
        {"empty", ""},
        {"not RIFF", notRiff},
        {"not WAVE", noWave},
        {"header only", good.substr(0, 12)},
        {"fmt cut short", good.substr(0, 30)},
        {"no data chunk", good.substr(0, 36)},
        {"data before fmt", dataFirst},
        {"chunk size past the end", "RIFF    WAVE" + std::string("LIST\xff\xff\xff\x7f", 8) + "xx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        parse(c.bytes, false);
    }
}

TEST(WaveLayout, OnlySixteenBitStereoPcmIsShown) {
    struct Case {
        std::uint16_t format, channels, bits;
        bool shown;
    };
    const Case cases[] = {{1, 2, 16, true}, {1, 1, 16, false}, {1, 2, 8, false}, {1, 2, 24, false},
                          {3, 2, 16, false}, {1, 6, 16, false}};
    for (const Case& c : cases) {
        WaveSpec s;
        s.format = c.format;
        s.channels = c.channels;
        s.bits = c.bits;
        s.frames = 2;
        // parse expects success for each row: an unsupported format is still a readable layout,
        // and isStereo16 is what turns it down.
        EXPECT_EQ(isStereo16(parse(waveFile(s))), c.shown) << c.format << " " << c.channels << " " << c.bits;
    }
}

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
    EXPECT_EQ(t.timeToX(5.0f), 0.5f);
    ASSERT_EQ(t.samples.size(), 882000u);
    EXPECT_EQ(t.samples[2 * 1234 + 1], test::rightSample(1234));
    EXPECT_EQ(t.samples[2 * 1234], -test::rightSample(1234));
}

TEST(LoadWave, ListChunkBeforeDataKeepsTheRateAndSamples) {
    test::ScopedWorkDir dir;
    WaveSpec s;
    s.frames = 100;
    s.rate = 22050;
    // This chunk takes 8 + 26 bytes and moves the samples from offset 44 to 78, so reading at a
    // fixed offset would give wrong values.
    s.chunksBeforeData = chunk("LIST", std::string(26, 'i'));
    dir.write("a.wav", waveFile(s));
    EditorTimeline t(false);
    ASSERT_TRUE(t.loadWave("a.wav"));
    EXPECT_EQ(t.sampleRate, 22050u);
    EXPECT_EQ(t.frameCount, 100u);
    EXPECT_EQ(t.samples[2 * 99 + 1], test::rightSample(99));
}

TEST(LoadWave, OddAndShortDataSizes) {
    struct Case {
        std::int64_t declared, written;
        std::uint32_t frames;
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
        // With 400 declared and 18 written, the 18 count: 19 / 4 = 4 frames and 19 / 2 = 9 values.
        // With 41 bytes, samples keeps a 21st value that belongs to no counted frame.
        s.writtenDataBytes = c.written;
        dir.write("a.wav", waveFile(s));
        EditorTimeline t(false);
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
    // One path is never written, one file is well formed but has a single channel, and one is no
    // WAVE file.
    for (const char* path : {"missing.wav", "mono.wav", "junk.wav"}) {
        SCOPED_TRACE(path);
        EditorTimeline t(false);
        EXPECT_FALSE(t.loadWave(path));
        EXPECT_EQ(t.frameCount, 0u);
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
