#include "audio/pulse_latency_probe.h"

#include <pulse/pulseaudio.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "audio/latency_estimate.h"
#include "audio/sink_input_choice.h"

namespace kelm {

namespace {
// Ten readings a second: every other one as soon as the device's next
// callback has run (LatencyEstimate: what the path holds right after a
// callback), looked for every half millisecond; the others at moments spread
// evenly over the time between callbacks, a golden-ratio step further each
// time, so that they are not locked to the callbacks.
constexpr pa_usec_t kPeriodUsec = 50000;
constexpr pa_usec_t kWatchUsec = 500;
constexpr int kWatchLimit = 200;  // 100 ms without a callback: ask anyway
constexpr double kGoldenStep = 0.6180339887498949;
}  // namespace

struct PulseLatencyProbe::Impl {
    PulseLatencyProbe& owner;
    LatencyEstimate estimate;
    std::int64_t (*counter)();
    std::string pid = std::to_string(static_cast<long>(getpid()));
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_time_event* timer = nullptr;

    // Whether the next reading waits for a callback, the watch for it, and
    // where the next spread reading falls between callbacks (mainloop thread only).
    bool nextNearCallback = false;
    int watching = 0;
    std::uint64_t callbacksWatched = 0;
    double spread = 0.0;
    pa_usec_t callbackUsec;

    // The reading in flight (mainloop thread only).
    std::int64_t requestCount = 0;
    std::int64_t callbackCount = 0;
    std::uint64_t callbacksAtRequest = 0;
    SinkInputChoice choice;

    Impl(PulseLatencyProbe& o, int rate, std::int64_t bufferFrames, std::int64_t (*c)(), std::int64_t frequency)
        : owner(o),
          estimate(rate, frequency, bufferFrames),
          counter(c),
          callbackUsec(rate > 0 ? static_cast<pa_usec_t>(1e6 * static_cast<double>(bufferFrames) / rate) : 0) {}

    static void onState(pa_context* c, void* self) {
        (void)c;
        pa_threaded_mainloop_signal(static_cast<Impl*>(self)->loop, 0);
    }

    static void onTimer(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
        static_cast<Impl*>(self)->tick();
    }

    void tick() {
        const std::uint64_t callbacks = owner.callbacks_.load(std::memory_order_acquire);
        if (watching > 0) {
            if (callbacks == callbacksWatched && watching < kWatchLimit) {
                ++watching;
                pa_context_rttime_restart(context, timer, pa_rtclock_now() + kWatchUsec);
                return;
            }
            watching = 0;
        } else if (nextNearCallback) {
            watching = 1;
            callbacksWatched = callbacks;
            pa_context_rttime_restart(context, timer, pa_rtclock_now() + kWatchUsec);
            return;
        }
        ask();
    }

    // After a reading: the next one waits for a callback, or falls `spread`
    // of the way into the time between callbacks from now.
    void scheduleNext() {
        pa_usec_t wait = kPeriodUsec;
        nextNearCallback = !nextNearCallback;
        if (!nextNearCallback) {
            spread += kGoldenStep;
            spread -= std::floor(spread);
            wait += static_cast<pa_usec_t>(spread * static_cast<double>(callbackUsec));
        }
        pa_context_rttime_restart(context, timer, pa_rtclock_now() + wait);
    }

    void ask() {
        callbacksAtRequest = owner.callbacks_.load(std::memory_order_acquire);
        callbackCount = owner.lastCallback_.load(std::memory_order_relaxed);
        requestCount = counter();
        choice = SinkInputChoice{};
        pa_operation* op = pa_context_get_sink_input_info_list(context, &Impl::onInput, this);
        if (op) {
            pa_operation_unref(op);
        } else {
            scheduleNext();
        }
    }

    static void onInput(pa_context*, const pa_sink_input_info* info, int eol, void* self) {
        auto* impl = static_cast<Impl*>(self);
        if (eol != 0) {
            impl->finish();
            return;
        }
        if (info == nullptr) return;
        considerSinkInput(impl->choice,
                          SinkInputFacts{info->index, pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID),
                                         info->corked != 0,
                                         static_cast<double>(info->buffer_usec + info->sink_usec) / 1e6},
                          impl->pid);
    }

    void finish() {
        const std::int64_t replyCount = counter();
        if (choice.found) {
            const bool between = owner.callbacks_.load(std::memory_order_acquire) != callbacksAtRequest;
            estimate.add(choice.heldSeconds, requestCount, replyCount, callbackCount, between);
            if (estimate.frames() >= 0) {
                owner.fallPercent_.store(static_cast<int>(std::lround(100.0 * estimate.fall())),
                                         std::memory_order_relaxed);
                owner.latency_.store(estimate.frames(), std::memory_order_release);
            }
        }
        scheduleNext();
    }

    bool connect() {
        loop = pa_threaded_mainloop_new();
        if (!loop) return false;
        pa_proplist* props = pa_proplist_new();
        pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Kelm latency probe");
        context = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop), "Kelm latency probe", props);
        pa_proplist_free(props);
        if (!context) return false;
        pa_context_set_state_callback(context, &Impl::onState, this);
        // Never start a server of our own: without one there is nothing to ask.
        if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
        // Held from before the thread starts: onState cannot signal between the state check and
        // the wait, which gives up the lock while it sleeps.
        pa_threaded_mainloop_lock(loop);
        if (pa_threaded_mainloop_start(loop) < 0) {
            pa_threaded_mainloop_unlock(loop);
            return false;
        }
        for (;;) {
            const pa_context_state_t state = pa_context_get_state(context);
            if (state == PA_CONTEXT_READY) break;
            if (!PA_CONTEXT_IS_GOOD(state)) {
                pa_threaded_mainloop_unlock(loop);
                return false;
            }
            pa_threaded_mainloop_wait(loop);
        }
        // Still under the lock, so onTimer cannot run before the timer member is set.
        timer = pa_context_rttime_new(context, pa_rtclock_now() + kPeriodUsec, &Impl::onTimer, this);
        pa_threaded_mainloop_unlock(loop);
        return timer != nullptr;
    }

    // Also cleans up after a connect() that gave up halfway, hence the null checks. The lock must
    // be released before the stop, which waits for the thread to end; the context goes before the
    // loop whose API it uses.
    ~Impl() {
        if (loop) {
            pa_threaded_mainloop_lock(loop);
            if (timer) pa_threaded_mainloop_get_api(loop)->time_free(timer);
            if (context) pa_context_disconnect(context);
            pa_threaded_mainloop_unlock(loop);
            pa_threaded_mainloop_stop(loop);
        }
        if (context) pa_context_unref(context);
        if (loop) pa_threaded_mainloop_free(loop);
    }
};

PulseLatencyProbe::PulseLatencyProbe() = default;
// The atomics are declared after impl_ and so destroyed before it; the explicit stop ends the
// thread while they still exist.
PulseLatencyProbe::~PulseLatencyProbe() { stop(); }

bool PulseLatencyProbe::start(int rate, std::int64_t bufferFrames, std::int64_t (*counter)(),
                              std::int64_t frequency) {
    // Ends the earlier thread first, so no late reading can overwrite the -1 stored next.
    stop();
    latency_.store(-1, std::memory_order_release);
    impl_ = std::make_unique<Impl>(*this, rate, bufferFrames, counter, frequency);
    if (!impl_->connect()) {
        impl_.reset();
        return false;
    }
    return true;
}

void PulseLatencyProbe::stop() { impl_.reset(); }

}  // namespace kelm
