// One run at a time writes in a run folder: a second lock on the same folder
// waits and gives up naming the holder; a lock dies with its process.
#include "archive/run_folder_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/work_dir.h"

namespace kelm {
namespace {

using namespace std::chrono_literals;

// A patience of 200 ms keeps the expected refusals short while still being long enough to measure.
RunFolderLockDesc quick(const std::string& folder = ".") {
    RunFolderLockDesc d;
    d.folder = folder;
    d.patience = 200ms;
    return d;
}

// Both locks belong to the same process, so the exclusion has to work between two lock objects and
// not just between two processes.
TEST(RunFolderLock, ASecondLockWaitsThenGivesUpNamingTheHolder) {
    test::ScopedWorkDir dir;
    RunFolderLock first;
    std::string why;
    ASSERT_TRUE(first.acquire(quick(), why)) << why;
    EXPECT_EQ(runFolderHolder("."), ::getpid());

    RunFolderLock second;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(second.acquire(quick(), why));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms) << "it waited first";
    EXPECT_FALSE(second.held());
    // The lock was asked for ".", but the message must give the full path. The expected path is
    // made canonical because the temporary folder may itself be reached through a link.
    EXPECT_NE(why.find("another run (pid " + std::to_string(::getpid()) + ") is using the run folder " +
                       std::filesystem::canonical(dir.path()).string()),
              std::string::npos)
        << why;
    EXPECT_EQ(why.find('\n'), std::string::npos) << "one line";

    first.release();
    // release takes the pid file away as well as the lock.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / kRunFolderPidFile)) << "no pid left behind";
    ASSERT_TRUE(second.acquire(quick(), why)) << why;
}

TEST(RunFolderLock, AWaitingRunGetsTheFolderWhenTheHolderLetsGo) {
    test::ScopedWorkDir dir;
    RunFolderLock first;
    std::string why;
    ASSERT_TRUE(first.acquire(quick(), why));
    // The holder lets go after 100 ms, far within the 30 s of patience below, so the second lock
    // should succeed by waiting and not by luck.
    std::thread letGo([&] {
        std::this_thread::sleep_for(100ms);
        first.release();
    });
    RunFolderLock second;
    RunFolderLockDesc patient = quick();
    patient.patience = 30s;
    // An EXPECT and not an ASSERT: returning here with the thread not yet joined would end the
    // whole test program.
    EXPECT_TRUE(second.acquire(patient, why)) << why;
    letGo.join();
    EXPECT_EQ(runFolderHolder("."), ::getpid());
}

TEST(RunFolderLock, AnEditorIsNotWaitedForALoadingRunIs) {
    test::ScopedWorkDir dir;
    RunFolderLock first;
    std::string why;
    ASSERT_TRUE(first.acquire(quick(), why));
    // Loading is what a fresh lock records, without any call to note.
    EXPECT_EQ(runFolderHolderUse("."), RunFolderUse::Loading);
    first.note(RunFolderUse::Editing);
    EXPECT_EQ(runFolderHolderUse("."), RunFolderUse::Editing);
    EXPECT_EQ(runFolderHolder("."), ::getpid());
    RunFolderLock second;
    RunFolderLockDesc patient = quick();
    patient.patience = 30s;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(second.acquire(patient, why));
    // The bound lies well below the 30 s of patience, so passing it means the wait was cut short,
    // with room left for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << "an editor keeps the folder: no use waiting";
    EXPECT_NE(why.find("another run (pid " + std::to_string(::getpid()) + ") is using the run folder "),
              std::string::npos)
        << why;
    EXPECT_NE(why.find(": an editor, which keeps it until it closes (one run at a time writes in a run folder)"),
              std::string::npos)
        << why;

    // The note of an editor that was killed, seen before the new holder
    // wrote its own: that run is waited for as one that loads.
    const pid_t gone = ::fork();
    ASSERT_GE(gone, 0);
    // _exit leaves the child without running the test program's exit handlers or flushing its
    // copied output buffers.
    if (gone == 0) ::_exit(0);
    int status = 0;
    // Once the child has been waited for, its pid names no running process.
    ASSERT_EQ(::waitpid(gone, &status, 0), gone);
    // Overwrites the pid file while the first lock is still held. The file has the pid on its
    // first line and the use on its second; since this pid is dead, its "editing" must not be
    // believed.
    dir.write(kRunFolderPidFile, std::to_string(gone) + "\nediting\n");
    EXPECT_FALSE(second.acquire(quick(), why));
    // The 0.2 s is the 200 ms of patience from quick().
    EXPECT_NE(why.find("waited 0.2 s for it to finish loading"), std::string::npos) << why;
}

TEST(RunFolderLock, ALockDiesWithItsRunAndAStalePidFileMisleadsNobody) {
    test::ScopedWorkDir dir;
    // The child sends one byte through this pipe once it has tried for the lock, so the parent
    // does not race against it.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child then sleeps until it is killed, so this lock is never released by its
        // destructor; the system has to drop it.
        RunFolderLock held;
        std::string why;
        const char ok = held.acquire(quick(), why) ? 'y' : 'n';
        (void)!::write(ready[1], &ok, 1);
        ::pause();
        ::_exit(0);
    }
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    RunFolderLock mine;
    std::string why;
    EXPECT_FALSE(mine.acquire(quick(), why));
    EXPECT_NE(why.find("(pid " + std::to_string(child) + ")"), std::string::npos) << why;

    // kill -9: the pid file stays, the lock does not.
    ::kill(child, SIGKILL);
    int status = 0;
    // Waiting makes sure the child is really gone, and its lock with it, before the next attempt.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The holder is read from the pid file, which still names the dead child; the lock itself
    // decides who may go on.
    EXPECT_EQ(runFolderHolder("."), child);
    ASSERT_TRUE(mine.acquire(quick(), why)) << why;
    EXPECT_EQ(runFolderHolder("."), ::getpid()) << "the new holder's pid replaces the dead one's";
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST(RunFolderLock, AFolderThatTakesNoPidFileIsLockedAllTheSame) {
    test::ScopedWorkDir dir;
    // A folder in the way of the pid file, as a read-only folder would refuse it.
    std::filesystem::create_directory(dir.path() / kRunFolderPidFile);
    RunFolderLock first;
    RunFolderLock second;
    std::string why;
    ASSERT_TRUE(first.acquire(quick(), why)) << why;
    EXPECT_FALSE(second.acquire(quick(), why));
    // Without a pid file the message cannot name a pid, but the second lock is still refused.
    EXPECT_NE(why.find("another run is using the run folder"), std::string::npos) << why;
    first.release();
    // Releasing must not remove a folder that stands where the pid file would be.
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / kRunFolderPidFile));
    EXPECT_TRUE(second.acquire(quick(), why)) << why;
}

TEST(RunFolderLock, AFolderThatIsNotThereIsSaid) {
    test::ScopedWorkDir dir;
    RunFolderLock lock;
    std::string why;
    EXPECT_FALSE(lock.acquire(quick("missing"), why));
    // The reason names the folder as it was given, followed by the system's error text.
    EXPECT_EQ(why, "cannot open the run folder missing: No such file or directory");
}

TEST(RunFolderLock, APidFileThatIsNotANumberNamesNobody) {
    test::ScopedWorkDir dir;
    // Empty text, trailing letters, a bare newline, a number of twenty nines that overflows 64
    // bits, and a negative number: each must give 0, which stands for no holder.
    for (const char* text : {"", "12x\n", "\n", "99999999999999999999\n", "-5\n"}) {
        dir.write(kRunFolderPidFile, text);
        EXPECT_EQ(runFolderHolder("."), 0) << text;
    }
    dir.write(kRunFolderPidFile, "4242\n");
    // No lock is held in this test, so a well-formed number is returned just as the file gives it.
    EXPECT_EQ(runFolderHolder("."), 4242);
}

}  // namespace
}  // namespace kelm
