/*
 * Builds WAVE files in memory, some of them cut or altered, and checks what parseWaveLayout makes
 * of the bytes. WaveSpec describes a file, waveFile turns it into bytes, and the local parse
 * helper checks acceptance or refusal before handing back the layout. Reading a layout and
 * accepting its sample format are separate steps: isStereo16 judges a layout that has already
 * parsed.
 */
#include "audio/wave_file.h"

#include <gtest/gtest.h>

#include "tests/support/wave_bytes.h"
#include "tests/support/work_dir.h"

namespace kelm {
namespace {

using test::chunk;
using test::WaveSpec;
using test::waveFile;

// The checks here don't stop the test, so the layout comes back even after a refusal; a refusal
// must also leave a message in problem.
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
    // 44 is 12 bytes of RIFF header, 24 of fmt chunk and 8 of data chunk header; 40 is 10 frames
    // of 4 bytes.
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
    // Pushes fmt away from offset 12, so a parser with fixed offsets fails here.
    s.chunksBeforeFormat = chunk("JUNK", std::string(28, '\0'));
    const std::string bytes = waveFile(s);
    const WaveLayout l = parse(bytes);
    EXPECT_EQ(l.sampleRate, 48000u);
    EXPECT_EQ(l.dataBytes, 12u);
    // The data chunk comes last, so its 3 frames of 4 bytes are the file's final 12 bytes.
    EXPECT_EQ(l.dataOffset, bytes.size() - 12);
    EXPECT_TRUE(isStereo16(l));
}

TEST(WaveLayout, DataLargerThanTheFileIsCutToWhatIsThere) {
    WaveSpec s;
    s.frames = 8;
    // The header still declares 8 * 4 = 32 bytes. The 10 present are not a multiple of 4, so
    // dataBytes is not rounded to whole frames.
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
    // Four spaces stand in the RIFF size field to keep the prefix at 12 bytes; good.substr(12)
    // then supplies the fmt chunk, too late.
    std::string dataFirst = "RIFF    WAVE" + chunk("data", "abcd") + good.substr(12);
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
    // Each refused row differs from the first in one field only, and still has to parse without a
    // problem.
    const Case cases[] = {{1, 2, 16, true}, {1, 1, 16, false}, {1, 2, 8, false}, {1, 2, 24, false},
                          {3, 2, 16, false}, {1, 6, 16, false}};
    for (const Case& c : cases) {
        WaveSpec s;
        s.format = c.format;
        s.channels = c.channels;
        s.bits = c.bits;
        s.frames = 2;
        EXPECT_EQ(isStereo16(parse(waveFile(s))), c.shown) << c.format << " " << c.channels << " " << c.bits;
    }
}

}  // namespace
}  // namespace kelm
