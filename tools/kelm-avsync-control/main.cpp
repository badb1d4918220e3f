// kelm-avsync-control: the recorder's own skew for scripts/av-sync-check.sh.
// Plays clicks through the sound server and turns its window from black to
// white at the instant each click is heard, as the server's timing of its own
// stream says; recorded like the demo, the two show how far the recorder's
// picture and sound disagree when nothing else does.
//
//   kelm-avsync-control [--width N] [--height N] [--clicks N]
//
// The window is the demo's (windowed, centred, same size). One line per click
// on standard output: its sample position and how late the picture was asked
// for, in milliseconds.
#include <GL/gl.h>
#include <SDL.h>
#include <pulse/pulseaudio.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kClickFrames = 88;        // 2 ms of full scale
constexpr double kWhiteSeconds = 0.15;  // how long the window stays white

struct Options {
    int width = 640;
    int height = 360;
    int clicks = 12;
};

bool parseInt(const char* text, int lo, int hi, int& out) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
}

constexpr const char* kUsage = "usage: kelm-avsync-control [--width N] [--height N] [--clicks N]\n";

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        int* target = a == "--width" ? &o.width : a == "--height" ? &o.height : a == "--clicks" ? &o.clicks : nullptr;
        if (!target || i + 1 >= argc || !parseInt(argv[++i], 1, 16384, *target)) {
            std::fputs(kUsage, stderr);
            return false;
        }
    }
    return true;
}

// Clicks half a second apart plus a spread of up to 37 ms, so that they fall
// on every phase of the recorder's frames; the same every run.
std::vector<std::int64_t> clickFrames(int count) {
    std::vector<std::int64_t> frames;
    std::uint32_t state = 12345u;
    std::int64_t at = kRate;  // a second of silence first
    for (int i = 0; i < count; ++i) {
        frames.push_back(at);
        state = state * 1664525u + 1013904223u;
        at += kRate / 2 + static_cast<std::int64_t>((state >> 8) % 1632u);
    }
    return frames;
}

struct Player {
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    std::vector<std::int64_t> clicks;
    std::int64_t written = 0;  // frames handed to the server

    static void signal(void* self) { pa_threaded_mainloop_signal(static_cast<Player*>(self)->loop, 0); }
    static void onContext(pa_context*, void* self) { signal(self); }
    static void onStream(pa_stream*, void* self) { signal(self); }

    static void onWrite(pa_stream* s, std::size_t bytes, void* self) {
        auto* p = static_cast<Player*>(self);
        std::vector<std::int16_t> out(bytes / sizeof(std::int16_t), 0);
        for (std::size_t i = 0; i < out.size(); ++i) {
            const std::int64_t f = p->written + static_cast<std::int64_t>(i);
            for (std::int64_t c : p->clicks)
                if (f >= c && f < c + kClickFrames) out[i] = (f - c) % 8 < 4 ? 30000 : -30000;
        }
        p->written += static_cast<std::int64_t>(out.size());
        pa_stream_write(s, out.data(), out.size() * sizeof(std::int16_t), nullptr, 0, PA_SEEK_RELATIVE);
    }

    bool waitFor(bool (*ready)(Player&), bool (*failed)(Player&)) {
        while (!ready(*this)) {
            if (failed(*this)) return false;
            pa_threaded_mainloop_wait(loop);
        }
        return true;
    }

    bool start() {
        loop = pa_threaded_mainloop_new();
        context = pa_context_new(pa_threaded_mainloop_get_api(loop), "kelm-avsync-control");
        pa_context_set_state_callback(context, &onContext, this);
        if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
        pa_threaded_mainloop_lock(loop);
        pa_threaded_mainloop_start(loop);
        bool ok = waitFor([](Player& p) { return pa_context_get_state(p.context) == PA_CONTEXT_READY; },
                          [](Player& p) { return !PA_CONTEXT_IS_GOOD(pa_context_get_state(p.context)); });
        if (ok) {
            const pa_sample_spec spec{PA_SAMPLE_S16LE, kRate, 1};
            stream = pa_stream_new(context, "clicks", &spec, nullptr);
            pa_stream_set_state_callback(stream, &onStream, this);
            pa_stream_set_write_callback(stream, &onWrite, this);
            pa_buffer_attr attr;
            std::memset(&attr, 0xff, sizeof attr);
            attr.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(20000, &spec));
            const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING |
                                                              PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);
            ok = pa_stream_connect_playback(stream, nullptr, &attr, flags, nullptr, nullptr) == 0 &&
                 waitFor([](Player& p) { return pa_stream_get_state(p.stream) == PA_STREAM_READY; },
                         [](Player& p) { return !PA_STREAM_IS_GOOD(pa_stream_get_state(p.stream)); });
        }
        pa_threaded_mainloop_unlock(loop);
        return ok;
    }

    // The frame at the listener now, by the server's timing of this stream.
    std::int64_t heardFrame() {
        pa_threaded_mainloop_lock(loop);
        pa_usec_t usec = 0;
        const bool ok = pa_stream_get_time(stream, &usec) == 0;
        pa_threaded_mainloop_unlock(loop);
        return ok ? static_cast<std::int64_t>(usec * kRate / 1000000) : -1;
    }

    ~Player() {
        if (!loop) return;
        pa_threaded_mainloop_lock(loop);
        if (stream) {
            pa_stream_disconnect(stream);
            pa_stream_unref(stream);
        }
        if (context) pa_context_disconnect(context);
        pa_threaded_mainloop_unlock(loop);
        pa_threaded_mainloop_stop(loop);
        if (context) pa_context_unref(context);
        pa_threaded_mainloop_free(loop);
    }
};

// The next picture waits in the back buffer, so that showing it is one swap,
// as the demo's finished frame is.
void prepare(float grey) {
    glClearColor(grey, grey, grey, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glFinish();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    Options o;
    if (!parse(argc, argv, o)) return 2;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "kelm-avsync-control: no display: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow("Kelm sync control", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width,
                                          o.height, SDL_WINDOW_OPENGL);
    SDL_GLContext gl = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!gl) {
        std::fprintf(stderr, "kelm-avsync-control: no window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetSwapInterval(0);
    prepare(0.0f);
    SDL_GL_SwapWindow(window);
    prepare(1.0f);

    Player player;
    player.clicks = clickFrames(o.clicks);
    if (!player.start()) {
        std::fprintf(stderr, "kelm-avsync-control: no sound server answers\n");
        return 1;
    }
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    std::size_t next = 0;
    bool white = false;
    std::uint64_t blackAt = 0;
    while (next < player.clicks.size() || white) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
        const std::int64_t heard = player.heardFrame();
        const std::uint64_t now = SDL_GetPerformanceCounter();
        if (!white && next < player.clicks.size() && heard >= player.clicks[next]) {
            SDL_GL_SwapWindow(window);
            const double lateMs = 1000.0 * static_cast<double>(heard - player.clicks[next]) / kRate;
            std::printf("click %lld %.2f\n", static_cast<long long>(player.clicks[next]), lateMs);
            std::fflush(stdout);
            white = true;
            blackAt = now + static_cast<std::uint64_t>(kWhiteSeconds * frequency);
            ++next;
            prepare(0.0f);
        } else if (white && now >= blackAt) {
            SDL_GL_SwapWindow(window);
            white = false;
            prepare(1.0f);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    SDL_GL_DeleteContext(gl);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
