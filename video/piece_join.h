#pragma once
// The join of a render in pieces: checks that all N piece files are there,
// complete and of the render asked for (their records say so), then copies
// their video streams one after the other into the output without encoding
// them again, with the soundtrack encoded once for the whole range.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "video/byte_sink.h"
#include "video/piece_plan.h"
#include "video/video_encoder.h"

namespace kelm {

class SoundtrackReader;

struct JoinRequest {
    VideoSettings settings;  // of the output; its fileName names the pieces; audioRate from the soundtrack
    int pieces = 0;
    std::string render;  // the record's render text the pieces must carry
};

class PieceJoin {
public:
    // Every piece there, complete and of this render; false with the first
    // that is not, and why, in `error`. Nothing is written.
    bool check(const JoinRequest& request, std::string& error);
    // After check: the time of frame 0 and the frame count of the render.
    std::uint32_t startMs() const { return startMs_; }
    std::uint64_t totalFrames() const { return total_; }

    // Writes the output to `sink` (soundtrack: at startMs, or null for a
    // silent video). `progress` is told the frames copied so far.
    bool write(ByteSink& sink, SoundtrackReader* soundtrack, const std::function<bool(std::uint64_t)>& progress,
               std::string& error);

    // Deletes the piece files.
    void removePieces() const;

private:
    struct Piece {
        std::string path;
        PieceRecord record;
        std::vector<std::int64_t> frames;  // each packet's frame in the piece, in decode order
    };
    bool readPiece(int index, Piece& piece, std::string& error);

    JoinRequest request_;
    std::vector<Piece> pieces_;
    std::vector<std::uint8_t> extradata_;
    std::int64_t reorder_ = 0;  // frames a packet may come before it is shown
    std::uint32_t startMs_ = 0;
    std::uint64_t total_ = 0;
};

}  // namespace kelm
