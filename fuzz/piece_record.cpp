// Reads arbitrary bytes as the record a piece of a render carries in its
// tag: a refused record leaves the caller's as it was and says why; an
// accepted one is a piece of its render whose frames add up, and it is
// exactly the text a render writes for it.
#include <cstdint>
#include <string>

#include "video/piece_plan.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    kelm::PieceRecord record;
    record.render = "before";
    record.piece = 2;
    record.pieces = 3;
    record.firstFrame = 3;
    record.endFrame = 6;
    record.totalFrames = 10;
    record.startMs = 7;
    const kelm::PieceRecord before = record;
    std::string problem;
    if (!kelm::parsePieceRecord(text, record, problem)) {
        if (problem.empty() || record.render != before.render || record.piece != before.piece ||
            record.pieces != before.pieces || record.firstFrame != before.firstFrame ||
            record.endFrame != before.endFrame || record.totalFrames != before.totalFrames ||
            record.startMs != before.startMs)
            __builtin_trap();
        return 0;
    }
    if (record.pieces < 1 || record.pieces > kelm::kMaxPieces || record.piece < 1 || record.piece > record.pieces ||
        record.render.empty() || record.firstFrame > record.endFrame || record.endFrame > record.totalFrames ||
        record.firstFrame != kelm::firstFrameOf(record.totalFrames, record.pieces, record.piece) ||
        record.endFrame != kelm::firstFrameOf(record.totalFrames, record.pieces, record.piece + 1))
        __builtin_trap();
    if (kelm::formatPieceRecord(record) != text) __builtin_trap();
    return 0;
}
