/*
 * Reads a sound file through libsndfile chunk by chunk and appends each frame as a left and right
 * float to one buffer. Channel count and sample rate are checked first, because the chunk size and
 * the length limit are computed from them. The track is emptied at the start and again on failures
 * after reading began, and its frame count and rate are filled in only on success.
 */
#include "audio/decoded_track.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/file_io.h"
#include "platform/run_folder.h"

namespace kelm {
namespace {

constexpr int kChunkFrames = 16384;
// Bounds the chunk buffer: 16384 frames of 64 floats are 4 MiB.
constexpr int kMaxChannels = 64;
constexpr int kMaxRate = 384000;

struct SndFileCloser {
    SNDFILE* file;
    ~SndFileCloser() {
        if (file != nullptr) sf_close(file);
    }
};

}  // namespace

bool decodeTrack(const char* path, DecodedTrack& track, std::string& error) {
    track = DecodedTrack{};
    if (path == nullptr || path[0] == '\0') {
        error = "no file name";
        return false;
    }
    // A regular file only, as every data file: never a FIFO or a device,
    // which would wait or read for ever, and never a link.
    const int fd = openRegularFile(readablePath(path), &error);
    if (fd < 0) return false;
    // libsndfile expects the format field to be zero when it opens a file for reading, hence the
    // braces.
    SF_INFO info{};
    // SF_TRUE hands the descriptor to libsndfile, so sf_close closes it too and this function must
    // not.
    SndFileCloser file{sf_open_fd(fd, SFM_READ, &info, SF_TRUE)};
    if (file.file == nullptr) {
        // There is no handle to ask, and a null one yields the error of the failed open.
        error = sf_strerror(nullptr);
        return false;
    }
    if (info.channels < 1 || info.channels > kMaxChannels) {
        error = "unsupported channel count " + std::to_string(info.channels);
        return false;
    }
    if (info.samplerate < 1 || info.samplerate > kMaxRate) {
        error = "unsupported sample rate " + std::to_string(info.samplerate);
        return false;
    }
    // At 48000 Hz this is 57,600,000 frames.
    const std::int64_t maxFrames = static_cast<std::int64_t>(info.samplerate) * kMaxTrackSeconds;
    // The header's length is only a hint (MP3 and damaged files may be wrong).
    if (info.frames > 0) track.samples.reserve(static_cast<std::size_t>(std::min<std::int64_t>(info.frames, maxFrames)) * 2);

    std::vector<float> chunk(static_cast<std::size_t>(kChunkFrames) * info.channels);
    std::int64_t frames = 0;
    for (;;) {
        const sf_count_t got = sf_readf_float(file.file, chunk.data(), kChunkFrames);
        // Zero means the end or a read error; the checks after the loop tell them apart.
        if (got <= 0) break;
        // Tested before appending, so the samples never pass the limit; a track of exactly
        // maxFrames is accepted.
        if (frames + got > maxFrames) {
            error = "track longer than " + std::to_string(kMaxTrackSeconds) + " seconds";
            track = DecodedTrack{};
            return false;
        }
        for (sf_count_t i = 0; i < got; ++i) {
            // With six channels, frame 2 starts at index 12, and floats 12 and 13 are kept.
            const float* frame = &chunk[static_cast<std::size_t>(i) * info.channels];
            track.samples.push_back(frame[0]);
            track.samples.push_back(info.channels > 1 ? frame[1] : frame[0]);
        }
        frames += got;
    }
    // A read error fails the call only when nothing was decoded; otherwise the frames read before
    // it are kept as the track.
    if (sf_error(file.file) != SF_ERR_NO_ERROR && frames == 0) {
        error = sf_strerror(file.file);
        track = DecodedTrack{};
        return false;
    }
    if (frames == 0) {
        error = "no audio frames";
        track = DecodedTrack{};
        return false;
    }
    track.frames = frames;
    track.rate = info.samplerate;
    return true;
}

}  // namespace kelm
