/*
 * Tests the progress text, first the formatting alone and then what ProgressLine writes to a
 * stream. The elapsed seconds are passed in with each call, so the tests need no waiting and the
 * output is exact. A temporary file takes the place of both the log file and the terminal, and the
 * constructor's last argument chooses between the two styles.
 */
#include "video/progress_line.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace kelm {
namespace {

TEST(ProgressLine, TellsFramesRateAndTimeLeft) {
    struct Case {
        std::uint64_t done, total;
        double seconds;
        const char* text;
    } cases[] = {
        {0, 7201, 0.0, "render: 0/7201 frames"},
        {120, 7201, 5.0, "render: 120/7201 frames, 24.0 frames/s, 4:55 left"},
        {7201, 7201, 300.0, "render: 7201/7201 frames, 24.0 frames/s, 0:00 left"},
        // An hour and more to go.
        {10, 100000, 1.0, "render: 10/100000 frames, 10.0 frames/s, 2:46:39 left"},
    };
    // The time left is the remaining frames at the rate so far: 7081 frames at 24.0 a second are
    // 295 s, or 4:55. With no frame done there is no rate, so both are left out.
    for (const Case& c : cases) EXPECT_EQ(formatProgress("render", c.done, c.total, c.seconds), c.text);
    EXPECT_EQ(formatProgressEnd("render", 7201, 308.0), "render: 7201 frames in 5:08, 23.4 frames/s");
    EXPECT_EQ(formatProgressEnd("capture", 0, 0.0), "capture: 0 frames in 0:00");
}

// Going back to the start is also what allows reading from a stream that was just written to. The
// file stays open for the caller to close.
std::string written(std::FILE* f) {
    std::fflush(f);
    std::rewind(f);
    std::string s;
    char buffer[512];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) s.append(buffer, n);
    return s;
}

TEST(ProgressLine, PlainLinesEveryFewSecondsIntoAFile) {
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    // Lines come out at frames 1, 41 and 81, which is at 0.125, 5.125 and 10.125 s: five seconds
    // apart.
    ProgressLine line(f, "render", false);
    // One call per frame at 8 frames a second for 12 seconds.
    for (int frame = 1; frame <= 96; ++frame) line.update(frame, 96, frame / 8.0);
    line.finish(96, 12.0);
    EXPECT_EQ(written(f),
              "render: 1/96 frames, 8.0 frames/s, 0:12 left\n"
              "render: 41/96 frames, 8.0 frames/s, 0:07 left\n"
              "render: 81/96 frames, 8.0 frames/s, 0:02 left\n"
              "render: 96 frames in 0:12, 8.0 frames/s\n");
    std::fclose(f);
}

TEST(ProgressLine, OneLineRewrittenInPlaceOnATerminal) {
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    // Frames 1, 3 and 5 are a quarter of a second apart and get through. The escape at the end of
    // each text clears what a longer one before it left on the line.
    ProgressLine line(f, "render", true);
    for (int frame = 1; frame <= 6; ++frame) line.update(frame, 6, frame / 8.0);
    line.finish(6, 0.75);
    // Updates at most four times a second, each over the last, ended once.
    EXPECT_EQ(written(f),
              "\rrender: 1/6 frames, 8.0 frames/s, 0:01 left\033[K"
              "\rrender: 3/6 frames, 8.0 frames/s, 0:00 left\033[K"
              "\rrender: 5/6 frames, 8.0 frames/s, 0:00 left\033[K"
              "\rrender: 6 frames in 0:01, 8.0 frames/s\033[K\n");
    std::fclose(f);
}

}  // namespace
}  // namespace kelm
