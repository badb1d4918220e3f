/*
 * Joins the separately encoded Matroska pieces of one render into a single video without encoding
 * the pictures again. check reads the pieces in order through readPiece, compares them with the
 * request and with piece 1, and keeps each packet's frame number and the largest reordering found.
 * write opens the pieces a second time, gives their packets new times from those numbers and
 * passes them to a VideoEncoder in copying mode, adding the soundtrack as it goes. So write needs
 * a check that returned true, and the piece files must stay as they are until it is done.
 */
#include "video/piece_join.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/file_io.h"
#include "video/soundtrack_reader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace kelm {

namespace {

std::string avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// avformat_close_input takes the address of a pointer and sets it to null; here that is only the
// deleter's own copy.
struct InputCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
using Input = std::unique_ptr<AVFormatContext, InputCloser>;

struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};

// A temporary file of the piece's own render, "PIECE.part-XXXXXX", if one lies beside it.
std::string temporaryOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".part-";
    // If several match, the last one listed is returned; readPiece only puts it into an error
    // message.
    std::string found;
    for (const std::string& name : folderEntryNames(folder))
        if (name.rfind(prefix, 0) == 0) found = (slash == std::string::npos ? "" : folder + "/") + name;
    return found;
}

// Opens a piece (a plain file, never through a link) with its one video stream.
Input openPiece(const std::string& path, std::string& error) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = path + " is not a regular file";
        return nullptr;
    }
    AVFormatContext* raw = nullptr;
    // The demuxer is named, not probed, so a file in another format fails here. On failure the
    // library frees the context itself, which is why input takes ownership only after the check.
    const int r = avformat_open_input(&raw, path.c_str(), av_find_input_format("matroska"), nullptr);
    if (r < 0) {
        error = "cannot read " + path + ": " + avError(r);
        return nullptr;
    }
    Input input(raw);
    if (input->nb_streams != 1 || input->streams[0]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) {
        error = path + " is not a piece of a render: it holds other streams than one video";
        return nullptr;
    }
    return input;
}

}  // namespace

// Pieces must be read from 1 upward: piece 1 sets total_, startMs_ and extradata_, which the later
// ones are compared with.
bool PieceJoin::readPiece(int index, Piece& piece, std::string& error) {
    const int pieces = request_.pieces;
    const std::string label = "piece " + std::to_string(index) + " of " + std::to_string(pieces);
    piece.path = piecePath(request_.settings.fileName, index, pieces);
    struct stat st {};
    if (::lstat(piece.path.c_str(), &st) != 0) {
        const std::string temporary = temporaryOf(piece.path);
        error = temporary.empty() ? label + " is missing: there is no " + piece.path
                                  : label + " is not complete: only its temporary file " + temporary +
                                        " is there (its render was stopped, or still runs)";
        return false;
    }
    Input input = openPiece(piece.path, error);
    if (!input) return false;
    const AVDictionaryEntry* tag = av_dict_get(input->metadata, kPieceTag, nullptr, 0);
    if (!tag) {
        error = piece.path + " is not a piece of a render: it has no record of one";
        return false;
    }
    std::string why;
    if (!parsePieceRecord(tag->value, piece.record, why)) {
        error = piece.path + " is not a piece of a render: " + why;
        return false;
    }
    const PieceRecord& r = piece.record;
    if (r.render != request_.render || r.pieces != pieces) {
        error = piece.path + " is a piece of another render (" + r.render + ", in " + std::to_string(r.pieces) +
                " pieces); this join is for " + request_.render + ", in " + std::to_string(pieces) + " pieces";
        return false;
    }
    if (r.piece != index) {
        error = piece.path + " holds piece " + std::to_string(r.piece) + ", not " + std::to_string(index);
        return false;
    }
    if (index > 1 && (r.totalFrames != total_ || r.startMs != startMs_)) {
        error = piece.path + " covers other times (" + std::to_string(r.totalFrames) + " frames from " +
                std::to_string(r.startMs) + " ms) than piece 1 (" + std::to_string(total_) + " frames from " +
                std::to_string(startMs_) + " ms)";
        return false;
    }
    total_ = r.totalFrames;
    startMs_ = r.startMs;
    const AVCodecParameters* par = input->streams[0]->codecpar;
    // A copy, because the parameters go away with input. The joined file gets one set of them,
    // taken from piece 1, so the packets of the other pieces must fit that set.
    const std::vector<std::uint8_t> extradata(par->extradata, par->extradata + par->extradata_size);
    if (index == 1) {
        extradata_ = extradata;
    } else if (extradata != extradata_) {
        error = piece.path + " was encoded otherwise than piece 1 (its codec's parameters differ)";
        return false;
    }
    // Every frame of the piece once: the times give each packet's frame.
    const AVRational base = input->streams[0]->time_base;
    const int fps = request_.settings.fps;
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    piece.frames.clear();
    // Stays 0 if the packet cannot be allocated, which then ends in the error after the loop and
    // does not pass for an empty piece.
    int rc = 0;
    while (packet && (rc = av_read_frame(input.get(), packet.get())) >= 0) {
        if (packet->pts == AV_NOPTS_VALUE) {
            error = piece.path + " is damaged: a picture without a time";
            return false;
        }
        // Frames count from 0 within the piece. Rounding undoes the loss of a coarse time base: at
        // 1/1000 and 30 fps, frame 1 may be stored as 33, and 33 * 30 / 1000 = 0.99 gives 1.
        piece.frames.push_back(std::llround(static_cast<double>(packet->pts) * base.num * fps / base.den));
        av_packet_unref(packet.get());
    }
    if (rc != AVERROR_EOF) {
        error = piece.path + " is damaged: " + avError(rc);
        return false;
    }
    // endFrame is one past the last frame. piece.frames stays in decode order, which write needs;
    // the sorted copy must read 0, 1, 2 and so on, so a gap, a repeat or a time before 0 shows up.
    const std::uint64_t want = r.endFrame - r.firstFrame;
    std::vector<std::int64_t> shown = piece.frames;
    std::sort(shown.begin(), shown.end());
    bool whole = shown.size() == want;
    for (std::size_t i = 0; whole && i < shown.size(); ++i) whole = shown[i] == static_cast<std::int64_t>(i);
    if (!whole) {
        error = piece.path + " holds " + std::to_string(piece.frames.size()) + " pictures, not frames " +
                std::to_string(r.firstFrame) + " to " + std::to_string(r.endFrame - 1) + " each once";
        return false;
    }
    // A packet is decoded before it is shown: the j-th in decode order may
    // be shown as late as frame j + reorder.
    for (std::size_t j = 0; j < shown.size(); ++j)
        reorder_ = std::max<std::int64_t>(reorder_, static_cast<std::int64_t>(j) - piece.frames[j]);
    return true;
}

// Starts afresh on each call and stops at the first piece that fails. A request for zero or fewer
// pieces gives false.
bool PieceJoin::check(const JoinRequest& request, std::string& error) {
    request_ = request;
    pieces_.assign(static_cast<std::size_t>(std::max(request.pieces, 0)), Piece{});
    // readPiece only raises this, so it ends as the largest value over all pieces.
    reorder_ = 0;
    total_ = 0;
    for (int i = 1; i <= request.pieces; ++i)
        if (!readPiece(i, pieces_[static_cast<std::size_t>(i - 1)], error)) return false;
    return request.pieces > 0;
}

bool PieceJoin::write(ByteSink& sink, SoundtrackReader* soundtrack,
                      const std::function<bool(std::uint64_t)>& progress, std::string& error) {
    std::string why;
    // Opened just for the codec parameters, which openCopying takes before any packet; the loop
    // below opens piece 1 again for its packets.
    Input first = openPiece(pieces_.front().path, why);
    if (!first) {
        error = why;
        return false;
    }
    VideoSettings settings = request_.settings;
    settings.audioRate = soundtrack ? soundtrack->rate() : 0;
    VideoEncoder encoder;
    if (!encoder.openCopying(settings, *first->streams[0]->codecpar, sink, error)) return false;
    first.reset();
    std::vector<float> sound;
    // Two samples per sound frame. A picture takes the rounded-down quotient or one more: at 44100
    // Hz and 24 fps that is 1837 or 1838, and there is room for 1839.
    if (soundtrack) sound.assign(2 * (static_cast<std::size_t>(settings.audioRate) / settings.fps + 2), 0.0f);
    std::int64_t soundFrames = 0;
    std::uint64_t copied = 0;
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    for (const Piece& piece : pieces_) {
        Input input = openPiece(piece.path, error);
        if (!input || !packet) return false;
        std::vector<std::int64_t> shown = piece.frames;
        std::sort(shown.begin(), shown.end());
        const auto base = static_cast<std::int64_t>(piece.record.firstFrame);
        // Reads as many packets as check counted; a piece that ends sooner is an error, even at a
        // plain end of file.
        for (std::size_t j = 0; j < piece.frames.size(); ++j) {
            const int rc = av_read_frame(input.get(), packet.get());
            if (rc < 0) {
                error = piece.path + " changed while it was joined: " + avError(rc);
                return false;
            }
            packet->pts = base + piece.frames[j];
            // Decode times must rise and not pass the time shown. Frames 0, 3, 1, 2 in decode
            // order give a reorder_ of 1, so dts runs -1, 0, 1, 2 against pts 0, 3, 1, 2. Using
            // one reorder_ for all pieces keeps the shift the same on both sides of a join.
            packet->dts = base + shown[j] - reorder_;
            packet->duration = 1;
            // Marks the byte position as unknown, since the offset in the piece means nothing in
            // the joined file.
            packet->pos = -1;
            packet->stream_index = 0;
            if (!encoder.copyPacket(*packet)) {
                error = encoder.error();
                return false;
            }
            ++copied;
            if (soundtrack) {
                // The sound up to the end of this many pictures, as a whole render hands it over.
                const auto until = static_cast<std::int64_t>(copied) * settings.audioRate / settings.fps;
                // Taken from running totals, so rounding does not add up: at 44100 Hz and 24 fps
                // the totals 1837 and 3675 give counts of 1837 and 1838.
                const int count = static_cast<int>(until - soundFrames);
                soundtrack->read(sound.data(), count);
                if (!encoder.writeAudio(sound.data(), count)) {
                    error = encoder.error();
                    return false;
                }
                soundFrames = until;
            }
            // Called once the picture and its sound are handed over. Returning false ends the join
            // without finish, so what the sink holds is not a complete video.
            if (progress && !progress(copied)) {
                error = "stopped";
                return false;
            }
        }
    }
    if (!encoder.finish()) {
        error = encoder.error();
        return false;
    }
    return true;
}

// write reads the pieces from disk, so this must come after it. The results of unlink are ignored;
// a piece already gone is no error.
void PieceJoin::removePieces() const {
    for (const Piece& piece : pieces_) ::unlink(piece.path.c_str());
}

}  // namespace kelm
