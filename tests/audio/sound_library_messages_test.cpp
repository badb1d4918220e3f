// ALSA's library on a device it cannot open: what it says reaches the debug
// output, not standard error. The device is a card that no machine has, named
// by an ALSA configuration of the test's own, so the failure is the same with
// or without a sound card.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "audio/audio_output.h"
#include "platform/debug_output.h"
#include "tests/support/work_dir.h"

namespace kelm {
namespace {

class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            had_ = true;
            old_ = old;
        }
        setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() {
        if (had_) {
            setenv(name_, old_.c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

void fillNothing(void*, float*, int) {}

TEST(SoundLibraryMessages, GoToTheDebugOutputNotToStandardError) {
    test::ScopedWorkDir dir;
    dir.write("asound.conf", "pcm.!default { type hw card 99 }\nctl.!default { type hw card 99 }\n");
    ScopedVariable driver("SDL_AUDIODRIVER", "alsa");
    ScopedVariable config("ALSA_CONFIG_PATH", (dir.path() / "asound.conf").string());
    while (SDL_WasInit(SDL_INIT_AUDIO) != 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);

    std::string debug;
    setDebugOutputListener([&](const char* text) { debug += text; });
    testing::internal::CaptureStderr();
    std::unique_ptr<AudioOutput> output = makeSdlAudioOutput();
    const bool initialised = output->init();
    const int opened = initialised ? output->open(44100, &fillNothing, nullptr) : 0;
    output.reset();
    while (SDL_WasInit(SDL_INIT_AUDIO) != 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    const std::string standardError = testing::internal::GetCapturedStderr();
    setDebugOutputListener(nullptr);

    if (!initialised) GTEST_SKIP() << "SDL has no ALSA back end here: " << SDL_GetError();
    EXPECT_EQ(opened, 0) << "card 99 opened";
    EXPECT_EQ(standardError.find("ALSA lib"), std::string::npos) << standardError;
    EXPECT_NE(debug.find("ALSA lib "), std::string::npos) << "what ALSA said is lost: " << debug;
}

}  // namespace
}  // namespace kelm
