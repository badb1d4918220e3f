#pragma once
// Waits for changed files to settle: a file counts as changed only once it has
// been quiet for a while, so that a file still being written (an editor that
// saves in parts, a copy in progress) is read once, whole, after its last
// write. Times are milliseconds on any steady clock.
#include <cstdint>
#include <string>
#include <vector>

namespace kelm {

class ChangeSettler {
public:
    static constexpr std::uint64_t kDefaultQuietMs = 200;

    explicit ChangeSettler(std::uint64_t quietMs = kDefaultQuietMs) : quietMs_(quietMs) {}

    // A change to path at nowMs; a path already waiting waits again from now.
    void note(const std::string& path, std::uint64_t nowMs);
    bool empty() const { return waiting_.empty(); }
    // Moves the paths quiet for the whole quiet time by nowMs to `settled`,
    // in the order in which they first changed.
    void takeSettled(std::uint64_t nowMs, std::vector<std::string>& settled);

private:
    struct Waiting {
        std::string path;
        std::uint64_t lastChangeMs;
    };
    std::uint64_t quietMs_;
    std::vector<Waiting> waiting_;
};

}  // namespace kelm
