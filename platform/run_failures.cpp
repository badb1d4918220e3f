/*
 * Keeps the failed paths in one mutex-guarded set, so a path reported twice counts once although
 * its warning is written both times.
 */
#include "platform/run_failures.h"

#include <mutex>
#include <set>

#include "platform/debug_output.h"

namespace kelm {

namespace {
struct Registry {
    std::mutex mutex;
    std::set<std::string> paths;
};

// Built on first use, so it's ready even for a failure reported during static initialisation.
Registry& registry() {
    static Registry r;
    return r;
}
}  // namespace

void countFileFailure(const std::string& path) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.paths.insert(path);
}

void reportFileFailure(const std::string& path, const std::string& line) {
    countFileFailure(path);
    warningOutput(line);
}

std::size_t fileFailureCount() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.paths.size();
}

void clearFileFailures() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.paths.clear();
}

}  // namespace kelm
