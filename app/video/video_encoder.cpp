/*
 * Pictures and sound are encoded with FFmpeg and muxed into a ByteSink through two callbacks. open
 * builds the streams and writes the header; writeFrame and writeAudio then convert their input and
 * pass it to encode, which muxes the packets that are ready. Sound takes a longer way, through a
 * resampler and a FIFO that cuts it into frames of the codec's size. finish drains these stages in
 * order and writes the trailer. The first failure sets failed, after which the writing calls
 * return false until the next open, and the reason stays in error.
 */
#include "app/video/video_encoder.h"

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

constexpr const char* kVideoEncoder = "libx264";
constexpr const char* kAudioEncoder = "aac";
constexpr int kIoBufferBytes = 1 << 16;
constexpr std::int64_t kAudioBitRate = 192000;
constexpr int kFallbackAudioRate = 48000;
// writeAudio converts at most this many frames at a time.
constexpr int kAudioChunkFrames = 8192;

std::string avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// A dot in a folder's name does not count: "out.d/clip" gives an empty string, "out.d/clip.mp4"
// gives ".mp4".
std::string extensionOf(const std::string& name) {
    const std::size_t slash = name.find_last_of('/');
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return name.substr(dot);
}

// FFmpeg's own chatter (x264's statistics) stays quiet; errors still show.
void quietLibraries() {
    static const bool once = [] {
        av_log_set_level(AV_LOG_ERROR);
        return true;
    }();
    (void)once;
}

const AVOutputFormat* containerFor(const VideoSettings& s, std::string& error) {
    const AVOutputFormat* format = av_guess_format(nullptr, s.fileName.c_str(), nullptr);
    const std::string ext = extensionOf(s.fileName);
    // A format marked AVFMT_NOFILE does not write through an I/O context, so the sink would get
    // nothing.
    if (!format || (format->flags & AVFMT_NOFILE)) {
        error = ext.empty() ? "cannot tell the kind of video from the name \"" + s.fileName +
                                  "\": end it in .mp4 or .mkv"
                            : "no video container is known for \"" + ext + "\": use .mp4 or .mkv";
        return nullptr;
    }
    // 0 is a plain no; a muxer that cannot tell answers below 0 and is tried.
    const bool video = avformat_query_codec(format, AV_CODEC_ID_H264, FF_COMPLIANCE_NORMAL) != 0;
    // A rate of 0 or less means a video without sound, for which the container need not take AAC.
    const bool audio = s.audioRate <= 0 || avformat_query_codec(format, AV_CODEC_ID_AAC, FF_COMPLIANCE_NORMAL) != 0;
    if (!video || !audio) {
        error = "a " + ext + " file cannot hold H.264 video with AAC sound: use .mp4 or .mkv";
        return nullptr;
    }
    return format;
}

bool checkSettings(const VideoSettings& s, std::string& error) {
    // yuv420p keeps one colour sample for each 2 x 2 block of pixels, hence the even sizes.
    if (s.width <= 0 || s.height <= 0 || s.width % 2 != 0 || s.height % 2 != 0) {
        error = "H.264 in yuv420p needs an even width and height, not " + std::to_string(s.width) + " x " +
                std::to_string(s.height);
        return false;
    }
    if (s.fps <= 0) {
        error = "the frame rate must be above 0";
        return false;
    }
    if (s.quality < 0 || s.quality > kMaxVideoQuality) {
        error = "the quality runs from 0 (best) to " + std::to_string(kMaxVideoQuality);
        return false;
    }
    // Looked up by name, because openVideo sets options that belong to libx264 and not to H.264
    // encoders in general.
    if (!avcodec_find_encoder_by_name(kVideoEncoder)) {
        error = "this FFmpeg has no libx264 encoder (Debian's libavcodec has it)";
        return false;
    }
    if (s.audioRate > 0 && !avcodec_find_encoder_by_name(kAudioEncoder)) {
        error = "this FFmpeg has no AAC encoder";
        return false;
    }
    return true;
}

// The encoder's own rate when it takes the track's, else a common one.
int aacRateFor(const AVCodec* codec, int rate) {
    // A null list means the encoder states no limits. Otherwise the list ends with 0; if it has
    // 44100 but not 192000, the first is kept and the second becomes 48000.
    if (!codec->supported_samplerates) return rate;
    for (const int* r = codec->supported_samplerates; *r; ++r)
        if (*r == rate) return rate;
    return kFallbackAudioRate;
}

}  // namespace

// Everything one video needs. It owns the FFmpeg objects but not the sink, which must outlive the
// writing. Its address is handed to the I/O context, so it must stay where it is while that
// context exists.
struct VideoEncoder::Impl {
    ByteSink* sink = nullptr;
    std::string error;
    std::string sinkError;
    VideoSettings settings;

    AVFormatContext* format = nullptr;
    AVIOContext* io = nullptr;
    AVCodecContext* video = nullptr;
    AVStream* videoStream = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* audioStream = nullptr;
    SwsContext* scale = nullptr;
    SwrContext* resample = nullptr;
    AVAudioFifo* fifo = nullptr;
    AVFrame* picture = nullptr;
    AVFrame* sound = nullptr;
    AVPacket* packet = nullptr;
    std::vector<float> planar[2];
    int planarCapacity = 0;
    // Also the next picture's timestamp, in units of 1 / fps.
    std::int64_t frames = 0;
    // The next sound frame's timestamp, counted in samples at the encoder's rate.
    std::int64_t audioPts = 0;
    bool headerWritten = false;
    bool failed = false;

    // Runs after a half-finished open as well, so members may still be null. The format context
    // does not free a caller's I/O context, and that one does not free its buffer. The buffer is
    // taken from io because FFmpeg may have replaced the one given to it.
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
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }

    // The sink's own reason (a full disk) comes before FFmpeg's plain I/O error.
    bool fail(const std::string& what, int code) {
        failed = true;
        error = what + ": " + (sinkError.empty() ? avError(code) : sinkError);
        return false;
    }

    static int writeBytes(void* opaque, std::uint8_t* data, int size) {
        auto* self = static_cast<Impl*>(opaque);
        // FFmpeg carries just a number back through the muxer, so the sink's text waits in
        // sinkError until fail picks it up.
        if (!self->sink->write(data, static_cast<std::size_t>(size), self->sinkError)) return AVERROR(EIO);
        return size;
    }

    static std::int64_t seekBytes(void* opaque, std::int64_t offset, int whence) {
        auto* self = static_cast<Impl*>(opaque);
        // With AVSEEK_SIZE FFmpeg asks for the size and nothing may move. AVSEEK_FORCE is a mere
        // hint that the sink's lseek-like whence does not know, so it is masked off.
        if (whence & AVSEEK_SIZE) return self->sink->size();
        const std::int64_t at = self->sink->seek(offset, whence & ~AVSEEK_FORCE, self->sinkError);
        return at < 0 ? AVERROR(EIO) : at;
    }

    bool openVideo(const AVCodec* codec) {
        videoStream = avformat_new_stream(format, nullptr);
        video = avcodec_alloc_context3(codec);
        if (!videoStream || !video) return fail("cannot set up the video stream", AVERROR(ENOMEM));
        video->width = settings.width;
        video->height = settings.height;
        video->pix_fmt = AV_PIX_FMT_YUV420P;
        // One tick is one picture, so the frame count serves as the timestamp.
        video->time_base = AVRational{1, settings.fps};
        video->framerate = AVRational{settings.fps, 1};
        video->sample_aspect_ratio = AVRational{1, 1};
        video->colorspace = AVCOL_SPC_BT709;
        video->color_primaries = AVCOL_PRI_BT709;
        video->color_trc = AVCOL_TRC_BT709;
        video->color_range = AVCOL_RANGE_MPEG;
        // Such containers keep the codec's headers once in the file's header instead of in the
        // stream. The flag must be set before avcodec_open2, which produces those headers.
        if (format->oformat->flags & AVFMT_GLOBALHEADER) video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        // These two are libx264's private options. The results are not looked at here; an unknown
        // preset shows when the encoder is opened, and that message names it.
        av_opt_set(video->priv_data, "preset", settings.preset.c_str(), 0);
        av_opt_set_double(video->priv_data, "crf", settings.quality, 0);
        int r = avcodec_open2(video, codec, nullptr);
        if (r < 0) return fail("cannot start the H.264 encoder (preset \"" + settings.preset + "\")", r);
        // Copied after opening, because the codec's header data exist only then.
        r = avcodec_parameters_from_context(videoStream->codecpar, video);
        if (r < 0) return fail("cannot set up the video stream", r);
        // A wish only: avformat_write_header may choose another time base, so encode rescales each
        // packet.
        videoStream->time_base = video->time_base;
        videoStream->avg_frame_rate = video->framerate;

        picture = av_frame_alloc();
        if (!picture) return fail("cannot set up the video stream", AVERROR(ENOMEM));
        picture->format = video->pix_fmt;
        picture->width = video->width;
        picture->height = video->height;
        picture->colorspace = video->colorspace;
        picture->color_primaries = video->color_primaries;
        picture->color_trc = video->color_trc;
        picture->color_range = video->color_range;
        // The buffer is sized from the format, width and height set above.
        r = av_frame_get_buffer(picture, 0);
        if (r < 0) return fail("cannot set up the video stream", r);
        // RGB as drawn to BT.709 in the video range, the tags above.
        scale = sws_getContext(settings.width, settings.height, AV_PIX_FMT_RGB24, settings.width, settings.height,
                               AV_PIX_FMT_YUV420P, SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
        if (!scale) return fail("cannot set up the colour conversion", AVERROR(EINVAL));
        // The 1 marks the RGB input as full range and the first 0 the output as video range. The
        // rest leave brightness, contrast and saturation alone, 1 << 16 being 1.0 in fixed point.
        // Without this call swscale would use its default matrix and the colours would not match
        // the tags.
        sws_setColorspaceDetails(scale, sws_getCoefficients(SWS_CS_DEFAULT), 1, sws_getCoefficients(SWS_CS_ITU709),
                                 0, 0, 1 << 16, 1 << 16);
        return true;
    }

    bool openAudio(const AVCodec* codec) {
        audioStream = avformat_new_stream(format, nullptr);
        audio = avcodec_alloc_context3(codec);
        if (!audioStream || !audio) return fail("cannot set up the audio stream", AVERROR(ENOMEM));
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        const int rate = aacRateFor(codec, settings.audioRate);
        audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
        audio->sample_rate = rate;
        audio->bit_rate = kAudioBitRate;
        audio->time_base = AVRational{1, rate};
        int r = av_channel_layout_copy(&audio->ch_layout, &stereo);
        if (r < 0) return fail("cannot set up the audio stream", r);
        if (format->oformat->flags & AVFMT_GLOBALHEADER) audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        r = avcodec_open2(audio, codec, nullptr);
        if (r < 0) return fail("cannot start the AAC encoder", r);
        r = avcodec_parameters_from_context(audioStream->codecpar, audio);
        if (r < 0) return fail("cannot set up the audio stream", r);
        audioStream->time_base = audio->time_base;

        // Output comes first in the arguments: planar floats at the encoder's rate, made from
        // interleaved floats at the track's rate.
        r = swr_alloc_set_opts2(&resample, &stereo, AV_SAMPLE_FMT_FLTP, rate, &stereo, AV_SAMPLE_FMT_FLT,
                                settings.audioRate, 0, nullptr);
        if (r < 0 || (r = swr_init(resample)) < 0) return fail("cannot set up the sound conversion", r);
        // An upper bound for one chunk, with 64 samples to spare. At 44100 to 48000 Hz, 8192
        // frames become about 8917, so the input size alone would be too small.
        planarCapacity = swr_get_out_samples(resample, kAudioChunkFrames) + 64;
        planar[0].resize(static_cast<std::size_t>(planarCapacity));
        planar[1].resize(static_cast<std::size_t>(planarCapacity));
        // Room for eight codec frames to begin with; the FIFO grows when more is written. The max
        // keeps the size above 0.
        fifo = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, 2, std::max(audio->frame_size, 1) * 8);
        sound = av_frame_alloc();
        if (!fifo || !sound) return fail("cannot set up the audio stream", AVERROR(ENOMEM));
        sound->format = AV_SAMPLE_FMT_FLTP;
        sound->sample_rate = rate;
        // Allocated for a full codec frame; sendSound lowers the count for a short last one.
        sound->nb_samples = audio->frame_size;
        r = av_channel_layout_copy(&sound->ch_layout, &stereo);
        if (r < 0 || (r = av_frame_get_buffer(sound, 0)) < 0) return fail("cannot set up the audio stream", r);
        return true;
    }

    // Sends one frame (null: the end) and writes every packet that comes out.
    bool encode(AVCodecContext* codec, AVStream* stream, const AVFrame* frame) {
        // Frames and packets do not pair up: the encoder may hold several frames back and give
        // their packets later, so all that are ready are taken after each send.
        int r = avcodec_send_frame(codec, frame);
        if (r < 0) return fail(codec == video ? "cannot encode the video" : "cannot encode the sound", r);
        for (;;) {
            r = avcodec_receive_packet(codec, packet);
            // EAGAIN means that more input is needed, EOF that the encoder is drained after a null
            // frame. Both are normal ends of the loop.
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0) return fail(codec == video ? "cannot encode the video" : "cannot encode the sound", r);
            // Each picture lasts one frame, the last one too.
            if (codec == video && packet->duration == 0) packet->duration = 1;
            // At 30 fps, with a stream that counts in 1/15360 s, timestamp 2 becomes 2 * 15360 /
            // 30 = 1024. The duration is scaled too, so it has to be set before this.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // The muxer takes over the packet's data and leaves it blank, so the same packet
            // serves the next round. It may keep packets back to put sound and video in time
            // order.
            r = av_interleaved_write_frame(format, packet);
            if (r < 0) return fail("cannot write the video", r);
        }
    }

    bool sendSound(int count) {
        // The encoder may still refer to the previous buffer; in that case the frame gets a new
        // one, so filling it does not change sound already sent.
        int r = av_frame_make_writable(sound);
        if (r < 0) return fail("cannot encode the sound", r);
        sound->nb_samples = count;
        if (av_audio_fifo_read(fifo, reinterpret_cast<void**>(sound->data), count) != count)
            return fail("cannot encode the sound", AVERROR_BUG);
        sound->pts = audioPts;
        audioPts += count;
        return encode(audio, audioStream, sound);
    }

    // Takes swr_convert's result as it is, an error below 0 or the samples now in planar. Whole
    // codec frames are sent and the rest waits for the next call: of 8900 queued samples with
    // frames of 1024, eight frames go and 708 samples stay.
    bool queueConverted(int count) {
        if (count < 0) return fail("cannot convert the sound", count);
        void* planes[2] = {planar[0].data(), planar[1].data()};
        if (count > 0 && av_audio_fifo_write(fifo, planes, count) != count)
            return fail("cannot convert the sound", AVERROR(ENOMEM));
        while (av_audio_fifo_size(fifo) >= audio->frame_size)
            if (!sendSound(audio->frame_size)) return false;
        return true;
    }
};

VideoEncoder::VideoEncoder() : impl_(std::make_unique<Impl>()) {}
VideoEncoder::~VideoEncoder() = default;

// Opens neither file nor sink, so it can be asked before any long work.
bool VideoEncoder::check(const VideoSettings& settings, std::string& error) {
    quietLibraries();
    return checkSettings(settings, error) && containerFor(settings, error) != nullptr;
}

bool VideoEncoder::open(const VideoSettings& settings, ByteSink& sink, std::string& error) {
    // A new Impl frees what an earlier video held and clears its counts and failure.
    impl_ = std::make_unique<Impl>();
    Impl& m = *impl_;
    m.sink = &sink;
    m.settings = settings;
    if (!check(settings, error)) {
        m.failed = true;
        m.error = error;
        return false;
    }
    // Not null, since check has just found it for the same settings.
    const AVOutputFormat* container = containerFor(settings, error);
    int r = avformat_alloc_output_context2(&m.format, container, nullptr, settings.fileName.c_str());
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
    if (buffer) m.io = avio_alloc_context(buffer, kIoBufferBytes, 1, &m, nullptr, &Impl::writeBytes, &Impl::seekBytes);
    // Once the context exists it holds the buffer and ~Impl frees it; without one the buffer has
    // to be freed here.
    if (!m.io) av_free(buffer);
    m.packet = av_packet_alloc();
    bool ok = r >= 0 && m.format && m.io && m.packet;
    if (!ok) m.fail("cannot set up the video file", r < 0 ? r : AVERROR(ENOMEM));
    if (ok) {
        m.format->pb = m.io;
        ok = m.openVideo(avcodec_find_encoder_by_name(kVideoEncoder));
    }
    // Both streams must be in the format context before the header is written.
    if (ok && settings.audioRate > 0) ok = m.openAudio(avcodec_find_encoder_by_name(kAudioEncoder));
    if (ok) {
        r = avformat_write_header(m.format, nullptr);
        ok = r >= 0 || m.fail("cannot write the video file's header", r);
        // This opens the way for writeFrame, writeAudio and finish, which refuse to run without
        // it.
        m.headerWritten = ok;
    }
    if (!ok) error = m.error;
    return ok;
}

bool VideoEncoder::writeFrame(const std::uint8_t* rgbTopRowFirst) {
    Impl& m = *impl_;
    if (m.failed || !m.headerWritten) return false;
    const int r = av_frame_make_writable(m.picture);
    if (r < 0) return m.fail("cannot encode the video", r);
    const std::uint8_t* source[1] = {rgbTopRowFirst};
    // Rows are packed RGB, 3 bytes a pixel with no padding: a width of 1920 takes 5760 bytes a
    // row.
    const int stride[1] = {m.settings.width * 3};
    sws_scale(m.scale, source, stride, 0, m.settings.height, m.picture->data, m.picture->linesize);
    m.picture->pts = m.frames;
    if (!m.encode(m.video, m.videoStream, m.picture)) return false;
    // Counted only when encoding succeeded. The picture's packet may still be inside the encoder.
    ++m.frames;
    return true;
}

bool VideoEncoder::writeAudio(const float* stereo, int frames) {
    Impl& m = *impl_;
    // Also false for a video opened without sound.
    if (m.failed || !m.headerWritten || !m.audio) return false;
    while (frames > 0) {
        const int n = std::min(frames, kAudioChunkFrames);
        const std::uint8_t* in[1] = {reinterpret_cast<const std::uint8_t*>(stereo)};
        std::uint8_t* out[2] = {reinterpret_cast<std::uint8_t*>(m.planar[0].data()),
                                reinterpret_cast<std::uint8_t*>(m.planar[1].data())};
        if (!m.queueConverted(swr_convert(m.resample, out, m.planarCapacity, in, n))) return false;
        // A frame is two floats. 20000 frames go through as 8192, 8192 and 3616.
        stereo += static_cast<std::size_t>(n) * 2;
        frames -= n;
    }
    return true;
}

// The order matters, as each stage empties into the next: resampler, FIFO, the two encoders,
// trailer, I/O buffer. The sink is left open, so a caller that writes to a PartialFile still has
// to commit it.
bool VideoEncoder::finish() {
    Impl& m = *impl_;
    if (m.failed || !m.headerWritten) return false;
    if (m.audio) {
        std::uint8_t* out[2] = {reinterpret_cast<std::uint8_t*>(m.planar[0].data()),
                                reinterpret_cast<std::uint8_t*>(m.planar[1].data())};
        // Null input makes the resampler give up the samples it held back for its filter.
        if (!m.queueConverted(swr_convert(m.resample, out, m.planarCapacity, nullptr, 0))) return false;
        // The last frame may be short.
        const int rest = av_audio_fifo_size(m.fifo);
        if (rest > 0 && !m.sendSound(rest)) return false;
        if (!m.encode(m.audio, m.audioStream, nullptr)) return false;
    }
    // A null frame drains the pictures that x264 keeps to look ahead; without it the video would
    // lose its end.
    if (!m.encode(m.video, m.videoStream, nullptr)) return false;
    int r = av_write_trailer(m.format);
    if (r < 0) return m.fail("cannot complete the video file", r);
    avio_flush(m.io);
    // avio_flush returns nothing, so a sink that fails on the last bytes shows only in the
    // context's error field.
    if (m.io->error < 0) return m.fail("cannot complete the video file", m.io->error);
    // The file is complete, so further writes and a second finish return false.
    m.headerWritten = false;
    return true;
}

// The reference is good until the next open, which replaces impl_.
const std::string& VideoEncoder::error() const { return impl_->error; }

std::int64_t VideoEncoder::framesWritten() const { return impl_->frames; }

}  // namespace kelm
