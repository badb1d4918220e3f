/*
 * Turns RGB frames and stereo floats into a video file through FFmpeg, with all bytes going out
 * through a ByteSink. Opening checks the settings, then sets up the container, the streams and the
 * header, in that order. Pictures are converted, encoded and muxed; in copying mode ready packets
 * go straight to the muxer. Sound passes through a resampler and a queue that cuts it into the
 * encoder's packet size. finish has to be called to drain these stages and complete the file. A
 * failure sticks in Impl, and later writes are refused.
 */
#include "video/video_encoder.h"

#include <algorithm>
#include <cerrno>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace kelm {

namespace {

constexpr int kIoBufferBytes = 1 << 16;
constexpr int kFallbackAudioRate = 48000;
// writeAudio converts at most this many frames at a time.
constexpr int kAudioChunkFrames = 8192;
// x264's and x265's frame threads: each keeps pictures of its own, and left
// to pick they take 1.5 per core, which at 1080p on 15 cores holds more
// memory (800 MB) than the drawing does. The drawing is the slower side of a
// render, so a few keep up with it.
constexpr int kEncoderThreads = 4;
// Frames the rate control looks ahead: at the "medium" preset x264 keeps 40,
// about 5 MB each at 1080p. Ten gave the same file size and the same distance
// from a lossless render of the under-water section.
constexpr int kLookaheadFrames = 10;
// Sound frames per packet of a codec that takes any count (PCM).
constexpr int kVariableFrameSize = 1024;

std::string avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// FFmpeg's own chatter (x264's statistics) stays quiet; errors still show.
void quietLibraries() {
    // The initialiser of a local static runs once, even with several threads arriving together, so
    // later calls leave the log level alone.
    static const bool once = [] {
        av_log_set_level(AV_LOG_ERROR);
        return true;
    }();
    (void)once;
}

const char* muxerName(VideoContainer c) {
    switch (c) {
    case VideoContainer::Mp4: return "mp4";
    case VideoContainer::Mkv: return "matroska";
    case VideoContainer::Mov: return "mov";
    }
    return "";
}

// `encoder` is the name FFmpeg is asked for, `title` the one error messages show. Asking by name
// matters because FFmpeg can have several encoders for one codec, and the options set in openVideo
// belong to these.
struct VideoEncoderInfo {
    const char* encoder;
    const char* title;
};

VideoEncoderInfo videoEncoderOf(VideoCodec c) {
    switch (c) {
    case VideoCodec::H264: return {"libx264", "H.264"};
    case VideoCodec::H265: return {"libx265", "H.265"};
    case VideoCodec::Ffv1: return {"ffv1", "FFV1"};
    case VideoCodec::ProRes: return {"prores_ks", "ProRes"};
    }
    return {"", ""};
}

AVPixelFormat avPixelFormat(PixelFormat f) {
    switch (f) {
    case PixelFormat::Yuv420p: return AV_PIX_FMT_YUV420P;
    case PixelFormat::Yuv444p: return AV_PIX_FMT_YUV444P;
    case PixelFormat::Yuv420p10: return AV_PIX_FMT_YUV420P10LE;
    case PixelFormat::Yuv422p10: return AV_PIX_FMT_YUV422P10LE;
    case PixelFormat::Yuv444p10: return AV_PIX_FMT_YUV444P10LE;
    }
    return AV_PIX_FMT_NONE;
}

// The converter in openAudio produces `sampleFormat`. FLTP is planar, with one buffer per channel;
// FLT and S32 interleave both channels in one buffer.
struct AudioEncoderInfo {
    const char* encoder;
    const char* title;
    AVSampleFormat sampleFormat;
};

// FLAC and PCM keep 24 bits of the decoded track.
AudioEncoderInfo audioEncoderOf(AudioCodec c) {
    switch (c) {
    case AudioCodec::Aac: return {"aac", "AAC", AV_SAMPLE_FMT_FLTP};
    case AudioCodec::Opus: return {"libopus", "Opus", AV_SAMPLE_FMT_FLT};
    case AudioCodec::Flac: return {"flac", "FLAC", AV_SAMPLE_FMT_S32};
    case AudioCodec::Pcm: return {"pcm_s24le", "PCM", AV_SAMPLE_FMT_S32};
    }
    return {"", "", AV_SAMPLE_FMT_NONE};
}

bool checkSettings(const VideoSettings& s, VideoContainer& container, std::string& error) {
    if (!containerForName(s.fileName, container, error)) return false;
    const PixelFormat pixels = pixelFormatOf(s.format);
    // Formats that halve the colour planes need even sizes. 4:2:0 halves both directions, 4:2:2
    // only the width, so 1920 x 1081 passes in 4:2:2 but not in 4:2:0, and 4:4:4 takes odd sizes.
    const bool halfWidth = pixels != PixelFormat::Yuv444p && pixels != PixelFormat::Yuv444p10;
    const bool halfHeight = pixels == PixelFormat::Yuv420p || pixels == PixelFormat::Yuv420p10;
    if (s.width <= 0 || s.height <= 0 || (halfWidth && s.width % 2 != 0) || (halfHeight && s.height % 2 != 0)) {
        error = std::string(nameOf(pixels)) + " needs an even width" + (halfHeight ? " and height" : "") + ", not " +
                std::to_string(s.width) + " x " + std::to_string(s.height);
        return false;
    }
    if (s.fps <= 0) {
        error = "the frame rate must be above 0";
        return false;
    }
    if (!checkVideoFormat(container, s.format, s.audioRate > 0, error)) return false;
    const VideoEncoderInfo video = videoEncoderOf(s.format.videoCodec);
    if (!avcodec_find_encoder_by_name(video.encoder)) {
        error = std::string("this FFmpeg has no ") + video.encoder + " encoder (Debian's libavcodec has it)";
        return false;
    }
    const AudioEncoderInfo audio = audioEncoderOf(s.format.audioCodec);
    // An audioRate of 0 or less means a silent video, here and in the open functions, so a missing
    // sound encoder does not matter then.
    if (s.audioRate > 0 && !avcodec_find_encoder_by_name(audio.encoder)) {
        error = std::string("this FFmpeg has no ") + audio.encoder + " encoder (Debian's libavcodec has it)";
        return false;
    }
    return true;
}

// The encoder's own rate when it takes the track's, else a common one.
int audioRateFor(const AVCodec* codec, int rate) {
    // A null list means the codec states no limit; otherwise the list ends in 0. Opus does not
    // take 44100 Hz, so such a track is encoded at 48000 and the converter in openAudio resamples
    // it.
    if (!codec->supported_samplerates) return rate;
    for (const int* r = codec->supported_samplerates; *r; ++r)
        if (*r == rate) return rate;
    return kFallbackAudioRate;
}

// Reads back what the sink holds, for the MP4 muxer's second pass, which
// moves the index in front of the pictures.
struct ReadBack {
    ByteSink* sink;
    std::string* error;
    // A read position of its own, passed to readAt on each call, because the muxer goes on writing
    // to the same sink during the second pass.
    std::int64_t position = 0;

    static int read(void* opaque, std::uint8_t* data, int size) {
        auto* self = static_cast<ReadBack*>(opaque);
        const std::int64_t n = self->sink->readAt(self->position, data, static_cast<std::size_t>(size), *self->error);
        if (n < 0) return AVERROR(EIO);
        // FFmpeg wants the end of the file as this code, not as a count of 0.
        if (n == 0) return AVERROR_EOF;
        self->position += n;
        return static_cast<int>(n);
    }

    static std::int64_t seek(void* opaque, std::int64_t offset, int whence) {
        auto* self = static_cast<ReadBack*>(opaque);
        // With this flag FFmpeg asks for the size and expects the position to stay where it is.
        if (whence & AVSEEK_SIZE) return self->sink->size();
        switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET: self->position = offset; break;
        case SEEK_CUR: self->position += offset; break;
        case SEEK_END: self->position = self->sink->size() + offset; break;
        default: return AVERROR(EINVAL);
        }
        return self->position;
    }
};

}  // namespace

// Owns the FFmpeg objects, except that the two streams belong to `format`; the sink is borrowed
// and must outlive the writing. FFmpeg keeps a pointer to this object for its callbacks, so it
// must not move, and VideoEncoder holds it on the heap.
struct VideoEncoder::Impl {
    ByteSink* sink = nullptr;
    std::string error;
    // The callbacks can return only a number to FFmpeg, so the sink's message waits here until
    // fail picks it up.
    std::string sinkError;
    VideoSettings settings;
    VideoContainer container = VideoContainer::Mp4;

    AVFormatContext* format = nullptr;
    AVIOContext* io = nullptr;
    AVCodecContext* video = nullptr;  // null while the video is copied
    AVStream* videoStream = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* audioStream = nullptr;
    SwsContext* scale = nullptr;
    SwrContext* resample = nullptr;
    AVAudioFifo* fifo = nullptr;
    AVFrame* picture = nullptr;
    AVFrame* sound = nullptr;
    AVPacket* packet = nullptr;
    std::vector<std::uint8_t> converted[2];  // one buffer per plane of the sound encoder's format
    int convertedCapacity = 0;               // in frames
    int soundFrameSize = 0;
    // Pictures accepted so far, which is also the timestamp of the next one to encode.
    std::int64_t frames = 0;
    // Sound frames sent to the encoder so far, in units of its sample rate.
    std::int64_t audioPts = 0;
    // True from a successful writeHeader until finish succeeds; the write calls refuse to run
    // outside that span.
    bool headerWritten = false;
    bool failed = false;

    // Copes with an open that stopped halfway, as the pointers not yet set are null. It writes no
    // trailer, so without finish the file stays incomplete.
    ~Impl() {
        av_packet_free(&packet);
        av_frame_free(&picture);
        av_frame_free(&sound);
        if (fifo) av_audio_fifo_free(fifo);
        swr_free(&resample);
        sws_freeContext(scale);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        if (format) avformat_free_context(format);
        if (io) {
            // The buffer is freed through the context because FFmpeg may have replaced the one
            // allocated in openContainer, and avio_context_free leaves it alone.
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }

    // The sink's own reason (a full disk) comes before FFmpeg's plain I/O error.
    bool fail(const std::string& what, int code) {
        // Returns false so that callers can fail and return in one statement.
        failed = true;
        error = what + ": " + (sinkError.empty() ? avError(code) : sinkError);
        return false;
    }

    static int writeBytes(void* opaque, std::uint8_t* data, int size) {
        auto* self = static_cast<Impl*>(opaque);
        if (!self->sink->write(data, static_cast<std::size_t>(size), self->sinkError)) return AVERROR(EIO);
        return size;
    }

    static std::int64_t seekBytes(void* opaque, std::int64_t offset, int whence) {
        auto* self = static_cast<Impl*>(opaque);
        if (whence & AVSEEK_SIZE) return self->sink->size();
        const std::int64_t at = self->sink->seek(offset, whence & ~AVSEEK_FORCE, self->sinkError);
        return at < 0 ? AVERROR(EIO) : at;
    }

    // The muxer opens the file a second time, for reading only, to move the
    // index to the front.
    static int openAgain(AVFormatContext* s, AVIOContext** pb, const char*, int flags, AVDictionary**) {
        auto* self = static_cast<Impl*>(s->opaque);
        if (flags & AVIO_FLAG_WRITE) return AVERROR(EPERM);
        auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
        // Shares sinkError, so a failed read in the second pass reports the sink's reason too.
        auto* reader = new ReadBack{self->sink, &self->sinkError};
        *pb = buffer ? avio_alloc_context(buffer, kIoBufferBytes, 0, reader, &ReadBack::read, nullptr, &ReadBack::seek)
                     : nullptr;
        // From here the context owns the buffer and the reader, and closeAgain frees them; on
        // failure both are freed below.
        if (*pb) return 0;
        av_free(buffer);
        delete reader;
        return AVERROR(ENOMEM);
    }

    static int closeAgain(AVFormatContext*, AVIOContext* pb) {
        if (!pb) return 0;
        // Must come before the context is freed, as the context holds the only pointer to the
        // reader.
        delete static_cast<ReadBack*>(pb->opaque);
        av_freep(&pb->buffer);
        avio_context_free(&pb);
        return 0;
    }

    bool openContainer() {
        // The file name is only noted in the context; no file is opened, since the bytes go
        // through `io`.
        int r = avformat_alloc_output_context2(&format, av_guess_format(muxerName(container), nullptr, nullptr),
                                               nullptr, settings.fileName.c_str());
        auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
        if (buffer) io = avio_alloc_context(buffer, kIoBufferBytes, 1, this, nullptr, &Impl::writeBytes, &Impl::seekBytes);
        // A context that could not be made has not taken over the buffer; av_free accepts null if
        // the buffer was what failed.
        if (!io) av_free(buffer);
        packet = av_packet_alloc();
        if (r < 0 || !format || !io || !packet) return fail("cannot set up the video file", r < 0 ? r : AVERROR(ENOMEM));
        format->pb = io;
        format->opaque = this;
        format->io_open = &Impl::openAgain;
        format->io_close2 = &Impl::closeAgain;
        // Metadata has to be in place before the header is written.
        if (!settings.tagName.empty()) av_dict_set(&format->metadata, settings.tagName.c_str(), settings.tagValue.c_str(), 0);
        return true;
    }

    bool indexFirst() const { return container == VideoContainer::Mp4 || container == VideoContainer::Mov; }

    // For copied video, which has no encoder context to take the tags from. The MPEG range is the
    // limited one, 16 to 235 for 8-bit brightness.
    void tagColours(AVCodecParameters* par) const {
        par->color_space = AVCOL_SPC_BT709;
        par->color_primaries = AVCOL_PRI_BT709;
        par->color_trc = AVCOL_TRC_BT709;
        par->color_range = AVCOL_RANGE_MPEG;
    }

    void setUpVideoStream() {
        // Only a wish: the muxer may choose another time base when it writes the header, which is
        // why writePacket rescales.
        videoStream->time_base = AVRational{1, settings.fps};
        videoStream->avg_frame_rate = AVRational{settings.fps, 1};
        // QuickTime and Apple's players want H.265 tagged as parameter sets up front.
        if (settings.format.videoCodec == VideoCodec::H265 && indexFirst())
            videoStream->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');
    }

    bool openVideo() {
        const VideoEncoderInfo info = videoEncoderOf(settings.format.videoCodec);
        const AVCodec* codec = avcodec_find_encoder_by_name(info.encoder);
        videoStream = avformat_new_stream(format, nullptr);
        video = codec ? avcodec_alloc_context3(codec) : nullptr;
        if (!videoStream || !video) return fail("cannot set up the video stream", AVERROR(ENOMEM));
        const PixelFormat pixels = pixelFormatOf(settings.format);
        video->width = settings.width;
        video->height = settings.height;
        video->pix_fmt = avPixelFormat(pixels);
        // One tick is one frame, so a picture's timestamp is simply its number.
        video->time_base = AVRational{1, settings.fps};
        video->framerate = AVRational{settings.fps, 1};
        video->sample_aspect_ratio = AVRational{1, 1};
        video->colorspace = AVCOL_SPC_BT709;
        video->color_primaries = AVCOL_PRI_BT709;
        video->color_trc = AVCOL_TRC_BT709;
        video->color_range = AVCOL_RANGE_MPEG;
        // Containers with this flag keep the codec's parameter sets in their own header instead of
        // in the stream; the encoder must know before it is opened.
        if (format->oformat->flags & AVFMT_GLOBALHEADER) video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        std::string what = std::string("cannot start the ") + info.title + " encoder";
        switch (settings.format.videoCodec) {
        case VideoCodec::H264:
        case VideoCodec::H265:
            av_opt_set(video->priv_data, "preset", presetOf(settings.format).c_str(), 0);
            av_opt_set_double(video->priv_data, "crf", qualityOf(settings.format), 0);
            video->thread_count = kEncoderThreads;
            // x265 takes its own options as one string, and its messages do not pass through
            // FFmpeg's log level, hence the separate log-level.
            if (settings.format.videoCodec == VideoCodec::H265)
                av_opt_set(video->priv_data, "x265-params",
                           ("log-level=error:pools=4:frame-threads=2:rc-lookahead=" + std::to_string(kLookaheadFrames)).c_str(), 0);
            else
                av_opt_set_int(video->priv_data, "rc-lookahead", kLookaheadFrames, 0);
            what += " (preset \"" + presetOf(settings.format) + "\")";
            break;
        case VideoCodec::Ffv1:
            // Version 3 in slices, each frame on its own: cut anywhere, checked by CRCs.
            av_opt_set_int(video->priv_data, "level", 3, 0);
            av_opt_set_int(video->priv_data, "slicecrc", 1, 0);
            video->gop_size = 1;
            // 0 lets FFmpeg choose the thread count from the processor.
            video->thread_count = 0;
            break;
        case VideoCodec::ProRes:
            av_opt_set(video->priv_data, "profile", pixels == PixelFormat::Yuv444p10 ? "4444" : "hq", 0);
            video->thread_count = 0;
            break;
        }
        int r = avcodec_open2(video, codec, nullptr);
        if (r < 0) return fail(what, r);
        r = avcodec_parameters_from_context(videoStream->codecpar, video);
        if (r < 0) return fail("cannot set up the video stream", r);
        // Has to follow the copying of the parameters, which overwrites codec_tag and would undo
        // the H.265 tag.
        setUpVideoStream();

        // One picture serves the whole run. Its format and size must be set before
        // av_frame_get_buffer, which works out the planes from them.
        picture = av_frame_alloc();
        if (!picture) return fail("cannot set up the video stream", AVERROR(ENOMEM));
        picture->format = video->pix_fmt;
        picture->width = video->width;
        picture->height = video->height;
        picture->colorspace = video->colorspace;
        picture->color_primaries = video->color_primaries;
        picture->color_trc = video->color_trc;
        picture->color_range = video->color_range;
        r = av_frame_get_buffer(picture, 0);
        if (r < 0) return fail("cannot set up the video stream", r);
        // RGB as drawn to BT.709 in the video range, the tags above.
        scale = sws_getContext(settings.width, settings.height, AV_PIX_FMT_RGB24, settings.width, settings.height,
                               video->pix_fmt, SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
        if (!scale) return fail("cannot set up the colour conversion", AVERROR(EINVAL));
        // swscale would otherwise use BT.601 coefficients, and the colours would not match the
        // tags. The 1 is full range for the RGB side, the first 0 limited range for the output;
        // the rest leaves brightness, contrast and saturation neutral, 1 << 16 standing for 1.0.
        sws_setColorspaceDetails(scale, sws_getCoefficients(SWS_CS_DEFAULT), 1, sws_getCoefficients(SWS_CS_ITU709),
                                 0, 0, 1 << 16, 1 << 16);
        return true;
    }

    bool openCopiedVideo(const AVCodecParameters& copied) {
        // `video` stays null on this path, and that is how copyPacket and writeFrame tell which
        // mode they are in.
        videoStream = avformat_new_stream(format, nullptr);
        if (!videoStream) return fail("cannot set up the video stream", AVERROR(ENOMEM));
        int r = avcodec_parameters_copy(videoStream->codecpar, &copied);
        if (r < 0) return fail("cannot set up the video stream", r);
        // The tag of the pieces' container means nothing in another one.
        videoStream->codecpar->codec_tag = 0;
        tagColours(videoStream->codecpar);
        setUpVideoStream();
        return true;
    }

    bool openAudio() {
        const AudioEncoderInfo info = audioEncoderOf(settings.format.audioCodec);
        const AVCodec* codec = avcodec_find_encoder_by_name(info.encoder);
        audioStream = avformat_new_stream(format, nullptr);
        audio = codec ? avcodec_alloc_context3(codec) : nullptr;
        if (!audioStream || !audio) return fail("cannot set up the audio stream", AVERROR(ENOMEM));
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        const int rate = audioRateFor(codec, settings.audioRate);
        audio->sample_fmt = info.sampleFormat;
        audio->sample_rate = rate;
        audio->time_base = AVRational{1, rate};
        // Only the lossy codecs have a bit rate to aim at; 192 kbit/s becomes 192000.
        if (settings.format.audioCodec == AudioCodec::Aac || settings.format.audioCodec == AudioCodec::Opus)
            audio->bit_rate = static_cast<std::int64_t>(audioBitrateKbpsOf(settings.format)) * 1000;
        if (info.sampleFormat == AV_SAMPLE_FMT_S32) audio->bits_per_raw_sample = 24;
        int r = av_channel_layout_copy(&audio->ch_layout, &stereo);
        if (r < 0) return fail("cannot set up the audio stream", r);
        if (format->oformat->flags & AVFMT_GLOBALHEADER) audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        r = avcodec_open2(audio, codec, nullptr);
        if (r < 0) return fail(std::string("cannot start the ") + info.title + " encoder", r);
        r = avcodec_parameters_from_context(audioStream->codecpar, audio);
        if (r < 0) return fail("cannot set up the audio stream", r);
        audioStream->time_base = audio->time_base;

        // From interleaved float stereo at the track's rate to the encoder's sample format and
        // rate.
        r = swr_alloc_set_opts2(&resample, &stereo, info.sampleFormat, rate, &stereo, AV_SAMPLE_FMT_FLT,
                                settings.audioRate, 0, nullptr);
        if (r < 0 || (r = swr_init(resample)) < 0) return fail("cannot set up the sound conversion", r);
        const bool planar = av_sample_fmt_is_planar(info.sampleFormat) != 0;
        // Bytes per sound frame in one buffer: 4 per plane for AAC's planar floats, 8 for Opus,
        // which has both channels side by side.
        const int bytes = av_get_bytes_per_sample(info.sampleFormat) * (planar ? 1 : 2);
        // An upper bound for one chunk, with some room to spare. 8192 frames at 44100 Hz become
        // about 8917 at 48000, so a buffer of the input's size would be too small.
        convertedCapacity = swr_get_out_samples(resample, kAudioChunkFrames) + 64;
        for (int plane = 0; plane < (planar ? 2 : 1); ++plane)
            converted[plane].resize(static_cast<std::size_t>(convertedCapacity) * static_cast<std::size_t>(bytes));
        // Known only once the encoder is open; 0 means that it takes any count.
        soundFrameSize = audio->frame_size > 0 ? audio->frame_size : kVariableFrameSize;
        // A starting size only: the queue grows when a write needs more.
        fifo = av_audio_fifo_alloc(info.sampleFormat, 2, soundFrameSize * 8);
        sound = av_frame_alloc();
        if (!fifo || !sound) return fail("cannot set up the audio stream", AVERROR(ENOMEM));
        sound->format = info.sampleFormat;
        sound->sample_rate = rate;
        // Sets the size of the buffer allocated below, so sendSound must never be given more than
        // soundFrameSize.
        sound->nb_samples = soundFrameSize;
        r = av_channel_layout_copy(&sound->ch_layout, &stereo);
        if (r < 0 || (r = av_frame_get_buffer(sound, 0)) < 0) return fail("cannot set up the audio stream", r);
        return true;
    }

    bool writeHeader() {
        AVDictionary* options = nullptr;
        // Makes the muxer reopen the file through openAgain when the trailer is written.
        if (indexFirst()) av_dict_set(&options, "movflags", "+faststart", 0);
        const int r = avformat_write_header(format, &options);
        av_dict_free(&options);
        headerWritten = r >= 0 || fail("cannot write the video file's header", r);
        return headerWritten;
    }

    bool writePacket(AVStream* stream, AVRational from) {
        // From ticks of the source to ticks of the stream: frame 45 at 30 frames/s becomes 1500 in
        // Matroska's milliseconds.
        av_packet_rescale_ts(packet, from, stream->time_base);
        packet->stream_index = stream->index;
        // The muxer holds packets back until it can order both streams by time. It takes over the
        // packet's data and leaves the packet blank, ready for reuse.
        const int r = av_interleaved_write_frame(format, packet);
        return r >= 0 || fail("cannot write the video", r);
    }

    // Sends one frame (null: the end) and writes every packet that comes out.
    bool encode(AVCodecContext* codec, AVStream* stream, const AVFrame* frame) {
        const char* what = codec == video ? "cannot encode the video" : "cannot encode the sound";
        int r = avcodec_send_frame(codec, frame);
        if (r < 0) return fail(what, r);
        // One frame may yield no packet or several, as encoders look ahead and reorder. EAGAIN
        // asks for the next frame, EOF ends the drain after a null frame. Emptying the encoder
        // each time keeps it ready to accept the next frame.
        for (;;) {
            r = avcodec_receive_packet(codec, packet);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0) return fail(what, r);
            // Each picture lasts one frame, the last one too.
            if (codec == video && packet->duration == 0) packet->duration = 1;
            if (!writePacket(stream, codec->time_base)) return false;
        }
    }

    bool sendSound(int count) {
        // The encoder may still hold the buffer of the previous packet; this gives the frame a new
        // one in that case.
        int r = av_frame_make_writable(sound);
        if (r < 0) return fail("cannot encode the sound", r);
        sound->nb_samples = count;
        if (av_audio_fifo_read(fifo, reinterpret_cast<void**>(sound->data), count) != count)
            return fail("cannot encode the sound", AVERROR_BUG);
        sound->pts = audioPts;
        audioPts += count;
        return encode(audio, audioStream, sound);
    }

    bool queueConverted(int count) {
        // `count` comes straight from convert, where a negative value is an FFmpeg error code.
        if (count < 0) return fail("cannot convert the sound", count);
        void* planes[2] = {converted[0].data(), converted[1].data()};
        if (count > 0 && av_audio_fifo_write(fifo, planes, count) != count)
            return fail("cannot convert the sound", AVERROR(ENOMEM));
        // Sends full packets only and leaves the remainder for the next call: of 8917 queued
        // frames, AAC with 1024 per packet takes eight packets, and 725 stay.
        while (av_audio_fifo_size(fifo) >= soundFrameSize)
            if (!sendSound(soundFrameSize)) return false;
        return true;
    }

    int convert(const float* stereo, int count) {
        const std::uint8_t* in[1] = {reinterpret_cast<const std::uint8_t*>(stereo)};
        std::uint8_t* out[2] = {converted[0].data(), converted[1].data()};
        // A null input with a count of 0 asks the resampler for the frames it still holds back.
        return swr_convert(resample, out, convertedCapacity, stereo ? in : nullptr, count);
    }

    bool begin(const VideoSettings& s, ByteSink& target, std::string& outError) {
        sink = &target;
        settings = s;
        quietLibraries();
        // Also fills in `container`, which openContainer and indexFirst depend on, so this step
        // comes first.
        if (!checkSettings(s, container, outError)) {
            failed = true;
            error = outError;
            return false;
        }
        return true;
    }
};

VideoEncoder::VideoEncoder() : impl_(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
VideoEncoder::~VideoEncoder() = default;

bool VideoEncoder::check(const VideoSettings& settings, std::string& error) {
    quietLibraries();
    VideoContainer container;
    return checkSettings(settings, container, error);
}

bool VideoEncoder::open(const VideoSettings& settings, ByteSink& sink, std::string& error) {
    // A fresh Impl drops the state of an earlier run, its failure and its counters included. After
    // a failed open it stays in place, so error() still answers and the write calls return false.
    impl_ = std::make_unique<Impl>();
    Impl& m = *impl_;
    bool ok = m.begin(settings, sink, error) && m.openContainer() && m.openVideo() &&
              (settings.audioRate <= 0 || m.openAudio()) && m.writeHeader();
    if (!ok) error = m.error;
    return ok;
}

bool VideoEncoder::openCopying(const VideoSettings& settings, const AVCodecParameters& copied, ByteSink& sink,
                               std::string& error) {
    impl_ = std::make_unique<Impl>();
    Impl& m = *impl_;
    // `copied` is needed only during this call, since the stream gets its own copy of the
    // parameters.
    bool ok = m.begin(settings, sink, error) && m.openContainer() && m.openCopiedVideo(copied) &&
              (settings.audioRate <= 0 || m.openAudio()) && m.writeHeader();
    if (!ok) error = m.error;
    return ok;
}

bool VideoEncoder::writeFrame(const std::uint8_t* rgbTopRowFirst) {
    Impl& m = *impl_;
    if (m.failed || !m.headerWritten || !m.video) return false;
    // The encoder may still refer to earlier pictures while it looks ahead; writing into a buffer
    // it shares would change them.
    const int r = av_frame_make_writable(m.picture);
    if (r < 0) return m.fail("cannot encode the video", r);
    const std::uint8_t* source[1] = {rgbTopRowFirst};
    // Rows are expected without padding, three bytes a pixel: 5760 bytes for a width of 1920.
    const int stride[1] = {m.settings.width * 3};
    sws_scale(m.scale, source, stride, 0, m.settings.height, m.picture->data, m.picture->linesize);
    m.picture->pts = m.frames;
    if (!m.encode(m.video, m.videoStream, m.picture)) return false;
    // Counts pictures handed to the encoder, some of which may not have come out as packets yet.
    ++m.frames;
    return true;
}

bool VideoEncoder::copyPacket(AVPacket& packet) {
    Impl& m = *impl_;
    if (m.failed || !m.headerWritten || m.video) return false;
    av_packet_unref(m.packet);
    // Takes the data out of the caller's packet and leaves it blank, even when the write then
    // fails. A call refused above leaves it as it was.
    av_packet_move_ref(m.packet, &packet);
    // The packet's timestamps must therefore count frames of the output, not ticks of the file it
    // was read from.
    if (!m.writePacket(m.videoStream, AVRational{1, m.settings.fps})) return false;
    ++m.frames;
    return true;
}

bool VideoEncoder::writeAudio(const float* stereo, int frames) {
    Impl& m = *impl_;
    if (m.failed || !m.headerWritten || !m.audio) return false;
    while (frames > 0) {
        // The buffers in `converted` are sized for one chunk, so 20000 frames go through as 8192,
        // 8192 and 3616.
        const int n = std::min(frames, kAudioChunkFrames);
        if (!m.queueConverted(m.convert(stereo, n))) return false;
        stereo += static_cast<std::size_t>(n) * 2;
        frames -= n;
    }
    return true;
}

bool VideoEncoder::finish() {
    Impl& m = *impl_;
    if (m.failed || !m.headerWritten) return false;
    if (m.audio) {
        // The order follows the path of the sound: the resampler's tail goes into the queue, the
        // queue's rest into the encoder, and only then is the encoder told that the end has come.
        // Draining the encoder earlier would make it refuse what follows.
        if (!m.queueConverted(m.convert(nullptr, 0))) return false;
        // The last frame may be short: every codec here takes that.
        const int rest = av_audio_fifo_size(m.fifo);
        if (rest > 0 && !m.sendSound(rest)) return false;
        if (!m.encode(m.audio, m.audioStream, nullptr)) return false;
    }
    if (m.video && !m.encode(m.video, m.videoStream, nullptr)) return false;
    // Writes out the packets still held for ordering and completes the index, so both encoders
    // must be drained by now.
    int r = av_write_trailer(m.format);
    if (r < 0) return m.fail("cannot complete the video file", r);
    // Pushes the last buffered bytes to the sink. It returns nothing, so a failed write, such as
    // on a full disk, shows only in io->error.
    avio_flush(m.io);
    if (m.io->error < 0) return m.fail("cannot complete the video file", m.io->error);
    // Makes a second finish, or a write after this one, return false.
    m.headerWritten = false;
    return true;
}

const std::string& VideoEncoder::error() const { return impl_->error; }

std::int64_t VideoEncoder::framesWritten() const { return impl_->frames; }

}  // namespace kelm
