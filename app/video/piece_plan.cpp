/*
 * Splits a frame count into numbered pieces and turns a piece's record into a line of text and
 * back. Formatting and parsing share one layout, and parsing recomputes the range with the same
 * split formula, so a record whose numbers disagree is refused.
 */
#include "app/video/piece_plan.h"

#include <cinttypes>
#include <cstdio>

namespace kelm {

namespace {
constexpr const char* kRecordFormat = "piece %d of %d; frames %" SCNu64 " to %" SCNu64 " of %" SCNu64
                                      "; frame 0 at %" SCNu32 " ms; %n";
}  // namespace

std::uint64_t firstFrameOf(std::uint64_t total, int pieces, int piece) {
    if (pieces <= 0) return 0;
    // Multiplying before dividing spreads the remainder: 100 frames in 3 pieces start at 0, 33 and
    // 66, and piece 4 gives the end, 100.
    return total * static_cast<std::uint64_t>(piece - 1) / static_cast<std::uint64_t>(pieces);
}

std::string piecePath(const std::string& out, int piece, int pieces) {
    return out + ".piece-" + std::to_string(piece) + "-of-" + std::to_string(pieces) + ".mkv";
}

std::string formatPieceRecord(const PieceRecord& r) {
    char head[160];
    std::snprintf(head, sizeof head,
                  "piece %d of %d; frames %" PRIu64 " to %" PRIu64 " of %" PRIu64 "; frame 0 at %" PRIu32 " ms; ",
                  r.piece, r.pieces, r.firstFrame, r.endFrame, r.totalFrames, r.startMs);
    return head + r.render;
}

bool parsePieceRecord(const std::string& text, PieceRecord& out) {
    PieceRecord r;
    // %n does not count towards the 6, so used stays -1 unless the text matched through the last
    // semicolon.
    int used = -1;
    if (std::sscanf(text.c_str(), kRecordFormat, &r.piece, &r.pieces, &r.firstFrame, &r.endFrame, &r.totalFrames,
                    &r.startMs, &used) != 6 ||
        used < 0)
        return false;
    r.render = text.substr(static_cast<std::size_t>(used));
    if (r.pieces < 1 || r.pieces > kMaxPieces || r.piece < 1 || r.piece > r.pieces || r.render.empty()) return false;
    if (r.firstFrame != firstFrameOf(r.totalFrames, r.pieces, r.piece) ||
        r.endFrame != firstFrameOf(r.totalFrames, r.pieces, r.piece + 1))
        return false;
    out = r;
    return true;
}

}  // namespace kelm
