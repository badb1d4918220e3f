/*
 * Checks that SoundtrackReader gives stereo float sound from a chosen start time, whatever the
 * track's channel count, and silence after its end. The tracks are written with samples computed
 * from frame and channel, so each value read can be traced to its place. open takes the path and
 * start time, and successive reads carry on from there.
 */
#include "video/soundtrack_reader.h"

#include <gtest/gtest.h>

#include "tests/video/test_tracks.h"
#include "tests/support/work_dir.h"

namespace kelm {
namespace {

constexpr int kRate = 8000;

// Channel c of frame i: distinct for every frame and channel.
float sampleAt(int i, int c) { return static_cast<float>(i) / 16384.0f + 0.25f * static_cast<float>(c) - 0.5f; }

TEST(SoundtrackReader, StereoFromTheStartTimeWithMonoDoubledAndExtraChannelsDropped) {
    test::ScopedWorkDir dir;
    for (int channels : {1, 2, 3}) {
        const std::string path = "track" + std::to_string(channels) + ".wav";
        // Writes kRate frames, so the track is one second long.
        ASSERT_TRUE(test::writeFloatWav(path, kRate, channels, kRate, sampleAt));
        for (std::uint32_t startMs : {0u, 250u, 999u}) {
            SCOPED_TRACE(path + " from " + std::to_string(startMs) + " ms");
            SoundtrackReader reader;
            std::string error;
            ASSERT_TRUE(reader.open(path, startMs, error)) << error;
            EXPECT_EQ(reader.rate(), kRate);
            // Reads in odd pieces across the track's end.
            std::vector<float> got(2 * 3000, 99.0f);
            // read counts frames while the buffer counts floats: 1000 frames fill 2000 floats,
            // which is where the next read starts.
            reader.read(got.data(), 1000);
            reader.read(got.data() + 2000, 2000);
            // Start times of 0, 250 and 999 ms are frames 0, 2000 and 7992. From the last only 8
            // frames remain, so the rest of that read has to be silence.
            const int first = static_cast<int>(startMs) * kRate / 1000;
            for (int i = 0; i < 3000; ++i) {
                const bool inTrack = first + i < kRate;
                const float left = inTrack ? sampleAt(first + i, 0) : 0.0f;
                // Mono gives its one channel on both sides. With three channels the third appears
                // nowhere.
                const float right = inTrack ? sampleAt(first + i, channels > 1 ? 1 : 0) : 0.0f;
                // Compared exactly: the samples are multiples of 1/16384 that a float holds
                // without rounding. The 99 put in beforehand shows any value the reader did not
                // write.
                ASSERT_EQ(got[2 * i], left) << "frame " << i;
                ASSERT_EQ(got[2 * i + 1], right) << "frame " << i;
            }
        }
    }
}

TEST(SoundtrackReader, AStartPastTheEndIsSilence) {
    test::ScopedWorkDir dir;
    // 800 frames are a tenth of a second, far short of the 5 s start. open still succeeds.
    ASSERT_TRUE(test::writeFloatWav("short.wav", kRate, 2, 800, sampleAt));
    SoundtrackReader reader;
    std::string error;
    ASSERT_TRUE(reader.open("short.wav", 5000, error)) << error;
    std::vector<float> got(200, 99.0f);
    reader.read(got.data(), 100);
    for (float v : got) ASSERT_EQ(v, 0.0f);
}

TEST(SoundtrackReader, NoTrackOrAnUnreadableOneIsRefusedWithTheReason) {
    test::ScopedWorkDir dir;
    dir.write("data/noise.ogg", "not a sound file at all");
    // A missing file and one that holds no sound give the same message, while an empty path is
    // told apart.
    struct Case {
        const char* path;
        const char* reason;
    } cases[] = {
        {"", "the settings name no soundtrack"},
        {"data/missing.ogg", "cannot read data/missing.ogg"},
        {"data/noise.ogg", "cannot read data/noise.ogg"},
    };
    for (const Case& c : cases) {
        SoundtrackReader reader;
        std::string error;
        EXPECT_FALSE(reader.open(c.path, 0, error)) << c.path;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace kelm
