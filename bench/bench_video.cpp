// What the encoding thread spends on one 1280 x 720 picture (H.264 at the
// render's default preset and quality, with its share of AAC sound), next to
// the frame loop's own cost per frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "video/video_encoder.h"

namespace {

using namespace kelm;

// Keeps nothing: the cost of the disk is not the encoder's.
class DiscardSink : public ByteSink {
public:
    bool write(const std::uint8_t*, std::size_t size, std::string&) override {
        position_ += static_cast<std::int64_t>(size);
        end_ = std::max(end_, position_);
        return true;
    }
    std::int64_t seek(std::int64_t offset, int whence, std::string&) override {
        position_ = (whence == SEEK_CUR ? position_ : whence == SEEK_END ? end_ : 0) + offset;
        return position_;
    }
    std::int64_t size() override { return end_; }
    // What was kept is nothing: zeros, as many as were written.
    std::int64_t readAt(std::int64_t offset, std::uint8_t* data, std::size_t size, std::string&) override {
        const std::int64_t n = std::max<std::int64_t>(0, std::min<std::int64_t>(static_cast<std::int64_t>(size), end_ - offset));
        std::fill(data, data + n, 0);
        return n;
    }

private:
    std::int64_t position_ = 0;
    std::int64_t end_ = 0;
};

void BM_EncodeFrame720p(benchmark::State& state) {
    VideoSettings s;
    s.fileName = "bench.mp4";
    s.width = 1280;
    s.height = 720;
    s.fps = 30;
    s.audioRate = 44100;
    DiscardSink sink;
    VideoEncoder encoder;
    std::string error;
    if (!encoder.open(s, sink, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // A moving gradient with a bright disc: motion for the encoder to follow.
    std::vector<std::uint8_t> picture(static_cast<std::size_t>(s.width) * s.height * 3);
    std::vector<float> sound(2 * 1470);
    int frame = 0;
    for (auto _ : state) {
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x) {
                std::uint8_t* p = &picture[(static_cast<std::size_t>(y) * s.width + x) * 3];
                const int dx = x - 640 - 200 * static_cast<int>(std::sin(frame * 0.05)), dy = y - 360;
                const bool disc = dx * dx + dy * dy < 120 * 120;
                p[0] = disc ? 250 : static_cast<std::uint8_t>((x + frame * 4) & 255);
                p[1] = disc ? 240 : static_cast<std::uint8_t>(y & 255);
                p[2] = static_cast<std::uint8_t>((x + y + frame) & 255);
            }
        for (std::size_t i = 0; i < sound.size(); ++i) sound[i] = 0.2f * std::sin(0.06f * static_cast<float>(frame * 1470 + i / 2));
        if (!encoder.writeFrame(picture.data()) || !encoder.writeAudio(sound.data(), 1470)) {
            state.SkipWithError(encoder.error().c_str());
            return;
        }
        ++frame;
    }
    encoder.finish();
}
BENCHMARK(BM_EncodeFrame720p)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace
