/*
 * Sends small grey pictures and, in two of the three tests, a soundtrack through a
 * VideoEncodingThread into a memory sink, then checks what comes out. A test starts the thread,
 * fills the buffers it lends through handOver, and calls finish, which tells whether everything
 * was written. Where that works, the sink's bytes are saved to a file and decoded again.
 */
#include "video/video_encoding_thread.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/video/ffmpeg_cli.h"
#include "tests/video/memory_sink.h"
#include "tests/video/test_tracks.h"
#include "tests/support/work_dir.h"

namespace kelm {
namespace {

constexpr int kRate = test::kChordRate;

VideoSettings smallVideo() {
    VideoSettings s;
    s.fileName = "clip.mp4";
    s.width = 64;
    s.height = 48;
    s.fps = 25;
    s.format.preset = "ultrafast";
    return s;
}

// Writes a two-channel chord into the working folder and opens it at startMs, so a ScopedWorkDir
// must exist first. Null means that writing or opening failed.
std::unique_ptr<SoundtrackReader> chordFrom(std::uint32_t startMs) {
    if (!test::writeFloatWav("chord.wav", kRate, 2, 2 * kRate, [](int i, int) { return test::chord(i); })) return nullptr;
    auto reader = std::make_unique<SoundtrackReader>();
    std::string error;
    if (!reader->open("chord.wav", startMs, error)) return nullptr;
    return reader;
}

// Hands over `frames` pictures of rising grey; false when the encoder stopped taking them.
bool handOver(VideoEncodingThread& thread, const VideoSettings& s, int frames) {
    for (int f = 0; f < frames; ++f) {
        std::uint8_t* buffer = thread.frameBuffer();
        if (!buffer) return false;
        // Each picture is one flat grey, 10 brighter than the last, so a picture's place can be
        // read from any of its bytes. Twenty pictures run from 20 to 210 and fit a byte.
        std::memset(buffer, 20 + 10 * f, static_cast<std::size_t>(s.width) * s.height * 3);
        thread.submitFrame();
    }
    return true;
}

TEST(VideoEncodingThread, PicturesInOrderWithTheSoundtrackFromTheStartTime) {
    test::ScopedWorkDir dir;
    const VideoSettings s = smallVideo();
    auto track = chordFrom(510);
    ASSERT_TRUE(track);
    // Declared before the thread and so destroyed after it.
    test::MemorySink sink;
    VideoEncodingThread thread;
    std::string error;
    ASSERT_TRUE(thread.start(s, sink, std::move(track), error)) << error;
    ASSERT_TRUE(handOver(thread, s, 20));
    ASSERT_TRUE(thread.finish(error)) << error;
    EXPECT_EQ(thread.framesEncoded(), 20);
    sink.saveAs(s.fileName);

    const std::vector<std::uint8_t> pictures = test::decodePictures(s.fileName);
    const std::size_t frameBytes = static_cast<std::size_t>(s.width) * s.height * 3;
    ASSERT_EQ(pictures.size(), 20 * frameBytes);
    // Reads one byte halfway down each picture. Lossy coding may shift it by 2, while a lost or
    // swapped picture would shift it by at least 10.
    for (int f = 0; f < 20; ++f) EXPECT_NEAR(pictures[f * frameBytes + frameBytes / 2], 20 + 10 * f, 2) << f;
    // 20 pictures at 25 a second: 0.8 s of the track, from 0.51 s on.
    const std::vector<float> sound = test::decodeSound(s.fileName);
    // Samples are interleaved in pairs, hence the halving. 0.8 s at 44100 a second is 35280, and
    // the end may be padded by less than 1024.
    EXPECT_GE(sound.size() / 2, 35280u);
    EXPECT_LT(sound.size() / 2, 35280u + 1024u);
    EXPECT_GT(test::chordLevel(sound, kRate * 510 / 1000), 15.0);
    // From the track's start, or 10 ms off, is another sound.
    for (std::int64_t first : {0, kRate * 500 / 1000, kRate * 520 / 1000})
        EXPECT_LT(test::chordLevel(sound, first), 10.0) << first;
}

TEST(VideoEncodingThread, WithoutASoundtrackTheVideoIsSilent) {
    test::ScopedWorkDir dir;
    const VideoSettings s = smallVideo();
    test::MemorySink sink;
    VideoEncodingThread thread;
    std::string error;
    ASSERT_TRUE(thread.start(s, sink, nullptr, error)) << error;
    ASSERT_TRUE(handOver(thread, s, 5));
    ASSERT_TRUE(thread.finish(error)) << error;
    sink.saveAs(s.fileName);
    EXPECT_EQ(test::streamCount(s.fileName, "v"), 1);
    EXPECT_EQ(test::streamCount(s.fileName, "a"), 0);
}

TEST(VideoEncodingThread, AFullDiskStopsTakingPicturesAndSaysWhy) {
    test::ScopedWorkDir dir;
    const VideoSettings s = smallVideo();
    test::MemorySink sink(4000);
    VideoEncodingThread thread;
    std::string error;
    ASSERT_TRUE(thread.start(s, sink, chordFrom(0), error)) << error;
    // The sound alone fills 4000 bytes within a second or two.
    EXPECT_FALSE(handOver(thread, s, 500));
    EXPECT_TRUE(thread.failed());
    EXPECT_FALSE(thread.finish(error));
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
}

}  // namespace
}  // namespace kelm
