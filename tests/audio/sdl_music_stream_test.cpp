// MusicStream on real SDL audio drivers: "dummy" paces like a sound card,
// "disk" writes every frame the device plays to a file, and an unknown driver
// stands for a machine without sound.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "audio/music_stream.h"
#include "tests/audio/audio_test_tracks.h"
#include "tests/support/work_dir.h"

namespace kelm {
namespace {

using Clock = std::chrono::steady_clock;

// Plays MusicStream through real SDL audio drivers, chosen by environment variable, and in real
// time, so the limits leave room for slow sleeps. The fixture saves and restores the driver
// setting and shuts SDL audio down between drivers, because SDL picks its driver when the audio
// subsystem starts. The dummy driver is used to compare the position with a steady clock; the disk
// driver's output is read back and matched frame by frame with the ramp track.
void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

class SdlMusicStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Copied into a string because the pointer from `getenv` may become invalid once `setenv`
        // changes the variable.
        if (const char* driver = std::getenv("SDL_AUDIODRIVER")) savedDriver_ = driver;
        ASSERT_TRUE(test::writeRampWav("data/ramp.wav", 44100));
    }
    void TearDown() override {
        quitAudio();
        if (savedDriver_.empty()) {
            unsetenv("SDL_AUDIODRIVER");
        } else {
            setenv("SDL_AUDIODRIVER", savedDriver_.c_str(), 1);
        }
        unsetenv("SDL_DISKAUDIOFILE");
    }
    // SDL counts subsystem initialisations, so one quit undoes just one of them. The loop goes on
    // until audio is really down.
    static void quitAudio() {
        while (SDL_WasInit(SDL_INIT_AUDIO) != 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    static void useDriver(const char* name) {
        // Must come before the next initialisation; while audio is still up, a changed variable
        // has no effect.
        quitAudio();
        setenv("SDL_AUDIODRIVER", name, 1);
    }

    test::ScopedWorkDir dir_;
    std::string savedDriver_;
};

TEST_F(SdlMusicStreamTest, WithoutASoundDeviceOpenFailsAndNothingBreaks) {
    useDriver("nonexistent");
    MusicStream stream;
    EXPECT_FALSE(stream.initSound());
    EXPECT_FALSE(stream.open("data/ramp.wav"));
    EXPECT_FALSE(stream.isOpen());
    stream.setTimeMs(500);
    stream.play();
    stream.pause(true);
    stream.pause(false);
    stream.stop();
    stream.close();
    EXPECT_EQ(stream.timeSeconds(), 0.0f);
}

TEST_F(SdlMusicStreamTest, OpenWithoutInitFails) {
    // Clears any audio subsystem still running in this process, so that `open` is seen to fail
    // rather than start audio by itself.
    quitAudio();
    MusicStream stream;
    EXPECT_FALSE(stream.open("data/ramp.wav"));
    EXPECT_FALSE(stream.isOpen());
}

TEST_F(SdlMusicStreamTest, DummyDevicePlaysInRealTimePausesAndResumes) {
    useDriver("dummy");
    // Long enough that a loaded machine's slow sleeps never reach its end.
    ASSERT_TRUE(test::writeRampWav("data/long.wav", 10 * 44100));
    MusicStream stream;
    ASSERT_TRUE(stream.initSound());
    ASSERT_TRUE(stream.open("data/long.wav"));
    stream.setTimeMs(100);
    EXPECT_FLOAT_EQ(stream.timeSeconds(), 0.1f);

    const auto start = Clock::now();
    stream.play();
    float previous = stream.timeSeconds();
    EXPECT_GE(previous, 0.1f);
    for (int i = 0; i < 60; ++i) {
        sleepMs(5);
        const float now = stream.timeSeconds();
        ASSERT_GE(now, previous);
        previous = now;
    }
    // The clock started before `play` and is read after the last position, so `wall` is an upper
    // bound on the playing time.
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    // Never ahead of the time that has passed; moving, even on a loaded machine.
    EXPECT_LE(previous - 0.1f, wall * 1.03 + 0.005);
    EXPECT_GT(previous - 0.1f, 0.05);

    stream.pause(true);
    const float atPause = stream.timeSeconds();
    sleepMs(100);
    EXPECT_EQ(stream.timeSeconds(), atPause);
    stream.play();
    sleepMs(150);
    EXPECT_GT(stream.timeSeconds(), atPause);
    // The sleep asks for 150 ms; the other 350 ms allow for a late wake-up, while a jump of half a
    // second would still fail.
    EXPECT_LT(stream.timeSeconds(), atPause + 0.5f);
    stream.stop();
    stream.close();
}

TEST_F(SdlMusicStreamTest, DiskDeviceReceivesTheTrackOnceAcrossAPause) {
    useDriver("disk");
    const std::string out = (dir_.path() / "device.raw").string();
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    {
        MusicStream stream;
        ASSERT_TRUE(stream.initSound());
        ASSERT_TRUE(stream.open("data/ramp.wav"));
        stream.play();
        sleepMs(200);
        stream.pause(true);
        sleepMs(100);
        stream.play();
        stream.play();  // a second play while playing must not start another copy
        // Caps the wait at 10 s, so a stalled position fails the check below instead of hanging
        // the test.
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (stream.timeSeconds() < 1.0f && Clock::now() < deadline) sleepMs(10);
        EXPECT_FLOAT_EQ(stream.timeSeconds(), 1.0f);
        sleepMs(60);  // let the last buffer reach the file
        stream.stop();
        stream.close();
    }
    quitAudio();

    std::ifstream file(out, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // One device frame is 8 bytes: two channels of 4-byte floats. A remainder would mean a torn
    // frame or another format.
    ASSERT_EQ(bytes.size() % 8, 0u);
    std::vector<float> samples(bytes.size() / 4);
    std::memcpy(samples.data(), bytes.data(), bytes.size());

    std::int64_t expected = 0;
    std::size_t silentRuns = 0;
    // Starts true so that silence before the first track frame is not counted as a run.
    bool inSilence = true;
    for (std::size_t i = 0; i < samples.size(); i += 2) {
        if (samples[i] == 0.0f) {
            if (!inSilence) ++silentRuns;
            inSilence = true;
            continue;
        }
        inSilence = false;
        ASSERT_EQ(test::rampFrame(samples[i]), expected) << "device frame " << i / 2;
        // The right sample is derived from the same frame number, so swapped or shifted channels
        // fail here.
        ASSERT_EQ(samples[i + 1], test::rampRight(expected));
        ++expected;
    }
    EXPECT_EQ(expected, 44100);  // every frame of the track, each once
    EXPECT_GE(silentRuns, 1u);   // the pause, and the end
}

}  // namespace
}  // namespace kelm
