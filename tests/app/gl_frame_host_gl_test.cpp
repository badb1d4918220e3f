// The frame host of the real run: held F10 puts the frame rate in the
// window's title, and the title comes back once F10 is let go.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "app/demo.h"
#include "app/demo_window.h"
#include "app/gl_frame_host.h"
#include "app/performance_counter.h"

namespace kelm {
namespace {

TEST(GlFrameHostGl, TheTitleComesBackWhenTheStatisticsGo) {
    DemoWindow& window = theDemoWindow();
    ASSERT_TRUE(window.create(640, 360, 16.0f / 9.0f, 0, false, demoWindowProcedure, "Kelm"));
    ManualCounter counter;
    Demo demo;
    demo.clock().setCounter(counter);
    GlFrameHost host;
    // A frame with F10 held: the statistics, the rate in the title.
    host.drawFrameStatistics(demo);
    SDL_SetWindowTitle(window.windowHandle(), "FPS: 25 (39.1ms per frame)");
    host.present();
    EXPECT_EQ(std::string(SDL_GetWindowTitle(window.windowHandle())), "FPS: 25 (39.1ms per frame)")
        << "while held, the rate stays";
    // The first frame without them gives the window its own title.
    host.present();
    EXPECT_EQ(std::string(SDL_GetWindowTitle(window.windowHandle())), "Kelm");
    SDL_SetWindowTitle(window.windowHandle(), "set by someone else");
    host.present();
    EXPECT_EQ(std::string(SDL_GetWindowTitle(window.windowHandle())), "set by someone else")
        << "only a title the statistics set is put back";
    EXPECT_TRUE(window.destroy());
}

}  // namespace
}  // namespace kelm
