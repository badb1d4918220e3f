/*
 * Feeds window messages to a FrameFacts and compares the line that frameDrawn prints to stderr.
 * lineOf captures all of stderr during the call, so stray output fails a test too. Messages noted
 * between two frames are reported on the next line and then forgotten.
 */
#include "app/script_facts.h"

#include <gtest/gtest.h>

#include <string>

namespace kelm {
namespace {

std::string lineOf(FrameFacts& facts, float seconds) {
    testing::internal::CaptureStderr();
    facts.frameDrawn(seconds);
    return testing::internal::GetCapturedStderr();
}

TEST(FrameFacts, FrameLineNamesTheKeysAndMouseMessagesTakenBeforeIt) {
    FrameFacts facts;
    EXPECT_EQ(lineOf(facts, 27.0f), "fact: frame 1 at 27.000 s\n");
    // Keys are told by message and code, mouse messages by signed position; WM_CHAR and WM_CLOSE
    // leave no trace.
    facts.noteMessage({WM_MOUSEMOVE, MK_LBUTTON, packMousePosition(480, 27)});
    facts.noteMessage({WM_CHAR, 'g', 1});
    facts.noteMessage({WM_LBUTTONDOWN, MK_LBUTTON, packMousePosition(0, 539)});
    facts.noteMessage({WM_CLOSE, 0, 0});
    facts.noteMessage({WM_KEYUP, 0x13, 0});
    facts.noteMessage({WM_MOUSEWHEEL, 0, packMousePosition(-3, 2)});
    EXPECT_EQ(lineOf(facts, 31.25f), "fact: frame 2 at 31.250 s after input 0x200@480,27 0x201@0,539 0x101:0x13 0x20a@-3,2\n");
    // What a line told is not told again.
    EXPECT_EQ(lineOf(facts, 31.25f), "fact: frame 3 at 31.250 s\n");
}

TEST(FrameFacts, InputBeyondWhatALineHoldsIsCounted) {
    FrameFacts facts;
    // A line holds 64 entries, so 70 messages leave 6 that are only counted.
    for (int i = 0; i < 70; ++i) facts.noteMessage({WM_KEYDOWN, 0x41, 0});
    std::string expected = "fact: frame 1 at 0.500 s after input";
    for (int i = 0; i < 64; ++i) expected += " 0x100:0x41";
    expected += " and 6 more\n";
    EXPECT_EQ(lineOf(facts, 0.5f), expected);
}

}  // namespace
}  // namespace kelm
