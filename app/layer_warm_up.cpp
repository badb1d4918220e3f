/*
 * Collects the schedule entries that have a layer, sorts pointers to them so that the demo's own
 * schedule keeps its order, and warms each one up between the host's begin and end calls.
 */
#include "app/layer_warm_up.h"

#include <algorithm>
#include <vector>

#include "app/demo.h"
#include "app/frame_host.h"
#include "app/layer_base.h"

namespace kelm {

namespace {
constexpr float kWarmUpFrameSeconds = 1.0f / 60.0f;
}  // namespace

void warmUpLayers(Demo& demo, std::uint32_t startMs) {
    if (demo.state() != DemoState::Loaded) return;
    std::vector<const ScheduleEntry*> entries;
    for (const ScheduleEntry& e : demo.schedule())
        if (e.layer) entries.push_back(&e);
    // Slot order; within a slot, scheduling order, as the slot table keeps them.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ScheduleEntry* a, const ScheduleEntry* b) { return a->slot < b->slot; });
    FrameHost& host = demo.frameHost();
    host.clearFrame();
    for (const ScheduleEntry* e : entries) {
        // With startMs 6000, an entry of 5000 to 9000 ms warms up at 6000; one of 8000 to 9000 ms
        // at 8000.
        const std::uint32_t ms = e->startMs <= startMs && startMs <= e->endMs ? startMs : e->startMs;
        host.beginLayerDraw();
        e->layer->warmUp(makeFrameTime(*e, static_cast<float>(ms) / 1000.0f, kWarmUpFrameSeconds));
        host.endLayerDraw();
    }
    host.clearFrame();
}

}  // namespace kelm
