#pragma once
// Every controller of the run, in creation order, found or created by name.
#include <memory>
#include <string>
#include <vector>

#include "anim/controller.h"

namespace kelm {

// How writeSyncFile tells of a file it could not write. The failure counts
// among the run's either way; a caller that says it with its consequence
// ("they are lost") takes the line, so that each failure is said once.
struct SyncFileWrite {
    enum class Teller { Writer, Caller };
    Teller teller = Teller::Writer;
    std::string* why = nullptr;  // receives the reason
};

class ControllerSet {
public:
    ControllerSet() = default;
    ControllerSet(const ControllerSet&) = delete;
    ControllerSet& operator=(const ControllerSet&) = delete;

    // Never null: a missing name creates an empty controller at the end.
    Controller& find(const std::string& name);
    void evaluateAll(float time);
    unsigned count() const { return static_cast<unsigned>(controllers_.size()); }
    Controller* controllerAt(unsigned index) const;
    std::string nameAt(unsigned index) const;

    // Sync file (sync_file.cpp).
    bool readSyncFile(const std::string& path);
    // False when the file was not written, with the reason, said as `how`
    // asks; the previous file then stays.
    bool writeSyncFile(const std::string& path, const SyncFileWrite& how = {}) const;

private:
    std::vector<std::unique_ptr<Controller>> controllers_;
};

}  // namespace kelm
