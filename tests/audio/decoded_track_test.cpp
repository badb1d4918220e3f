// Decoding music files of every supported container into stereo floats.
#include "audio/decoded_track.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "tests/audio/audio_test_tracks.h"
#include "tests/support/work_dir.h"

namespace kelm {
namespace {

// Checks decodeTrack by round trip: a helper writes a track of known content into a scratch
// directory, decodeTrack reads it back, and length, rate and samples are held against what was
// written. Output is interleaved stereo, so frame i sits at samples[i * 2] and samples[i * 2 + 1]
// whatever the channel count of the file. One test runs a sine through a table of formats; the
// single tests mostly use a ramp whose value at each frame is known exactly. Refused input must
// give a reason.
struct FormatCase {
    const char* name;
    const char* file;
    int format;
    int rate;
    int channels;
    bool lossless;
};

class DecodeFormat : public ::testing::TestWithParam<FormatCase> {
protected:
    test::ScopedWorkDir dir_;
};

TEST_P(DecodeFormat, GivesStereoAtTheFileRate) {
    const FormatCase c = GetParam();
    // Codecs depend on how libsndfile was built, so a format it cannot write here is skipped
    // instead of counted as a failure.
    if (!test::formatSupported(c.format, c.rate, c.channels)) {
        GTEST_SKIP() << "libsndfile cannot write " << c.name;
    }
    const std::int64_t frames = c.rate;  // one second
    const std::vector<float> source = test::sine(frames, c.rate, c.channels);
    ASSERT_TRUE(test::writeTrack(c.file, c.format, c.rate, c.channels, source));

    DecodedTrack track;
    std::string error;
    ASSERT_TRUE(decodeTrack(c.file, track, error)) << error;
    EXPECT_EQ(track.rate, c.rate);
    ASSERT_EQ(track.samples.size(), static_cast<std::size_t>(track.frames) * 2);
    // Lossy coders may pad or trim the edges by a few milliseconds.
    EXPECT_NEAR(static_cast<double>(track.frames), static_cast<double>(frames), c.lossless ? 0.0 : 0.06 * c.rate);

    // Compare the middle of the track, clear of encoder delay at the edges.
    double worst = 0.0;
    double energy = 0.0;
    // At 44100 Hz this is frames 11025 to 13025. The minimum keeps the loop inside a track that
    // came out short; if it ends before the window, no energy is summed and the last check fails.
    const std::int64_t from = frames / 4, to = std::min(track.frames, frames / 4 + 2000);
    for (std::int64_t i = from; i < to; ++i) {
        const float left = source[static_cast<std::size_t>(i * c.channels)];
        // Mono is expected on both sides; of four channels the first two are expected and the
        // others dropped.
        const float right = c.channels > 1 ? source[static_cast<std::size_t>(i * c.channels + 1)] : left;
        if (c.lossless) {
            worst = std::max({worst, std::abs(double(track.samples[i * 2] - left)),
                              std::abs(double(track.samples[i * 2 + 1] - right))});
        }
        // Summed for lossy formats too, where it is the only look at the samples: it catches a
        // track of the right length that decoded to silence.
        energy += double(track.samples[i * 2]) * track.samples[i * 2];
    }
    if (c.lossless) {
        // One 16-bit step is 1/32768, about 3.1e-5, so the bound leaves room for rounding by some
        // three steps.
        EXPECT_LT(worst, 1e-4);
    }
    EXPECT_GT(energy / double(to - from), 0.05);  // a 0.5 sine has mean square 0.125
}

INSTANTIATE_TEST_SUITE_P(
    Formats, DecodeFormat,
    ::testing::Values(
        FormatCase{"WavFloat", "a.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 2, true},
        FormatCase{"WavPcm16Mono", "mono.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, true},
        FormatCase{"WavFourChannels", "quad.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, 4, true},
        FormatCase{"Flac", "a.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2, true},
        FormatCase{"OggVorbis", "a.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2, false},
        FormatCase{"Mp3", "a.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 2, false}),
    [](const ::testing::TestParamInfo<FormatCase>& paramInfo) { return std::string(paramInfo.param.name); });

TEST(DecodeTrack, KeepsEveryFrameInOrder) {
    test::ScopedWorkDir dir;
    // Longer than one read chunk, and not a multiple of it.
    ASSERT_TRUE(test::writeRampWav("ramp.wav", 100003));
    DecodedTrack track;
    std::string error;
    ASSERT_TRUE(decodeTrack("ramp.wav", track, error)) << error;
    ASSERT_EQ(track.frames, 100003);
    for (std::int64_t i = 0; i < track.frames; ++i) {
        // Compared exactly, not within a tolerance; a frame lost or repeated at a chunk border
        // fails at the first index it shifts.
        ASSERT_EQ(track.samples[i * 2], test::rampLeft(i)) << i;
        ASSERT_EQ(track.samples[i * 2 + 1], test::rampRight(i)) << i;
    }
}

TEST(DecodeTrack, RejectsDamagedFilesWithAReason) {
    test::ScopedWorkDir dir;
    ASSERT_TRUE(test::writeRampWav("good.wav", 4410));
    const std::string good = dir.read("good.wav");
    // A plain WAV header takes 44 bytes, so no sample data is left after the cut.
    dir.write("header-only.wav", good.substr(0, 44));
    dir.write("noise.ogg", std::string(3000, '\x13'));
    // The signature of an Ogg page followed by zeros: a check of the first four bytes alone would
    // let it through.
    dir.write("truncated-ogg.ogg", std::string("OggS") + std::string(200, '\0'));
    dir.write("empty.flac", "");

    for (const char* path : {"missing.wav", "header-only.wav", "noise.ogg", "truncated-ogg.ogg", "empty.flac"}) {
        DecodedTrack track;
        std::string error;
        EXPECT_FALSE(decodeTrack(path, track, error)) << path;
        EXPECT_FALSE(error.empty()) << path;
        EXPECT_EQ(track.frames, 0) << path;
        EXPECT_TRUE(track.samples.empty()) << path;
    }
}

TEST(DecodeTrack, OnlyARegularFileIsReadNeverALinkAFifoOrADevice) {
    test::ScopedWorkDir dir;
    ASSERT_TRUE(test::writeRampWav("real.wav", 441));
    // Nothing opens the FIFO for writing, so a plain blocking open for reading would wait until
    // the alarm kills the process.
    ASSERT_EQ(::mkfifo("music.ogg", 0644), 0);
    std::filesystem::create_symlink("/dev/zero", "zero.ogg");
    std::filesystem::create_symlink("real.wav", "link.wav");
    ::alarm(20);  // a blocked open ends the test binary
    struct Case {
        const char* path;
        const char* error;
    } cases[] = {
        {"music.ogg", "a FIFO (named pipe), not a regular file"},
        {"zero.ogg", "a symbolic link, not a regular file"},
        {"/dev/zero", "a device, not a regular file"},
        // Even to a real track: every data file is a file of its own.
        {"link.wav", "a symbolic link, not a regular file"},
    };
    for (const Case& c : cases) {
        DecodedTrack track;
        std::string error;
        EXPECT_FALSE(decodeTrack(c.path, track, error)) << c.path;
        // The whole text is compared: zero.ogg must be reported as a link and not as the device it
        // points to, so the path itself has to be examined before it is followed.
        EXPECT_EQ(error, c.error) << c.path;
    }
    ::alarm(0);
    DecodedTrack track;
    std::string error;
    EXPECT_TRUE(decodeTrack("real.wav", track, error)) << error;
    EXPECT_EQ(track.frames, 441);
}

TEST(DecodeTrack, CutShortFileGivesWhatIsThere) {
    test::ScopedWorkDir dir;
    ASSERT_TRUE(test::writeRampWav("good.wav", 4410));
    const std::string good = dir.read("good.wav");
    // Half the data chunk missing: the frames that are there, in order.
    dir.write("cut.wav", good.substr(0, good.size() - 4410 * 4));
    DecodedTrack track;
    std::string error;
    ASSERT_TRUE(decodeTrack("cut.wav", track, error)) << error;
    ASSERT_GT(track.frames, 0);
    // The file loses 4410 * 4 = 17640 bytes, half of the data at 8 bytes a frame, which leaves
    // about 2205 frames although the header was written for 4410; the bound allows one more.
    EXPECT_LE(track.frames, 4410 / 2 + 1);
    for (std::int64_t i = 0; i < track.frames; ++i) ASSERT_EQ(track.samples[i * 2], test::rampLeft(i));
}

TEST(DecodeTrack, RefusesTracksBeyondTheLengthLimit) {
    test::ScopedWorkDir dir;
    // A low rate keeps the file small while passing the limit in seconds.
    const int rate = 100;
    // The track is one second past the limit, at 100 mono frames of 2 bytes a second.
    ASSERT_TRUE(test::writeTrack("long.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, rate, 1,
                                 std::vector<float>(static_cast<std::size_t>(rate) * (kMaxTrackSeconds + 1), 0.25f)));
    DecodedTrack track;
    std::string error;
    EXPECT_FALSE(decodeTrack("long.wav", track, error));
    EXPECT_NE(error.find("longer"), std::string::npos) << error;
    EXPECT_TRUE(track.samples.empty());
}

}  // namespace
}  // namespace kelm
