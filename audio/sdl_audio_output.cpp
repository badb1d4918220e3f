// AudioOutput on an SDL2 audio device. The device is opened at the track's own
// rate; SDL converts to whatever the hardware takes. SDL knows its own buffer
// only; through a sound server the server is asked what it holds besides.
#include <SDL.h>

#include <cstring>

#include "audio/audio_output.h"
#include "audio/pulse_latency_probe.h"
#include "audio/sound_library_messages.h"
#include "platform/debug_output.h"

namespace kelm {
namespace {

constexpr int kBufferFrames = 1024;

class SdlAudioOutput : public AudioOutput {
public:
    ~SdlAudioOutput() override { close(); }

    bool init() override {
        routeSoundLibraryMessages();
        return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    }

    int open(int rate, Callback callback, void* user) override {
        close();
        callback_ = callback;
        user_ = user;
        rate_ = rate;
        SDL_AudioSpec want{};
        want.freq = rate;
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = kBufferFrames;
        want.callback = &SdlAudioOutput::trampoline;
        want.userdata = this;
        SDL_AudioSpec have{};
        // No allowed changes: the callback always sees exactly the format asked for.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device_ == 0) return 0;
        bufferFrames_ = have.samples > 0 ? have.samples : kBufferFrames;
        // PipeWire's own back end shows its streams through the PulseAudio layer too.
        const char* driver = SDL_GetCurrentAudioDriver();
        if (driver && (std::strcmp(driver, "pulseaudio") == 0 || std::strcmp(driver, "pipewire") == 0) &&
            !probe_.start(rate, bufferFrames_, &countNow, counterFrequency()))
            debugOutput("Music: the sound server does not say how much it buffers\n");
        return static_cast<int>(bufferFrames_);  // SDL's buffer size is 16 bits
    }

    void setPaused(bool paused) override {
        if (device_ != 0) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
    }

    std::int64_t latencyFrames() override {
        const std::int64_t measured = probe_.latencyFrames();
        return measured >= 0 ? measured : bufferFrames_;
    }

    void close() override {
        if (device_ == 0) return;
        if (probe_.latencyFrames() >= 0)
            debugPrintf("Music: the sound path held %.1f ms after each buffer (the server's queue fell %d%% "
                        "of the time between callbacks)\n",
                        1000.0 * static_cast<double>(probe_.latencyFrames()) / rate_, probe_.fallPercent());
        probe_.stop();
        // Only while the audio subsystem is still up: at exit SDL may have closed it already.
        if (SDL_WasInit(SDL_INIT_AUDIO) != 0) SDL_CloseAudioDevice(device_);
        device_ = 0;
    }

    std::int64_t counterFrequency() override { return static_cast<std::int64_t>(SDL_GetPerformanceFrequency()); }
    std::int64_t counter() override { return countNow(); }

private:
    static std::int64_t countNow() { return static_cast<std::int64_t>(SDL_GetPerformanceCounter()); }

    static void trampoline(void* self, Uint8* stream, int length) {
        auto* output = static_cast<SdlAudioOutput*>(self);
        output->callback_(output->user_, reinterpret_cast<float*>(stream),
                          length / static_cast<int>(2 * sizeof(float)));
        // SDL hands the buffer to the server as soon as this returns.
        output->probe_.noteCallback(countNow());
    }

    SDL_AudioDeviceID device_ = 0;
    int rate_ = 0;
    std::int64_t bufferFrames_ = kBufferFrames;
    PulseLatencyProbe probe_;
    Callback callback_ = nullptr;
    void* user_ = nullptr;
};

}  // namespace

std::unique_ptr<AudioOutput> makeSdlAudioOutput() { return std::make_unique<SdlAudioOutput>(); }

}  // namespace kelm
