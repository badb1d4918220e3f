/*
 * Encodes small clips as the pieces of a render, then has PieceJoin check them and write them out
 * as one video. Every frame is a plain grey that depends on its number in the whole render, so the
 * order can be read from the decoded pictures. The pieces and the joined file take their settings
 * from the same pieceVideo, and the record tagged into each piece carries the render text that the
 * request names too. The refusal test starts from three good pieces and spoils the second.
 */
#include "video/piece_join.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "tests/video/ffmpeg_cli.h"
#include "tests/video/memory_sink.h"
#include "tests/support/work_dir.h"

namespace kelm {
namespace {

namespace fs = std::filesystem;

constexpr int kFps = 24;
// Stands both in the pieces' records and in the JoinRequest. A piece whose record has another text
// is refused as a piece of another render.
constexpr const char* kRender = "from 1.000 s to 2.000 s, 64 x 48 at 24 frames/s, h264 yuv420p fast 18";

VideoSettings pieceVideo(const std::string& name) {
    VideoSettings s;
    s.fileName = name;
    s.width = 64;
    s.height = 48;
    s.fps = kFps;
    // A preset with B-frames: packets come before the pictures they show.
    s.format.preset = "fast";
    return s;
}

// Frame f of the render: a grey of its own, so order shows after decoding.
std::uint8_t levelOf(std::uint64_t f) { return static_cast<std::uint8_t>(20 + 9 * (f % 24)); }

// Piece `piece` of `pieces` of a render of `total` frames, as a render
// writes it; `frames` overrides how many pictures it holds.
void writePiece(const std::string& out, int piece, int pieces, std::uint64_t total, const char* render = kRender,
                long frames = -1, bool record = true) {
    PieceRecord r;
    r.render = render;
    r.piece = piece;
    r.pieces = pieces;
    r.firstFrame = firstFrameOf(total, pieces, piece);
    // The end is the next piece's first frame and is itself not included. For the last piece it is
    // the total: 25 frames in 3 pieces split at 0, 8, 16 and 25.
    r.endFrame = firstFrameOf(total, pieces, piece + 1);
    r.totalFrames = total;
    r.startMs = 1000;
    VideoSettings s = pieceVideo(piecePath(out, piece, pieces));
    if (record) {
        s.tagName = kPieceTag;
        s.tagValue = formatPieceRecord(r);
    }
    test::MemorySink sink;
    VideoEncoder encoder;
    std::string error;
    // A failed ASSERT leaves only this function, not the test that called it.
    ASSERT_TRUE(encoder.open(s, sink, error)) << error;
    // A given count changes the pictures but not the record, which still names the full range.
    // That is how the "a picture short" case gets its mismatch.
    const std::uint64_t end = frames < 0 ? r.endFrame : r.firstFrame + static_cast<std::uint64_t>(frames);
    for (std::uint64_t f = r.firstFrame; f < end; ++f) {
        // The level follows the frame's number in the render, not in the piece: piece 2 of 3
        // starts with frame 8 at 20 + 9 * 8 = 92.
        const std::vector<std::uint8_t> picture(64 * 48 * 3, levelOf(f));
        ASSERT_TRUE(encoder.writeFrame(picture.data()));
    }
    ASSERT_TRUE(encoder.finish()) << encoder.error();
    sink.saveAs(s.fileName);
}

JoinRequest joinOf(const std::string& out, int pieces) {
    JoinRequest j;
    j.settings = pieceVideo(out);
    j.pieces = pieces;
    j.render = kRender;
    return j;
}

TEST(PieceJoin, JoinedPicturesAreTheRendersInOrderWithTheIndexFirst) {
    test::ScopedWorkDir dir;
    // 25 frames in 3 pieces of 8, 8 and 9.
    for (int i = 1; i <= 3; ++i) writePiece("joined.mp4", i, 3, 25);
    PieceJoin join;
    std::string error;
    // Has to come before write, which takes no request of its own and works on the pieces accepted
    // here.
    ASSERT_TRUE(join.check(joinOf("joined.mp4", 3), error)) << error;
    EXPECT_EQ(join.totalFrames(), 25u);
    EXPECT_EQ(join.startMs(), 1000u);
    test::MemorySink sink;
    std::uint64_t told = 0;
    ASSERT_TRUE(join.write(sink, nullptr, [&](std::uint64_t done) { told = done; return true; }, error)) << error;
    EXPECT_EQ(told, 25u);
    sink.saveAs("joined.mp4");
    const std::vector<std::uint8_t> pictures = test::decodePictures("joined.mp4");
    ASSERT_EQ(pictures.size(), 25u * 64 * 48 * 3);
    for (std::uint64_t f = 0; f < 25; ++f) {
        double sum = 0;
        for (std::size_t i = 0; i < 64 * 48 * 3; ++i) sum += pictures[f * 64 * 48 * 3 + i];
        // Neighbouring frames differ by 9 levels or more, so a tolerance of 2 allows for coding
        // loss but not for a swapped, lost or doubled frame. Frame 24 has the level of frame 0
        // again.
        EXPECT_NEAR(sum / (64 * 48 * 3), levelOf(f), 2.0) << "frame " << f;
    }
    // 25 frames at 24 a second last 1.041667 s, so the joins add no gap and the frame rate stays
    // exact.
    EXPECT_EQ(test::commandOutput("ffprobe -v error -select_streams v -show_entries stream=r_frame_rate,duration "
                                  "-of csv=p=0 joined.mp4"),
              "24/1,1.041667\n");
    const std::string bytes(sink.bytes().begin(), sink.bytes().end());
    EXPECT_LT(bytes.find("moov"), bytes.find("mdat"));
    join.removePieces();
    EXPECT_FALSE(fs::exists(piecePath("joined.mp4", 2, 3)));
}

TEST(PieceJoin, PiecesThatAreNotThisRendersAreRefusedWithTheReason) {
    struct Case {
        const char* what;
        // A plain function pointer is enough, as the lambdas capture nothing. Each one runs in the
        // case's own working directory, after the good pieces are there.
        void (*make)();
        const char* reason;
    } cases[] = {
        {"no record", [] { writePiece("v.mp4", 2, 3, 25, kRender, -1, false); },
         "v.mp4.piece-2-of-3.mkv is not a piece of a render: it has no record of one"},
        {"a damaged record", [] { writePiece("v.mp4", 2, 3, 25, "bad\x01render"); },
         "v.mp4.piece-2-of-3.mkv is not a piece of a render: the record holds a byte that is not text, at byte 59"},
        {"a picture short", [] { writePiece("v.mp4", 2, 3, 25, kRender, 7); },
         "v.mp4.piece-2-of-3.mkv holds 7 pictures, not frames 8 to 15 each once"},
        {"another render", [] { writePiece("v.mp4", 2, 3, 25, "from 9.000 s to 10.000 s, 64 x 48 at 24 frames/s"); },
         "v.mp4.piece-2-of-3.mkv is a piece of another render (from 9.000 s"},
        {"a link", [] { fs::rename(piecePath("v.mp4", 2, 3), "elsewhere.mkv"); fs::create_symlink("elsewhere.mkv", piecePath("v.mp4", 2, 3)); },
         "v.mp4.piece-2-of-3.mkv is not a regular file"},
        {"split otherwise", [] { writePiece("v.mp4", 2, 3, 26); },
         "covers other times (26 frames from 1000 ms) than piece 1 (25 frames"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::ScopedWorkDir dir;
        for (int i = 1; i <= 3; ++i) writePiece("v.mp4", i, 3, 25);
        // Spoils or replaces piece 2. The "split otherwise" case is sound in itself, with frames 8
        // to 17 of 26, and is refused only by comparison with piece 1.
        c.make();
        PieceJoin join;
        std::string error;
        EXPECT_FALSE(join.check(joinOf("v.mp4", 3), error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace kelm
