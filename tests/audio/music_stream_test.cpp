// MusicStream against a simulated sound card: the reported position is checked
// against the frame actually at the speaker, and the delivered samples show
// which part of the track was handed out and in what order.
#include "audio/music_stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "tests/audio/simulated_audio_device.h"
#include "tests/support/case_name.h"
#include "tests/support/work_dir.h"

namespace kelm {
namespace {

using test::deliveredFrames;
using test::SimulatedAudioDevice;

// Runs MusicStream on a simulated device and compares it with two records: device.heard, the frame
// at the speaker at this moment, and device.delivered, the samples handed out so far. The track is
// a ramp, so deliveredFrames can turn samples back into frame numbers and show a gap, a repeat or
// a wrong start. Tests move time on with run or runSeconds; a seek or a new offset has to show in
// timeSeconds before time moves again. The usual order is open, play, run, and the last tests
// cover closed streams and failed opens.
constexpr int kRate = 44100;
// 220.5 frames, less than half of the smallest simulated buffer (512), so a position that moved
// only at callbacks would not pass.
constexpr double kToleranceFrames = 0.005 * kRate;  // 5 ms

std::int64_t heardFrameOf(const MusicStream& stream, int rate = kRate) {
    // Near 10 s a float resolves about 1e-6 s, or 0.04 frames, so rounding gives back the whole
    // frame.
    return std::llround(static_cast<double>(stream.timeSeconds()) * rate);
}

// Every frame handed out continues the one before it: no frame twice, none skipped.
void expectContiguous(const std::vector<std::int64_t>& frames, std::int64_t first) {
    // Fatal, as front() on an empty vector is undefined. It ends only this helper; the calling
    // test goes on.
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.front(), first);
    for (std::size_t i = 1; i < frames.size(); ++i)
        ASSERT_EQ(frames[i], frames[i - 1] + 1) << "at delivered frame " << i;
}

class MusicStreamTest : public ::testing::Test {
protected:
    // The work directory is a member, so it exists before SetUp writes the file. The ten seconds
    // matter: seeks reach up to 4 s and the clamping test expects the end at 10 s.
    void SetUp() override { ASSERT_TRUE(test::writeRampWav("data/ramp.wav", 10 * kRate)); }
    test::ScopedWorkDir dir_;
};

struct DeviceCase {
    int bufferFrames;
    int refillBelow;   // the device asks for more before it runs dry
    int serverFrames;  // a sound server holds this many more before the speaker
};

// MusicStreamTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class PositionTracking : public MusicStreamTest, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(PositionTracking, ReportedPositionFollowsTheFrameBeingHeard) {
    SimulatedAudioDevice device(GetParam().bufferFrames, GetParam().refillBelow, GetParam().serverFrames);
    MusicStream stream(device);
    ASSERT_TRUE(stream.initSound());
    ASSERT_TRUE(stream.open("data/ramp.wav"));
    stream.play();

    std::int64_t previous = -1;
    std::int64_t checked = 0;
    double worst = 0.0;
    device.run(3 * kRate, [&] {
        const std::int64_t reported = heardFrameOf(stream);
        // A fatal failure here leaves only the lambda, and the run goes on.
        ASSERT_GE(reported, previous) << "went back at " << device.seconds() << " s";
        previous = reported;
        // heard is negative while no frame of the track is at the speaker, as before the first
        // buffer has got through the server.
        if (device.heard >= 0) {
            worst = std::max(worst, std::abs(static_cast<double>(reported - device.heard)));
            ++checked;
        }
    });
    // Out of 132300 frames run, more than 88200 must have been compared; otherwise worst could
    // stay 0 because nothing was checked.
    EXPECT_GT(checked, 2 * kRate);
    EXPECT_LE(worst, kToleranceFrames);
    // Between callbacks the position grows with the counter, not in buffer steps.
    const std::int64_t before = heardFrameOf(stream);
    device.run(GetParam().bufferFrames / 4);
    EXPECT_GT(heardFrameOf(stream), before);
    expectContiguous(deliveredFrames(device.delivered), 0);
}

// The server amounts are 46.4, 20 and 34 ms. Two of them are no multiple of the buffer, so the
// delay cannot be made up of whole callbacks.
INSTANTIATE_TEST_SUITE_P(Devices, PositionTracking,
                         ::testing::Values(DeviceCase{1024, 0, 0}, DeviceCase{512, 0, 0}, DeviceCase{2048, 0, 0},
                                           DeviceCase{1024, 150, 0}, DeviceCase{1024, 0, 2048},
                                           DeviceCase{512, 0, 882}, DeviceCase{1024, 150, 1500}),
                         [](const auto& i) {
                             const DeviceCase& c = i.param;
                             return test::caseName("Buffer", c.bufferFrames, "RefillBelow", c.refillBelow, "Server",
                                                   c.serverFrames);
                         });

// Hardware latency that no interface reports is told by hand: the offset
// moves the reported position back by that much (forward when negative).
struct OffsetCase {
    const char* name;
    bool reportServer;
    std::int32_t offsetMs;
    // Positive when the position runs ahead of the speaker. It is the server's 40 ms if
    // unreported, else 0, minus offsetMs: ToldTwice gives 0 - 40 = -40, ToldNegative 0 + 20 = 20.
    double expectedErrorMs;  // reported minus heard
};

class LatencyOffset : public MusicStreamTest, public ::testing::WithParamInterface<OffsetCase> {};

TEST_P(LatencyOffset, CorrectsWhatTheDeviceDoesNotReport) {
    const OffsetCase c = GetParam();
    constexpr int kServerFrames = 1764;  // 40 ms
    SimulatedAudioDevice device(1024, 0, kServerFrames);
    device.reportServer = c.reportServer;
    MusicStream stream(device);
    // Set before open, so opening a track must not reset it.
    stream.setLatencyOffsetMs(c.offsetMs);
    ASSERT_TRUE(stream.open("data/ramp.wav"));
    stream.play();
    double sum = 0.0;
    std::int64_t n = 0;
    device.run(2 * kRate, [&] {
        // While the reported position is pinned at the start, it says nothing.
        if (device.heard < 0 || heardFrameOf(stream) == 0) return;
        // Signed and averaged: jitter around the true error cancels out and the direction of the
        // error is kept, which a worst case would lose.
        sum += static_cast<double>(heardFrameOf(stream) - device.heard);
        ++n;
    });
    ASSERT_GT(n, kRate);
    // Turns mean frames into milliseconds: 1764 * 1000 / 44100 = 40.
    EXPECT_NEAR(sum / static_cast<double>(n) * 1000.0 / kRate, c.expectedErrorMs, 3.0);
}

INSTANTIATE_TEST_SUITE_P(Cases, LatencyOffset,
                         ::testing::Values(OffsetCase{"Reported", true, 0, 0.0},
                                           OffsetCase{"UnreportedIsHeardLate", false, 0, 40.0},
                                           OffsetCase{"UnreportedTold", false, 40, 0.0},
                                           OffsetCase{"ToldTwice", true, 40, -40.0},
                                           OffsetCase{"ToldNegative", true, -20, 20.0}),
                         [](const ::testing::TestParamInfo<OffsetCase>& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(MusicStreamTest, AnOffsetSetWhilePlayingMovesThePositionAtOnce) {
    SimulatedAudioDevice device(1024, 0, 2048);
    MusicStream stream(device);
    ASSERT_TRUE(stream.open("data/ramp.wav"));
    stream.play();
    device.runSeconds(1.0);
    const float before = stream.timeSeconds();
    stream.setLatencyOffsetMs(-20);
    // The device is not run between the two readings, so the whole difference comes from the
    // offset.
    EXPECT_NEAR(stream.timeSeconds(), before + 0.020f, 0.001f);
    device.runSeconds(0.5);
    // The 20 ms (882 frames) stay as a lasting lead over the speaker instead of being worked off.
    EXPECT_NEAR(static_cast<double>(heardFrameOf(stream) - device.heard), 0.020 * kRate, kToleranceFrames);
}

// A track decoded ahead is the one open plays; another path is decoded anew.
struct PrefetchCase {
    const char* name;
    const char* prefetched;
    const char* opened;
    bool opens;
    // Tells the files apart: ramp.wav has 44100 Hz, other.wav 22050. It is 0 and unused where open
    // fails.
    int rate;  // of the track that plays
};

class Prefetch : public MusicStreamTest, public ::testing::WithParamInterface<PrefetchCase> {};

TEST_P(Prefetch, OpenPlaysTheTrackOfItsOwnPath) {
    const PrefetchCase c = GetParam();
    ASSERT_TRUE(test::writeRampWav("data/other.wav", kRate, 22050));
    SimulatedAudioDevice device;
    MusicStream stream(device);
    // The outcome of decoding ahead is not looked at here; a missing file shows only when open
    // returns false.
    stream.prefetch(c.prefetched);
    EXPECT_EQ(stream.open(c.opened), c.opens);
    EXPECT_EQ(stream.isOpen(), c.opens);
    if (!c.opens) return;
    EXPECT_EQ(device.rate, c.rate);
    stream.play();
    device.runSeconds(0.3);
    expectContiguous(deliveredFrames(device.delivered), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Prefetch,
    ::testing::Values(PrefetchCase{"SamePath", "data/ramp.wav", "data/ramp.wav", true, kRate},
                      PrefetchCase{"OtherPath", "data/other.wav", "data/ramp.wav", true, kRate},
                      PrefetchCase{"PrefetchedMissing", "data/missing.wav", "data/missing.wav", false, 0},
                      PrefetchCase{"OpenedMissing", "data/ramp.wav", "data/missing.wav", false, 0},
                      PrefetchCase{"NothingPrefetched", "", "data/other.wav", true, 22050}),
    [](const ::testing::TestParamInfo<PrefetchCase>& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(MusicStreamTest, APrefetchIsUsedOnce) {
    ASSERT_TRUE(test::writeRampWav("data/other.wav", kRate, 22050));
    SimulatedAudioDevice device;
    MusicStream stream(device);
    stream.prefetch("data/other.wav");
    ASSERT_TRUE(stream.open("data/other.wav"));
    // The file changes afterwards: a second open reads it anew.
    ASSERT_TRUE(test::writeRampWav("data/other.wav", kRate, 32000));
    ASSERT_TRUE(stream.open("data/other.wav"));
    // 22050 here would mean that the track decoded ahead was kept after its first use.
    EXPECT_EQ(device.rate, 32000);
}

TEST_F(MusicStreamTest, OpensStoppedAtZeroWithThePausedDevice) {
    SimulatedAudioDevice device;
    MusicStream stream(device);
    ASSERT_TRUE(stream.open("data/ramp.wav"));
    EXPECT_TRUE(stream.isOpen());
    EXPECT_EQ(device.rate, kRate);
    EXPECT_TRUE(device.paused);
    // Time passes but the device is paused, so no callback may come and the position must stay 0.
    device.runSeconds(0.2);
    EXPECT_EQ(stream.timeSeconds(), 0.0f);
    EXPECT_EQ(device.callbacks, 0);
}

TEST_F(MusicStreamTest, StandsStillWhilePaused) {
    SimulatedAudioDevice device;
    MusicStream stream(device);
    ASSERT_TRUE(stream.open("data/ramp.wav"));
    stream.play();
    device.runSeconds(0.5);
    stream.pause(true);
    const float atPause = stream.timeSeconds();
    // A 1024-frame buffer lasts 23.2 ms, so the bound allows about one buffer of error.
    EXPECT_NEAR(atPause, 0.5f, 0.03f);
    const int callbacks = device.callbacks;
    device.run(kRate, [&] { ASSERT_EQ(stream.timeSeconds(), atPause); });
    EXPECT_EQ(device.callbacks, callbacks);
    EXPECT_TRUE(device.paused);
}

// `play` and `pause (false)` both resume; neither restarts nor doubles the track.
class Resume : public MusicStreamTest, public ::testing::WithParamInterface<bool> {};

TEST_P(Resume, ContinuesFromThePausedPosition) {
    const bool viaPlay = GetParam();
    SimulatedAudioDevice device;
    MusicStream stream(device);
    ASSERT_TRUE(stream.open("data/ramp.wav"));
    stream.play();
    device.runSeconds(0.7);
    stream.pause(true);
    const float atPause = stream.timeSeconds();
    // Time spent paused: a position worked out from the running counter alone would jump by 0.3 s
    // on resuming.
    device.runSeconds(0.3);

    if (viaPlay) {
        stream.play();
    } else {
        stream.pause(false);
    }
    EXPECT_FALSE(device.paused);
    EXPECT_EQ(stream.timeSeconds(), atPause);  // no jump at the moment of resuming
    float previous = atPause;
    device.run(kRate / 2, [&] {
        ASSERT_GE(stream.timeSeconds(), previous);
        previous = stream.timeSeconds();
    });
    // Half a second later it is half a second further (within one device buffer).
    EXPECT_NEAR(stream.timeSeconds(), atPause + 0.5f, 1024.0f / kRate + 0.005f);
    // Played twice over in the same run: still one continuous track from frame 0.
    expectContiguous(deliveredFrames(device.delivered), 0);
    EXPECT_NEAR(static_cast<double>(device.heard), stream.timeSeconds() * kRate, kToleranceFrames);
}

INSTANTIATE_TEST_SUITE_P(ByPlayOrUnpause, Resume, ::testing::Bool(),
                         [](const auto& i) { return std::string(i.param ? "ViaPlay" : "ViaUnpause"); });

TEST_F(MusicStreamTest, PlayWhilePlayingStartsNoSecondCopy) {
    SimulatedAudioDevice device;
    MusicStream stream(device);
    ASSERT_TRUE(stream.open("data/ramp.wav"));
    stream.play();
    device.runSeconds(0.4);
    const float before = stream.timeSeconds();
    stream.play();
    stream.pause(false);
    EXPECT_GE(stream.timeSeconds(), before);
    device.runSeconds(0.4);
    // A restart at the second play would read about 0.4 here.
    EXPECT_NEAR(stream.timeSeconds(), 0.8f, 0.03f);
    expectContiguous(deliveredFrames(device.delivered), 0);
}

struct SeekCase {
    const char* name;
    double playBefore;  // seconds played before the seek; < 0: never started
    bool pausedAtSeek;
    std::int32_t seekMs;
};

class Seek : public MusicStreamTest, public ::testing::WithParamInterface<SeekCase> {};

TEST_P(Seek, MovesThePositionAtOnceAndPlaysFromThere) {
    const SeekCase c = GetParam();
    SimulatedAudioDevice device;
    MusicStream stream(device);
    ASSERT_TRUE(stream.open("data/ramp.wav"));
    if (c.playBefore >= 0.0) {
        stream.play();
        device.runSeconds(c.playBefore);
    }
    if (c.pausedAtSeek) stream.pause(true);
    const std::size_t deliveredBefore = device.delivered.size();

    stream.setTimeMs(c.seekMs);
    // The frame the seek must land on: 250 ms gives 250 * 44100 / 1000 = 11025. The product is
    // widened to 64 bits first.
    const std::int64_t target = static_cast<std::int64_t>(c.seekMs) * kRate / 1000;
    // Read before play is called or time passes, so the position must follow the seek itself and
    // not the next callback.
    EXPECT_FLOAT_EQ(stream.timeSeconds(), static_cast<float>(c.seekMs) / 1000.0f);

    if (c.playBefore < 0.0 || c.pausedAtSeek) stream.play();
    device.runSeconds(0.5);
    // Keeps only what was handed out after the seek. Its first frame must be the target, so
    // nothing of the old place may still be waiting to go out.
    std::vector<float> after(device.delivered.begin() + static_cast<std::ptrdiff_t>(deliveredBefore),
                             device.delivered.end());
    expectContiguous(deliveredFrames(after), target);
    EXPECT_NEAR(stream.timeSeconds(), static_cast<float>(c.seekMs) / 1000.0f + 0.5f, 1024.0f / kRate + 0.005f);
    EXPECT_NEAR(static_cast<double>(heardFrameOf(stream)), static_cast<double>(device.heard), kToleranceFrames);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Seek,
    ::testing::Values(SeekCase{"BeforePlay", -1.0, false, 1500}, SeekCase{"ForwardWhilePlaying", 0.6, false, 4000},
                      SeekCase{"BackWhilePlaying", 2.0, false, 250}, SeekCase{"WhilePaused", 1.0, true, 3000},
                      SeekCase{"ToZeroWhilePlaying", 1.0, false, 0}),
    [](const ::testing::TestParamInfo<SeekCase>& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(MusicStreamTest, SeekIsClampedToTheTrack) {
    SimulatedAudioDevice device;
    MusicStream stream(device);
    ASSERT_TRUE(stream.open("data/ramp.wav"));
    stream.setTimeMs(-500);
    EXPECT_EQ(stream.timeSeconds(), 0.0f);
    // Six times the length of the track: the position lands on its end, 10 s.
    stream.setTimeMs(60000);
    EXPECT_FLOAT_EQ(stream.timeSeconds(), 10.0f);
}

TEST_F(MusicStreamTest, EndOfTrackHoldsTheLastPositionAndPlaysSilence) {
    ASSERT_TRUE(test::writeRampWav("data/short.wav", kRate / 4));
    SimulatedAudioDevice device;
    MusicStream stream(device);
    ASSERT_TRUE(stream.open("data/short.wav"));
    EXPECT_FALSE(stream.atEnd());
    stream.play();
    // 0.2 s into a track of 11025 frames, or 0.25 s; the next run goes to 1 s, well past the end.
    device.runSeconds(0.2);
    EXPECT_FALSE(stream.atEnd());
    device.runSeconds(0.8);
    EXPECT_TRUE(stream.atEnd());
    EXPECT_FLOAT_EQ(stream.timeSeconds(), 0.25f);
    EXPECT_EQ(device.heard, -1);
    expectContiguous(deliveredFrames(device.delivered), 0);
    // Exactly the track and no more: the silence after it is not counted as frames.
    EXPECT_EQ(deliveredFrames(device.delivered).size(), static_cast<std::size_t>(kRate / 4));
}

TEST_F(MusicStreamTest, StopHaltsTheDeviceAndKeepsThePosition) {
    SimulatedAudioDevice device;
    MusicStream stream(device);
    ASSERT_TRUE(stream.open("data/ramp.wav"));
    stream.play();
    device.runSeconds(1.0);
    stream.stop();
    const float atStop = stream.timeSeconds();
    EXPECT_NEAR(atStop, 1.0f, 0.03f);
    EXPECT_TRUE(device.paused);
    device.runSeconds(0.5);
    EXPECT_EQ(stream.timeSeconds(), atStop);
    // After a stop, play starts again where the listener left off.
    const std::size_t deliveredBefore = device.delivered.size();
    stream.play();
    device.runSeconds(0.2);
    std::vector<float> after(device.delivered.begin() + static_cast<std::ptrdiff_t>(deliveredBefore),
                             device.delivered.end());
    // The device may have been handed frames that were not yet heard at the stop. Playing starts
    // from the reported position, so those frames go out again, unlike after a pause, where
    // delivery continues from the last one.
    expectContiguous(deliveredFrames(after), std::llround(static_cast<double>(atStop) * kRate));
}

TEST_F(MusicStreamTest, CloseReleasesTheDeviceAndKeepsTheOpenFlag) {
    SimulatedAudioDevice device;
    MusicStream stream(device);
    ASSERT_TRUE(stream.open("data/ramp.wav"));
    stream.play();
    device.runSeconds(0.3);
    stream.close();
    EXPECT_FALSE(device.isOpen);
    // The flag tells that the last open succeeded, not that the device is held; a failed open
    // clears it, close does not.
    EXPECT_TRUE(stream.isOpen());
    const int callbacks = device.callbacks;
    stream.play();
    // Even a seek is ignored once closed: the position below reads 0, not 2 s.
    stream.setTimeMs(2000);
    stream.pause(false);
    device.runSeconds(0.3);
    EXPECT_EQ(device.callbacks, callbacks);
    EXPECT_EQ(stream.timeSeconds(), 0.0f);
    stream.close();
}

TEST_F(MusicStreamTest, ReopeningReplacesTheTrack) {
    ASSERT_TRUE(test::writeRampWav("data/other.wav", kRate, 22050));
    SimulatedAudioDevice device;
    MusicStream stream(device);
    ASSERT_TRUE(stream.open("data/ramp.wav"));
    // Leaves a position that would show if open carried it over; 5 s is even beyond the new track,
    // which lasts 44100 / 22050 = 2 s.
    stream.setTimeMs(5000);
    ASSERT_TRUE(stream.open("data/other.wav"));
    EXPECT_EQ(device.rate, 22050);
    EXPECT_EQ(stream.timeSeconds(), 0.0f);
    stream.play();
    device.runSeconds(0.5);
    EXPECT_NEAR(stream.timeSeconds(), 0.5f, 1024.0f / 22050 + 0.005f);
    expectContiguous(deliveredFrames(device.delivered), 0);
}

// Without a stream every operation leaves the device alone.
void exerciseWithoutStream(MusicStream& stream, SimulatedAudioDevice& device) {
    stream.play();
    stream.pause(true);
    stream.pause(false);
    stream.setTimeMs(1234);
    stream.stop();
    stream.close();
    // Time runs only after the last call, so a device still going then shows up as callbacks. The
    // count is compared with 0, so the caller must not have played anything on this device before.
    device.runSeconds(0.1);
    EXPECT_EQ(device.callbacks, 0);
    EXPECT_FALSE(device.isOpen);
    EXPECT_EQ(stream.timeSeconds(), 0.0f);
}

TEST_F(MusicStreamTest, NeverOpenedDoesNothing) {
    SimulatedAudioDevice device;
    MusicStream stream(device);
    EXPECT_FALSE(stream.isOpen());
    exerciseWithoutStream(stream, device);
    EXPECT_FALSE(stream.isOpen());
}

struct FailedOpenCase {
    const char* name;
    const char* path;
    // false makes open fail on a good file, which parts a missing device from a bad track.
    bool deviceAvailable;
};

class FailedOpen : public MusicStreamTest, public ::testing::WithParamInterface<FailedOpenCase> {};

TEST_P(FailedOpen, ClearsTheFlagAndLeavesEveryOperationInert) {
    dir_.write("data/garbage.ogg", std::string(4096, '\x5a'));
    dir_.write("data/empty.wav", "");
    SimulatedAudioDevice device;
    device.deviceAvailable = GetParam().deviceAvailable;
    MusicStream stream(device);
    EXPECT_FALSE(stream.open(GetParam().path));
    EXPECT_FALSE(stream.isOpen());
    exerciseWithoutStream(stream, device);
    EXPECT_FALSE(stream.isOpen());
}

// An empty and a null path must fail in the same way as a missing file, with open returning false.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailedOpen,
    ::testing::Values(FailedOpenCase{"MissingFile", "data/missing.ogg", true},
                      FailedOpenCase{"NotAudio", "data/garbage.ogg", true},
                      FailedOpenCase{"EmptyFile", "data/empty.wav", true}, FailedOpenCase{"EmptyPath", "", true},
                      FailedOpenCase{"NullPath", nullptr, true}, FailedOpenCase{"NoDevice", "data/ramp.wav", false}),
    [](const ::testing::TestParamInfo<FailedOpenCase>& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(MusicStreamTest, FailedOpenAfterAGoodOneDropsTheOldStream) {
    SimulatedAudioDevice device;
    MusicStream stream(device);
    ASSERT_TRUE(stream.open("data/ramp.wav"));
    // The track is not played before this, since the checks below count callbacks from zero.
    EXPECT_FALSE(stream.open("data/missing.wav"));
    EXPECT_FALSE(stream.isOpen());
    exerciseWithoutStream(stream, device);
}

TEST_F(MusicStreamTest, InitSoundReportsTheDevice) {
    SimulatedAudioDevice device;
    MusicStream stream(device);
    EXPECT_TRUE(stream.initSound());
    // The second call must ask the device again and not repeat the first answer.
    device.initOk = false;
    EXPECT_FALSE(stream.initSound());
}

}  // namespace
}  // namespace kelm
