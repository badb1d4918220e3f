/*
 * Delivers a sound file as stereo floats at the file's own rate, which rate() tells the caller.
 * open validates the file, sizes chunk_ for its channel count and seeks to the start; read then
 * decodes through chunk_ and keeps two channels. Once ended_ is set, read gives silence until the
 * next open.
 */
#include "video/soundtrack_reader.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>

#include "platform/file_io.h"

namespace kelm {

namespace {
constexpr int kChunkFrames = 4096;
constexpr int kMaxChannels = 64;
constexpr int kMaxRate = 384000;
}  // namespace

SoundtrackReader::~SoundtrackReader() {
    if (file_) sf_close(file_);
}

bool SoundtrackReader::open(const std::string& path, std::uint32_t startMs, std::string& error) {
    if (file_) sf_close(file_);
    file_ = nullptr;
    if (path.empty()) {
        error = "the settings name no soundtrack";
        return false;
    }
    // A regular file only, as every data file: a FIFO would hang the render,
    // a device feed it for ever, a link read someone else's file.
    std::string why;
    const int fd = openRegularFile(path, &why);
    if (fd < 0) {
        error = "cannot read " + path + ": " + why;
        return false;
    }
    SF_INFO info{};
    // SF_TRUE hands the descriptor over, so sf_close closes it too.
    SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
    if (!file) {
        error = "cannot read " + path + ": " + sf_strerror(nullptr);
        return false;
    }
    // The channel limit also bounds chunk_: 4096 frames of 64 floats are 1 MiB.
    if (info.channels < 1 || info.channels > kMaxChannels || info.samplerate < 1 || info.samplerate > kMaxRate) {
        error = path + " has " + std::to_string(info.channels) + " channels at " + std::to_string(info.samplerate) +
                " Hz, which cannot be played";
        sf_close(file);
        return false;
    }
    file_ = file;
    rate_ = info.samplerate;
    channels_ = info.channels;
    chunk_.assign(static_cast<std::size_t>(kChunkFrames) * channels_, 0.0f);
    // Computed in 64 bits and rounded down to a whole frame: 1500 ms at 44100 Hz is frame 66150.
    const std::int64_t start = static_cast<std::int64_t>(startMs) * rate_ / 1000;
    // A start past the end of the track is all silence.
    ended_ = start >= info.frames;
    if (!ended_ && start > 0 && sf_seek(file_, start, SEEK_SET) != start) {
        error = "cannot seek in " + path + ": " + sf_strerror(file_);
        sf_close(file_);
        file_ = nullptr;
        return false;
    }
    return true;
}

void SoundtrackReader::read(float* stereo, int frames) {
    while (frames > 0) {
        const int want = std::min(frames, kChunkFrames);
        const sf_count_t got = (file_ && !ended_) ? sf_readf_float(file_, chunk_.data(), want) : 0;
        // The end of the track, a read error and a reader with no open file all land here; the
        // rest of the request is zeroed, so the caller gets its full count.
        if (got <= 0) {
            ended_ = true;
            std::memset(stereo, 0, sizeof(float) * 2 * static_cast<std::size_t>(frames));
            return;
        }
        for (sf_count_t i = 0; i < got; ++i) {
            const float* frame = &chunk_[static_cast<std::size_t>(i) * channels_];
            stereo[2 * i] = frame[0];
            stereo[2 * i + 1] = channels_ > 1 ? frame[1] : frame[0];
        }
        stereo += 2 * got;
        frames -= static_cast<int>(got);
    }
}

}  // namespace kelm
