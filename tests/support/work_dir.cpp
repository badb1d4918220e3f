/*
 * Moves the whole process into a temporary directory between constructor and destructor, so
 * relative paths in the tested code land there. Nested instances must end in reverse order, as
 * each restores the directory it found. The free functions build paths from build-time macros
 * instead.
 */
#include "tests/support/work_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kelm::test {

ScopedWorkDir::ScopedWorkDir() {
    previous_ = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "kelm-test-XXXXXX").string();
    // mkdtemp fills in the X's in place, so path_ is taken from pattern only afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    std::filesystem::create_directories(path_ / "data");
    std::filesystem::create_directories(path_ / "editor");
    // Comes last: if an earlier step throws, no destructor runs to change back.
    std::filesystem::current_path(path_);
}

ScopedWorkDir::~ScopedWorkDir() {
    // The error_code overloads keep filesystem errors from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
    std::filesystem::remove_all(path_, ec);
}

void ScopedWorkDir::write(const std::string& relative, const std::string& bytes) const {
    auto full = path_ / relative;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary);
    out << bytes;
}

std::string ScopedWorkDir::read(const std::string& relative) const {
    // A file that can't be opened reads as an empty string.
    std::ifstream in(path_ / relative, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string sourcePath(const std::string& relative) { return std::string(KELM_SOURCE_DIR) + "/" + relative; }
std::string fixturePath(const std::string& relative) {
    return std::string(KELM_SHARED_FIXTURES) + "/" + relative;
}
std::string sharedFixturesFolder() {
    std::error_code error;
    // Resolves ".." even where the folder doesn't exist.
    const std::filesystem::path folder = std::filesystem::weakly_canonical(KELM_SHARED_FIXTURES, error);
    return error ? std::string(KELM_SHARED_FIXTURES) : folder.string();
}
bool sharedFixturesPresent() {
    std::error_code error;
    return std::filesystem::is_directory(KELM_SHARED_FIXTURES, error);
}
std::string binaryPath(const std::string& relative) { return std::string(KELM_BINARY_DIR) + "/" + relative; }

}  // namespace kelm::test
