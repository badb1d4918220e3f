// AudioOutput on an SDL2 audio device. The device is opened at the track's own
// rate; SDL converts to whatever the hardware takes.
#include <SDL.h>

#include "audio/audio_output.h"

namespace kelm {
namespace {

constexpr int kBufferFrames = 1024;

class SdlAudioOutput : public AudioOutput {
public:
    ~SdlAudioOutput() override { close(); }

    bool init() override { return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0; }

    int open(int rate, Callback callback, void* user) override {
        close();
        callback_ = callback;
        user_ = user;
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
        return have.samples > 0 ? have.samples : kBufferFrames;
    }

    void setPaused(bool paused) override {
        if (device_ != 0) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
    }

    void close() override {
        if (device_ == 0) return;
        // Only while the audio subsystem is still up: at exit SDL may have closed it already.
        if (SDL_WasInit(SDL_INIT_AUDIO) != 0) SDL_CloseAudioDevice(device_);
        device_ = 0;
    }

    std::int64_t counterFrequency() override { return static_cast<std::int64_t>(SDL_GetPerformanceFrequency()); }
    std::int64_t counter() override { return static_cast<std::int64_t>(SDL_GetPerformanceCounter()); }

private:
    static void trampoline(void* self, Uint8* stream, int length) {
        auto* output = static_cast<SdlAudioOutput*>(self);
        output->callback_(output->user_, reinterpret_cast<float*>(stream),
                          length / static_cast<int>(2 * sizeof(float)));
    }

    SDL_AudioDeviceID device_ = 0;
    Callback callback_ = nullptr;
    void* user_ = nullptr;
};

}  // namespace

std::unique_ptr<AudioOutput> makeSdlAudioOutput() { return std::make_unique<SdlAudioOutput>(); }

}  // namespace kelm
