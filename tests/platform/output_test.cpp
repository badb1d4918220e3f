/*
 * Checks where diagnostic text, message boxes and the UTC clock deliver their results. Listeners
 * collect the text in local vectors while captured stderr shows what a user would see. The
 * listeners, the verbose flag, the automated flag and the environment are process-wide, so the
 * tests put them back before they end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "platform/message_box.h"
#include "platform/system_time.h"

namespace kelm {
namespace {

TEST(DebugOutput, ListenerSeesTextAsIsAndBounded) {
    std::vector<std::string> seen;
    setDebugOutputListener([&](const char* t) { seen.push_back(t); });
    debugOutput("Loading Texture: a.png\n");
    debugOutput(std::string("x"));
    debugPrintf("%s %d", "n", 5);
    debugPrintf("%s", std::string(5000, 'y').c_str());
    // The listener holds a reference to the local vector, so it has to go before the vector does.
    // The next call also shows that removing it works.
    setDebugOutputListener(nullptr);
    debugOutput("after");
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], "Loading Texture: a.png\n");
    EXPECT_EQ(seen[1], "x");
    EXPECT_EQ(seen[2], "n 5");
    // Formatted text is cut to a limit. The 5000 characters must arrive shortened, yet with more
    // than 1000 left.
    EXPECT_LT(seen[3].size(), 5000u);
    EXPECT_GT(seen[3].size(), 1000u);
}

TEST(DebugOutput, QuietUnlessVerboseWhileWarningsAlwaysShow) {
    const bool was = verboseOutput();
    std::vector<std::string> heard;
    setDebugOutputListener([&](const char* t) { heard.push_back(t); });
    for (bool verbose : {false, true}) {
        setVerboseOutput(verbose);
        heard.clear();
        ::testing::internal::CaptureStderr();
        debugOutput("Protected Access: data/demo.ini --- VALID\n");
        debugPrintf("%d / %d, %d-%d, %d\n", 1, 2, 0, 1, 3);
        warningOutput("Sync file data/demosynch.dat: damaged\n");
        warningPrintf("Music: no audio device for \"%s\"\n", "data/music.ogg");
        const std::string err = ::testing::internal::GetCapturedStderr();
        const std::string warnings =
            "Sync file data/demosynch.dat: damaged\nMusic: no audio device for \"data/music.ogg\"\n";
        // Debug lines reach stderr only in the verbose pass, in call order before the warnings;
        // the quiet pass prints the two warnings alone.
        EXPECT_EQ(err, verbose ? "Protected Access: data/demo.ini --- VALID\n1 / 2, 0-1, 3\n" + warnings : warnings);
        // Tests and tools hear everything either way.
        EXPECT_EQ(heard.size(), 4u);
    }
    setDebugOutputListener(nullptr);
    setVerboseOutput(was);
}

TEST(MessageBox, AutomatedRunsPrintInsteadOfBlocking) {
    // Has to come before showMessageBox, because an interactive box would wait for a click and
    // stall the test run.
    setAutomatedRun(true);
    EXPECT_TRUE(isAutomatedRun());
    std::vector<std::string> seen;
    setMessageBoxListener([&](const char* title, const char* text) { seen.push_back(std::string(title) + "|" + text); });
    ::testing::internal::CaptureStderr();
    showMessageBox("Vertex Program", "0:1(1): error", MessageBoxIcon::Error);
    const std::string err = ::testing::internal::GetCapturedStderr();
    setMessageBoxListener(nullptr);
    setAutomatedRun(false);
    EXPECT_EQ(err, "Vertex Program: 0:1(1): error\n");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "Vertex Program|0:1(1): error");
}

TEST(MessageBox, EnvironmentMakesARunAutomated) {
    const char* old = std::getenv("KELM_AUTOMATED");
    // Copied because setenv may invalidate the pointer that getenv returned.
    const std::string saved = old ? old : "";
    setenv("KELM_AUTOMATED", "1", 1);
    EXPECT_TRUE(isAutomatedRun());
    if (old) setenv("KELM_AUTOMATED", saved.c_str(), 1);
    else unsetenv("KELM_AUTOMATED");
}

TEST(SystemTime, UtcFieldsInRange) {
    const UtcTime t = utcNow();
    EXPECT_GE(t.year, 2024);
    EXPECT_GE(t.month, 1);
    EXPECT_LE(t.month, 12);
    EXPECT_GE(t.day, 1);
    EXPECT_LE(t.day, 31);
    EXPECT_LT(t.hour, 24);
    EXPECT_LT(t.minute, 60);
    // Allows second 60, which a leap second can produce.
    EXPECT_LT(t.second, 61);
    EXPECT_LT(t.milliseconds, 1000);
    EXPECT_GE(t.milliseconds, 0);
}

}  // namespace
}  // namespace kelm
