/*
 * Checks how a video's frames are split into pieces, where a piece's file lies, and how the record
 * describing a piece is written, read back and refused when its numbers disagree.
 */
#include "app/video/piece_plan.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelm {
namespace {

TEST(PiecePlan, PiecesAreConsecutiveWholeFramesThatDifferByOneAtMost) {
    // The table fits total * (i - 1) / pieces rounded down: with 31 frames in 4 pieces, piece 2
    // starts at 31 / 4 = 7 and piece 3 at 62 / 4 = 15. Piece N + 1 gives the end, which itself
    // belongs to no piece.
    struct Case {
        std::uint64_t total;
        int pieces;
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

TEST(PiecePlan, ARecordReadsBackAndOneThatDoesNotAddUpIsRefused) {
    PieceRecord r;
    r.render = "from 25.010 s to the end, 320 x 180 at 30 frames/s, h264 yuv420p medium 18";
    r.piece = 2;
    r.pieces = 4;
    r.firstFrame = 7;
    r.endFrame = 15;
    r.totalFrames = 31;
    r.startMs = 25010;
    const std::string text = formatPieceRecord(r);
    PieceRecord back;
    ASSERT_TRUE(parsePieceRecord(text, back)) << text;
    EXPECT_EQ(back.render, r.render);
    EXPECT_EQ(back.piece, 2);
    EXPECT_EQ(back.pieces, 4);
    EXPECT_EQ(back.firstFrame, 7u);
    EXPECT_EQ(back.endFrame, 15u);
    EXPECT_EQ(back.totalFrames, 31u);
    EXPECT_EQ(back.startMs, 25010u);
    // In turn: no text, an end of 16 where the split gives 15, piece 5 of 4, an empty render
    // description, and foreign text.
    for (const char* bad : {"", "piece 2 of 4; frames 7 to 16 of 31; frame 0 at 25010 ms; x",
                            "piece 5 of 4; frames 7 to 15 of 31; frame 0 at 25010 ms; x",
                            "piece 2 of 4; frames 7 to 15 of 31; frame 0 at 25010 ms; ", "something else"}) {
        PieceRecord out;
        EXPECT_FALSE(parsePieceRecord(bad, out)) << bad;
    }
}

}  // namespace
}  // namespace kelm
