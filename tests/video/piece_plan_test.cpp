/*
 * Tests the arithmetic that splits a render into pieces and the text record that says which part a
 * piece holds. firstFrameOf gives the split, and formatPieceRecord and parsePieceRecord turn a
 * record into text and back. Parsing also checks the frames against the split, so the sample
 * records have to agree with firstFrameOf. The refusals compare the whole message, including the
 * byte where the text goes wrong.
 */
#include "video/piece_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelm {
namespace {

TEST(PiecePlan, PiecesAreConsecutiveWholeFramesThatDifferByOneAtMost) {
    struct Case {
        std::uint64_t total;
        int pieces;
        // Piece i starts at total * (i - 1) / pieces, rounded down. For 31 frames in 4 pieces that
        // is 0, 7.75, 15.5 and 23.25, so 0, 7, 15 and 23, and the pieces hold 7, 8, 8 and 8
        // frames.
        std::vector<std::uint64_t> firsts;  // of pieces 1 to N, then the end
    } cases[] = {
        {31, 4, {0, 7, 15, 23, 31}},
        {7201, 5, {0, 1440, 2880, 4320, 5760, 7201}},
        {3, 3, {0, 1, 2, 3}},
        {10, 1, {0, 10}},
    };
    for (const Case& c : cases)
        for (int i = 1; i <= c.pieces + 1; ++i)
            EXPECT_EQ(firstFrameOf(c.total, c.pieces, i), c.firsts[static_cast<std::size_t>(i - 1)])
                << c.total << " frames, piece " << i << " of " << c.pieces;
}

TEST(PiecePlan, APieceLiesBesideTheOutput) {
    EXPECT_EQ(piecePath("out/demo.mp4", 2, 5), "out/demo.mp4.piece-2-of-5.mkv");
}

TEST(PiecePlan, ARecordReadsBack) {
    PieceRecord r;
    r.render = "from 25.010 s to the end, 320 x 180 at 30 frames/s, h264 yuv420p medium 18";
    r.piece = 2;
    r.pieces = 4;
    // Frames 7 to 15 are just what piece 2 of 4 gets of 31 frames. Other numbers would be refused
    // when read back.
    r.firstFrame = 7;
    r.endFrame = 15;
    r.totalFrames = 31;
    r.startMs = 25010;
    const std::string text = formatPieceRecord(r);
    PieceRecord back;
    std::string error;
    ASSERT_TRUE(parsePieceRecord(text, back, error)) << text << ": " << error;
    EXPECT_EQ(back.render, r.render);
    EXPECT_EQ(back.piece, 2);
    EXPECT_EQ(back.pieces, 4);
    EXPECT_EQ(back.firstFrame, 7u);
    EXPECT_EQ(back.endFrame, 15u);
    EXPECT_EQ(back.totalFrames, 31u);
    EXPECT_EQ(back.startMs, 25010u);
}

TEST(PiecePlan, TheLargestRecordARenderWritesReadsBack) {
    // From 0 to 2^32 - 1 ms at 1000 frames/s in the most pieces.
    const std::string text =
        "piece 999 of 999; frames 4290668029 to 4294967296 of 4294967296; frame 0 at 4294967295 ms; r";
    PieceRecord back;
    std::string error;
    ASSERT_TRUE(parsePieceRecord(text, back, error)) << error;
    // 4294967296 * 998 / 999, rounded down. The total is 2^32 and does not fit 32 bits, while the
    // start time is the largest that does.
    EXPECT_EQ(back.firstFrame, 4290668029u);
    EXPECT_EQ(back.endFrame, 4294967296u);
    EXPECT_EQ(back.startMs, 4294967295u);
}

TEST(PiecePlan, ADamagedRecordIsRefusedWithWhyAndLeavesTheOneGiven) {
    const std::string form =
        "the record is not of the form \"piece I of N; frames F to E of T; frame 0 at S ms; RENDER\" (it differs at byte ";
    struct Case {
        // A std::string and not a char pointer, since one case has a zero byte inside its text and
        // gives its length of 60 outright.
        std::string text;
        // A number over its limit is reported just past the digit that takes it over: "1000"
        // pieces starts at byte 11 and gives 15. A sign or a second space is reported where the
        // digits should start. In the last case, 57 bytes of record and 456 of render make 513,
        // one more than allowed.
        std::string error;
    } cases[] = {
        {"", form + "0)"},
        {"something else", form + "0)"},
        {"piece 2 of 4; frames 7 to 15 of 31; frame 0 at 25010 ms;x", form + "56)"},
        {"piece 2 of 4; frames 7 to 15 of 31; frame 0 at 25010", form + "52)"},
        {"piece +2 of 4; frames 7 to 15 of 31; frame 0 at 25010 ms; x", form + "6)"},
        {"piece 02 of 4; frames 7 to 15 of 31; frame 0 at 25010 ms; x", form + "8)"},
        {"piece 2 of  4; frames 7 to 15 of 31; frame 0 at 25010 ms; x", form + "11)"},
        {"piece 2 of 1000; frames 7 to 15 of 31; frame 0 at 25010 ms; x", form + "15)"},
        // Would wrap a 64-bit count to frames that add up.
        {"piece 2 of 4; frames 4611686018427387904 to 9223372036854775808 of 18446744073709551616; frame 0 at 0 ms; x",
         form + "31)"},
        {"piece 2 of 4; frames 7 to 15 of 31; frame 0 at 4294967296 ms; x", form + "57)"},
        {"piece 2 of 4; frames 7 to 15 of 31; frame 0 at 25010 ms; ", "the record names no render"},
        {"piece 5 of 4; frames 7 to 15 of 31; frame 0 at 25010 ms; x", "the record's piece 5 of 4 is no piece"},
        {"piece 0 of 4; frames 0 to 0 of 31; frame 0 at 25010 ms; x", "the record's piece 0 of 4 is no piece"},
        {"piece 2 of 4; frames 7 to 16 of 31; frame 0 at 25010 ms; x",
         "the record's frames 7 to 16 are not piece 2 of 4 of 31 frames (7 to 15)"},
        {"piece 1 of 4; frames 0 to 0 of 3; frame 0 at 25010 ms; x",
         "the record splits 3 frames into 4 pieces: more pieces than frames"},
        {std::string("piece 2 of 4; frames 7 to 15 of 31; frame 0 at 25010 ms; x\0y", 60),
         "the record holds a byte that is not text, at byte 58"},
        {"piece 2 of 4; frames 7 to 15 of 31; frame 0 at 25010 ms; \x1b[2J", "the record holds a byte that is not text, at byte 57"},
        {"piece 2 of 4; frames 7 to 15 of 31; frame 0 at 25010 ms; " + std::string(456, 'x'),
         "the record is longer than 512 bytes"},
    };
    for (const Case& c : cases) {
        PieceRecord out;
        // Values that no case contains, so a parse that filled in part of the record before
        // refusing it would show.
        out.render = "kept";
        out.piece = 3;
        std::string error;
        EXPECT_FALSE(parsePieceRecord(c.text, out, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_EQ(out.render, "kept");
        EXPECT_EQ(out.piece, 3);
    }
}

}  // namespace
}  // namespace kelm
