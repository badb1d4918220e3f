// The warm-up step: every schedule entry's layer once, in slot order, at its
// entry's start, between the cleared frames of the back buffer and with
// nothing presented; only after a loading phase that succeeded.
#include "app/layer_warm_up.h"

#include <gtest/gtest.h>

#include "tests/app/demo_harness.h"

namespace kelm {
namespace {

using test::DemoHarness;

class WarmingLayer : public test::RecordingLayer {
public:
    WarmingLayer(std::string id, test::Log& log) : RecordingLayer(id, log), id_(std::move(id)), log_(log) {}
    void warmUp(const FrameTime& t) override {
        log_.push_back("warm " + id_ + " " + std::to_string(static_cast<int>(t.time * 1000.0f)) + " " +
                       std::to_string(static_cast<int>(t.startTime * 1000.0f)));
    }

private:
    std::string id_;
    test::Log& log_;
};

TEST(LayerWarmUp, EachEntryOnceInSlotOrderAtItsStartWithNothingPresented) {
    DemoHarness h;
    WarmingLayer post("post", h.log), scene("scene", h.log), card("card", h.log), top("top", h.log);
    h.demo.addLayer(&post, "post");
    h.demo.addLayer(&scene, "scene");
    h.demo.addLayer(&card, "card");
    h.demo.addLayer(&top, "top");
    h.demo.scheduleLayer("post", 0, 0, 9000);
    h.demo.scheduleLayer("card", 11, 2500, 4000);
    h.demo.scheduleLayer("scene", 8, 1000, 3000);
    h.demo.scheduleLayer("card", 11, 500, 2500);
    h.demo.scheduleLayer("top", 110, 6000, 9000);
    h.demo.scheduleLayer("post", 100, 0, 9000);
    h.demo.loadAll(nullptr, nullptr);
    ASSERT_EQ(h.demo.state(), DemoState::Loaded);
    h.log.clear();

    warmUpLayers(h.demo, 0);
    EXPECT_EQ(h.log, (test::Log{"clear", "begin", "warm post 0 0", "end", "begin", "warm scene 1000 1000", "end",
                                "begin", "warm card 2500 2500", "end", "begin", "warm card 500 500", "end", "begin",
                                "warm post 0 0", "end", "begin", "warm top 6000 6000", "end", "clear"}));
    // A warm-up is no frame: nothing updated or drawn, nothing shown, the clock untouched.
    EXPECT_EQ(h.host.presents, 0);
    EXPECT_TRUE(post.updates.empty());
    EXPECT_EQ(h.demo.state(), DemoState::Loaded);
}

// A run that starts inside an entry draws it first at that time, not at its start.
TEST(LayerWarmUp, EntriesActiveAtTheRunsStartWarmUpAtIt) {
    DemoHarness h;
    WarmingLayer scene("scene", h.log), card("card", h.log);
    h.demo.addLayer(&scene, "scene");
    h.demo.addLayer(&card, "card");
    h.demo.scheduleLayer("scene", 8, 1000, 3000);
    h.demo.scheduleLayer("card", 11, 3000, 4000);
    h.demo.loadAll(nullptr, nullptr);
    h.log.clear();
    warmUpLayers(h.demo, 3000);
    EXPECT_EQ(h.only("warm"), (test::Log{"warm scene 3000 1000", "warm card 3000 3000"}));
    h.log.clear();
    warmUpLayers(h.demo, 2250);
    EXPECT_EQ(h.only("warm"), (test::Log{"warm scene 2250 1000", "warm card 3000 3000"}));
}

TEST(LayerWarmUp, NothingAfterAFailedLoad) {
    DemoHarness h;
    WarmingLayer a("a", h.log), b("b", h.log);
    b.loadResult = false;
    h.demo.addLayer(&a, "a");
    h.demo.addLayer(&b, "b");
    h.demo.scheduleLayer("a", 1, 0, 1000);
    h.demo.loadAll(nullptr, nullptr);
    ASSERT_EQ(h.demo.state(), DemoState::Created);
    h.log.clear();
    warmUpLayers(h.demo, 0);
    EXPECT_TRUE(h.log.empty());
}

}  // namespace
}  // namespace kelm
