#pragma once
// A fresh temporary directory made the working directory for one test, with
// data/ and editor/ inside; removed again afterwards.
#include <filesystem>
#include <string>

namespace kelm::test {

class ScopedWorkDir {
public:
    ScopedWorkDir();
    ~ScopedWorkDir();
    ScopedWorkDir(const ScopedWorkDir&) = delete;
    ScopedWorkDir& operator=(const ScopedWorkDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Writes a file relative to the work dir, creating folders.
    void write(const std::string& relative, const std::string& bytes) const;
    std::string read(const std::string& relative) const;

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

// Path of a file in the repository (tests/...), or in ../shared/fixtures.
std::string sourcePath(const std::string& relative);
std::string fixturePath(const std::string& relative);
// The shared fixtures folder beside the repository; a clone on its own has none.
std::string sharedFixturesFolder();
bool sharedFixturesPresent();
std::string binaryPath(const std::string& relative);

}  // namespace kelm::test

// Skips the running test, naming the folder, when the shared fixtures are not
// there: a clone on its own still passes. A fixture missing from a folder that
// is there still fails the test.
#define KELM_REQUIRE_SHARED_FIXTURES()                                                             \
    do {                                                                                           \
        if (!::kelm::test::sharedFixturesPresent())                                                \
            GTEST_SKIP() << "shared fixtures folder missing: " << ::kelm::test::sharedFixturesFolder(); \
    } while (0)
