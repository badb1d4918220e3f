#pragma once
// A render in pieces: the frames of one render split into N consecutive
// ranges of whole frames, each rendered on its own (anywhere that has the
// program and the run folder) into a piece file beside the output, and
// joined afterwards. Each piece records which render it belongs to, so that
// a join takes only pieces of the render it is asked for.
#include <cstddef>
#include <cstdint>
#include <string>

namespace kelm {

constexpr int kMaxPieces = 999;
// A record is a short line: what a render writes stays well inside this.
constexpr std::size_t kMaxPieceRecordBytes = 512;
// Times are whole milliseconds below 2^32 and rates at most 1000 frames/s,
// both ends counted.
constexpr std::uint64_t kMaxRecordFrames = std::uint64_t{1} << 32;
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

// "piece I of N; frames F to E of T; frame 0 at S ms; RENDER"
std::string formatPieceRecord(const PieceRecord& record);
// Takes only the text formatPieceRecord writes. False, with `out` untouched
// and why in `error`, for any other: damaged, cut short, out of bounds, or
// with frames that are not the piece's.
bool parsePieceRecord(const std::string& text, PieceRecord& out, std::string& error);

}  // namespace kelm
