/*
 * Encodes small clips into a MemorySink, saves the bytes to disk and has them probed or decoded
 * again, so that the checks rest on what a player would get. Pictures are flat greys, coloured
 * quadrants or noise, and the sound is a computed chord or tone whose value is known at each
 * sample. A clip goes through open, then writeFrame and writeAudio in turn, then finish, and the
 * sink is saved only after that. The last tests cover settings that open refuses and a sink that
 * runs out of room.
 */
#include "app/video/video_encoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/app/video/ffmpeg_cli.h"
#include "tests/app/video/memory_sink.h"
#include "tests/app/video/test_tracks.h"
#include "tests/support/work_dir.h"

namespace kelm {
namespace {

constexpr int kRate = test::kChordRate;

// An audioRate of 0 asks for a clip without sound, as the colour test does. Quality is left at its
// default.
VideoSettings smallVideo(const std::string& name, int fps = 24, int audioRate = kRate) {
    VideoSettings s;
    s.fileName = name;
    s.width = 64;
    s.height = 48;
    s.fps = fps;
    s.audioRate = audioRate;
    // Fast enough for a test; the pictures stay exact enough to compare.
    s.preset = "ultrafast";
    return s;
}

std::vector<std::uint8_t> solid(const VideoSettings& s, std::uint8_t level) {
    // Three equal bytes for each pixel give a grey, so the order of the colour channels does not
    // matter here.
    return std::vector<std::uint8_t>(static_cast<std::size_t>(s.width) * s.height * 3, level);
}

// Encodes `frames` pictures of level 30 + 40 * index with the chord as sound,
// handed over picture by picture as a render does.
bool encodeClip(VideoEncoder& encoder, const VideoSettings& s, int frames) {
    std::vector<float> sound;
    std::int64_t soundDone = 0;
    for (int f = 0; f < frames; ++f) {
        // The levels run from 30 to 230 and start again after six pictures, which keeps them
        // within a byte.
        if (!encoder.writeFrame(solid(s, static_cast<std::uint8_t>(30 + 40 * (f % 6))).data())) return false;
        if (s.audioRate <= 0) continue;
        // The share is taken from a running total, so rounding never adds up: at 44100 Hz and 24
        // pictures a second the totals are 1837, 3675 and so on, giving shares of 1837 and 1838.
        // The widening comes before the multiplication to keep long clips from overflowing an int.
        const std::int64_t until = static_cast<std::int64_t>(f + 1) * s.audioRate / s.fps;
        sound.clear();
        // Counting from the start of the clip, not of the share, keeps the chord unbroken from one
        // picture to the next.
        for (std::int64_t i = soundDone; i < until; ++i) {
            sound.push_back(test::chord(i));
            sound.push_back(test::chord(i));
        }
        // The count is in stereo frames, half the number of floats in the buffer.
        if (!encoder.writeAudio(sound.data(), static_cast<int>(until - soundDone))) return false;
        soundDone = until;
    }
    return encoder.finish();
}

TEST(VideoEncoder, EachContainerHoldsOneH264AndOneAacStreamWithEveryFrame) {
    test::ScopedWorkDir dir;
    for (const char* name : {"clip.mp4", "clip.mkv", "clip.mov"}) {
        SCOPED_TRACE(name);
        const VideoSettings s = smallVideo(name);
        test::MemorySink sink;
        VideoEncoder encoder;
        std::string error;
        ASSERT_TRUE(encoder.open(s, sink, error)) << error;
        ASSERT_TRUE(encodeClip(encoder, s, 12)) << encoder.error();
        EXPECT_EQ(encoder.framesWritten(), 12);
        sink.saveAs(name);

        EXPECT_EQ(test::streamCount(name, "v"), 1);
        EXPECT_EQ(test::streamCount(name, "a"), 1);
        // The expected text follows the order in which ffprobe prints the fields, not the order in
        // which they are asked for.
        EXPECT_EQ(test::probeStream(name, "v:0", "codec_name,pix_fmt,width,height,r_frame_rate"),
                  "codec_name=h264\nwidth=64\nheight=48\npix_fmt=yuv420p\nr_frame_rate=24/1\n");
        // Counting makes ffprobe decode the stream, so this does not rest on a number stored in
        // the container.
        EXPECT_EQ(test::commandOutput("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                      "stream=nb_read_frames -of csv=p=0 " + std::string(name)),
                  "12\n");
        EXPECT_EQ(test::probeStream(name, "a:0", "codec_name,sample_rate,channels"),
                  "codec_name=aac\nsample_rate=44100\nchannels=2\n");
    }
}

TEST(VideoEncoder, PicturesComeBackInOrderTheRightWayUpInTheirColours) {
    test::ScopedWorkDir dir;
    const VideoSettings s = smallVideo("colours.mp4", 24, 0);
    // Quadrants: red top left, green top right, blue bottom left, white bottom right.
    std::vector<std::uint8_t> quadrants(static_cast<std::size_t>(s.width) * s.height * 3, 0);
    const std::uint8_t colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            // Bit 0 says right half and bit 1 says lower half: x = 40, y = 10 gives 1, the green
            // quadrant.
            const int q = (y >= s.height / 2 ? 2 : 0) + (x >= s.width / 2 ? 1 : 0);
            for (int c = 0; c < 3; ++c) quadrants[(static_cast<std::size_t>(y) * s.width + x) * 3 + c] = colours[q][c];
        }
    test::MemorySink sink;
    VideoEncoder encoder;
    std::string error;
    ASSERT_TRUE(encoder.open(s, sink, error)) << error;
    const std::uint8_t levels[] = {16, 128, 235};
    for (std::uint8_t level : levels) ASSERT_TRUE(encoder.writeFrame(solid(s, level).data()));
    ASSERT_TRUE(encoder.writeFrame(quadrants.data()));
    ASSERT_TRUE(encoder.finish()) << encoder.error();
    sink.saveAs(s.fileName);

    const std::vector<std::uint8_t> pictures = test::decodePictures(s.fileName);
    const std::size_t frameBytes = static_cast<std::size_t>(s.width) * s.height * 3;
    // Three greys and the quadrants: an encoder that dropped or repeated a picture would fail
    // here, before the loops index into the data.
    ASSERT_EQ(pictures.size(), 4 * frameBytes);
    for (int f = 0; f < 3; ++f) {
        double sum = 0;
        for (std::size_t i = 0; i < frameBytes; ++i) sum += pictures[f * frameBytes + i];
        // Lossy coding and the conversion from RGB to YUV and back shift the values slightly, so
        // the mean is compared within a margin.
        EXPECT_NEAR(sum / static_cast<double>(frameBytes), levels[f], 2.0) << "frame " << f;
    }
    // Quadrant centres, away from the edges that chroma subsampling blurs.
    const std::uint8_t* last = pictures.data() + 3 * frameBytes;
    const int xs[2] = {s.width / 4, 3 * s.width / 4};
    const int ys[2] = {s.height / 4, 3 * s.height / 4};
    for (int q = 0; q < 4; ++q) {
        // The quotient picks the row and the remainder the column: quadrant 2 is sampled at x =
        // 16, y = 36, which is byte offset (36 * 64 + 16) * 3 = 6960.
        const std::uint8_t* p = last + (static_cast<std::size_t>(ys[q / 2]) * s.width + xs[q % 2]) * 3;
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c], colours[q][c], 6) << "quadrant " << q << " channel " << c;
    }
}

TEST(VideoEncoder, SoundStartsWithTheFirstPictureAndLastsAsLongAsThePictures) {
    test::ScopedWorkDir dir;
    // 30 pictures at 24 a second: 1.25 s, 55125 sound frames handed over in
    // shares of 1837 and 1838.
    const VideoSettings s = smallVideo("sound.mp4");
    test::MemorySink sink;
    VideoEncoder encoder;
    std::string error;
    ASSERT_TRUE(encoder.open(s, sink, error)) << error;
    ASSERT_TRUE(encodeClip(encoder, s, 30)) << encoder.error();
    sink.saveAs(s.fileName);

    const std::vector<float> decoded = test::decodeSound(s.fileName);
    // Readers may keep the padding of the last AAC frame (1024 samples).
    EXPECT_GE(decoded.size() / 2, 55125u);
    // 55125 samples need 54 AAC frames of 1024, or 55296 samples, so even a reader that keeps all
    // the padding stays below this limit.
    EXPECT_LT(decoded.size() / 2, 55125u + 1024u);
    // Well above the coding noise at the right place; a shift of even a few
    // samples (or the encoder's 1024 priming samples) drowns the tones.
    EXPECT_GT(test::chordLevel(decoded, 0), 15.0);
    // Compares the decoded sound with the chord moved by each lag. These must score clearly lower
    // than the right place does, otherwise the check above would prove nothing about timing.
    for (int lag : {-1024, -8, 8, 1024}) EXPECT_LT(test::chordLevel(decoded, lag), 10.0) << "lag " << lag;
}

TEST(VideoEncoder, ARateThatAacCannotTakeIsResampledKeepingPitchAndLength) {
    test::ScopedWorkDir dir;
    // 30000 Hz is no AAC rate: the sound goes out at 48000 Hz.
    const VideoSettings s = smallVideo("resampled.mp4", 25, 30000);
    test::MemorySink sink;
    VideoEncoder encoder;
    std::string error;
    ASSERT_TRUE(encoder.open(s, sink, error)) << error;
    // 30000 / 25 = 1200 stereo frames, exactly one picture's share.
    std::vector<float> tone(2 * 1200);
    for (int f = 0; f < 25; ++f) {
        ASSERT_TRUE(encoder.writeFrame(solid(s, 100).data()));
        for (int i = 0; i < 1200; ++i)
            tone[2 * i] = tone[2 * i + 1] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 1000 * (f * 1200 + i) / 30000.0));
        // The sine's argument counts on across pictures, so the tone has no jumps that would add
        // zero crossings.
        ASSERT_TRUE(encoder.writeAudio(tone.data(), 1200));
    }
    ASSERT_TRUE(encoder.finish()) << encoder.error();
    sink.saveAs(s.fileName);
    EXPECT_EQ(test::probeStream(s.fileName, "a:0", "sample_rate"), "sample_rate=48000\n");
    const std::vector<float> sound = test::decodeSound(s.fileName);
    // 25 pictures last one second, hence 48000 frames, with a little slack for loss in resampling
    // and for AAC padding. Sound passed on without resampling would have about 30000 frames and
    // fail here.
    EXPECT_GE(sound.size() / 2, 48000u - 64u);
    EXPECT_LT(sound.size() / 2, 48000u + 1024u);
    // A 1000 Hz tone rises through zero 1000 times a second.
    int rises = 0;
    // Looks at the left channel of neighbouring frames and stops after one second, so padding at
    // the end is not counted.
    for (std::size_t i = 1; i < 48000 && i < sound.size() / 2; ++i) rises += sound[2 * i - 2] < 0 && sound[2 * i] >= 0;
    EXPECT_NEAR(rises, 1000, 3);
}

TEST(VideoEncoder, SettingsItCannotWriteAreRefusedWithAReason) {
    struct Case {
        const char* name;
        int width;
        int quality;
        const char* preset;
        const char* reason;
    } cases[] = {
        {"odd.mp4", 65, 18, "medium", "even width and height"},
        {"clip.webm", 64, 18, "medium", "cannot hold H.264 video with AAC sound"},
        {"clip.xyz", 64, 18, "medium", "no video container is known for \".xyz\""},
        {"clip", 64, 18, "medium", "end it in .mp4 or .mkv"},
        {"clip.mp4", 64, 52, "medium", "quality runs from 0"},
        {"clip.mp4", 64, 18, "warp-speed", "preset \"warp-speed\""},
    };
    // Each case spoils one setting of an otherwise valid clip, so the reason found belongs to that
    // setting.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VideoSettings s = smallVideo(c.name);
        s.width = c.width;
        s.quality = c.quality;
        s.preset = c.preset;
        test::MemorySink sink;
        VideoEncoder encoder;
        std::string error;
        EXPECT_FALSE(encoder.open(s, sink, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // After a refused open the encoder must turn pictures down too.
        EXPECT_FALSE(encoder.writeFrame(solid(smallVideo(c.name), 0).data()));
    }
}

TEST(VideoEncoder, AFullDiskFailsTheFileWithTheSystemsReason) {
    // No room at all, room for the header only, room for part of the pictures.
    for (std::size_t room : {std::size_t(0), std::size_t(3000), std::size_t(20000)}) {
        SCOPED_TRACE(room);
        const VideoSettings s = smallVideo("full.mp4");
        // Depending on the room, the failure may show in open, while pictures are written or only
        // in finish, so the steps below run just as long as ok holds.
        test::MemorySink sink(room);
        VideoEncoder encoder;
        std::string error;
        std::vector<std::uint8_t> noise(static_cast<std::size_t>(s.width) * s.height * 3);
        // The fixed start value gives the same noise on each run.
        std::uint32_t state = 12345;
        bool ok = encoder.open(s, sink, error);
        for (int f = 0; ok && f < 60; ++f) {
            // Noise does not compress, so the pictures fill the room quickly.
            for (std::uint8_t& b : noise) {
                state = state * 1664525u + 1013904223u;
                // The top byte is used because the low bits of such a generator repeat after a
                // short period.
                b = static_cast<std::uint8_t>(state >> 24);
            }
            ok = encoder.writeFrame(noise.data());
        }
        if (ok) ok = encoder.finish();
        EXPECT_FALSE(ok);
        // A failure in open fills error itself; later ones are kept by the encoder.
        if (error.empty()) error = encoder.error();
        EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
        // Asking again must not turn a failed file into a finished one.
        EXPECT_FALSE(encoder.finish());
    }
}

}  // namespace
}  // namespace kelm
