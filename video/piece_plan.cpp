/*
 * Works out which frames a piece holds, names its file, and turns a piece's record into one line
 * of text and back. formatPieceRecord writes the line; parsePieceRecord reads it from the front
 * with a RecordReader, then recomputes the frame range with firstFrameOf and refuses a record that
 * disagrees. Both directions rest on the same split, so a change to firstFrameOf makes records
 * written earlier unreadable.
 */
#include "video/piece_plan.h"

#include <cinttypes>
#include <cstdio>

namespace kelm {

namespace {

constexpr const char* kRecordForm = "\"piece I of N; frames F to E of T; frame 0 at S ms; RENDER\"";

// Reads the record from the front, each number in the one way a render
// writes it (digits only, no leading zero) and never past a bound, so that
// nothing it reads can overflow.
class RecordReader {
public:
    explicit RecordReader(const std::string& text) : text_(text) {}

    // Stops on the first character that differs, so at() afterwards gives the byte that the error
    // message names.
    bool literal(const char* expected) {
        for (const char* c = expected; *c; ++c, ++at_)
            if (at_ >= text_.size() || text_[at_] != *c) return false;
        return true;
    }

    // Checking the bound after each digit keeps the sum small: the largest bound used is 2^32, so
    // value * 10 + 9 fits easily in 64 bits. "0" passes, "07" fails on its second digit, and no
    // digit at all fails at the end.
    bool number(std::uint64_t max, std::uint64_t& out) {
        const std::size_t first = at_;
        std::uint64_t value = 0;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
            value = value * 10 + static_cast<std::uint64_t>(text_[at_] - '0');
            ++at_;
            if (value > max || (at_ - first > 1 && text_[first] == '0')) return false;
        }
        out = value;
        return at_ > first;
    }

    std::size_t at() const { return at_; }

private:
    const std::string& text_;
    std::size_t at_ = 0;
};

bool isPrintable(char c) { return c >= ' ' && c <= '~'; }

}  // namespace

// Rounds down: 10 frames in 3 pieces start at 0, 3 and 6, and asking for piece 4 gives 10, the end
// of the last one. The product is taken first and fits, as a record's total is at most 2^32 and
// its pieces at most 999.
std::uint64_t firstFrameOf(std::uint64_t total, int pieces, int piece) {
    if (pieces <= 0) return 0;
    return total * static_cast<std::uint64_t>(piece - 1) / static_cast<std::uint64_t>(pieces);
}

std::string piecePath(const std::string& out, int piece, int pieces) {
    return out + ".piece-" + std::to_string(piece) + "-of-" + std::to_string(pieces) + ".mkv";
}

std::string formatPieceRecord(const PieceRecord& r) {
    // The numbers at their widest make 137 characters with the fixed text, so the head is not cut;
    // the render text is appended outside the buffer.
    char head[160];
    std::snprintf(head, sizeof head,
                  "piece %d of %d; frames %" PRIu64 " to %" PRIu64 " of %" PRIu64 "; frame 0 at %" PRIu32 " ms; ",
                  r.piece, r.pieces, r.firstFrame, r.endFrame, r.totalFrames, r.startMs);
    return head + r.render;
}

bool parsePieceRecord(const std::string& text, PieceRecord& out, std::string& error) {
    if (text.size() > kMaxPieceRecordBytes) {
        error = "the record is longer than " + std::to_string(kMaxPieceRecordBytes) + " bytes";
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!isPrintable(text[i])) {
            error = "the record holds a byte that is not text, at byte " + std::to_string(i);
            return false;
        }
    RecordReader in(text);
    std::uint64_t piece = 0, pieces = 0, first = 0, end = 0, total = 0, startMs = 0;
    const bool read = in.literal("piece ") && in.number(kMaxPieces, piece) && in.literal(" of ") &&
                      in.number(kMaxPieces, pieces) && in.literal("; frames ") &&
                      in.number(kMaxRecordFrames, first) && in.literal(" to ") && in.number(kMaxRecordFrames, end) &&
                      in.literal(" of ") && in.number(kMaxRecordFrames, total) && in.literal("; frame 0 at ") &&
                      in.number(0xffffffffu, startMs) && in.literal(" ms; ");
    if (!read) {
        error = "the record is not of the form " + std::string(kRecordForm) + " (it differs at byte " +
                std::to_string(in.at()) + ")";
        return false;
    }
    if (in.at() == text.size()) {
        error = "the record names no render";
        return false;
    }
    if (piece < 1 || pieces < 1 || piece > pieces) {
        error = "the record's piece " + std::to_string(piece) + " of " + std::to_string(pieces) + " is no piece";
        return false;
    }
    // With at least as many frames as pieces, each range computed below holds one frame or more.
    if (total < pieces) {
        error = "the record splits " + std::to_string(total) + " frames into " + std::to_string(pieces) +
                " pieces: more pieces than frames";
        return false;
    }
    const int p = static_cast<int>(piece);
    const int n = static_cast<int>(pieces);
    const std::uint64_t wantFirst = firstFrameOf(total, n, p);
    const std::uint64_t wantEnd = firstFrameOf(total, n, p + 1);
    if (first != wantFirst || end != wantEnd) {
        error = "the record's frames " + std::to_string(first) + " to " + std::to_string(end) + " are not piece " +
                std::to_string(p) + " of " + std::to_string(n) + " of " + std::to_string(total) + " frames (" +
                std::to_string(wantFirst) + " to " + std::to_string(wantEnd) + ")";
        return false;
    }
    // Filled apart and moved at the end, which is what leaves `out` untouched on the failures
    // above.
    PieceRecord r;
    r.render = text.substr(in.at());
    r.piece = p;
    r.pieces = n;
    r.firstFrame = first;
    r.endFrame = end;
    r.totalFrames = total;
    r.startMs = static_cast<std::uint32_t>(startMs);
    out = std::move(r);
    return true;
}

}  // namespace kelm
