#pragma once
// A render in pieces: the frames of one render split into N consecutive
// ranges of whole frames, each rendered on its own (anywhere that has the
// program and the run folder) into a piece file beside the output, and
// joined afterwards. Each piece records which render it belongs to, so that
// a join takes only pieces of the render it is asked for.
#include <cstdint>
#include <string>

namespace kelm {

constexpr int kMaxPieces = 999;
// The tag under which a piece keeps its record.
constexpr const char* kPieceTag = "KELM_RENDER_PIECE";

// Frame `index` of the piece (1-based) of `pieces` that `total` frames are
// split into: piece I holds frames firstFrameOf(I) up to firstFrameOf(I + 1),
// the last one excluded; the sizes differ by one frame at most.
std::uint64_t firstFrameOf(std::uint64_t total, int pieces, int piece);

// OUT.piece-I-of-N.mkv: Matroska holds every codec a render writes.
std::string piecePath(const std::string& out, int piece, int pieces);

// What makes pieces belong to one render: what was asked for (so a join
// with other options refuses them) and the frames this piece holds.
struct PieceRecord {
    std::string render;  // start, end, size, rate and codec options, as one text
    int piece = 0;
    int pieces = 0;
    std::uint64_t firstFrame = 0;
    std::uint64_t endFrame = 0;  // one past the last
    std::uint64_t totalFrames = 0;
    std::uint32_t startMs = 0;  // the time of the render's frame 0
};

std::string formatPieceRecord(const PieceRecord& record);
// False for a text that is no record, or one whose numbers do not add up.
bool parsePieceRecord(const std::string& text, PieceRecord& out);

}  // namespace kelm
