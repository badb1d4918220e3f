#pragma once
// Every controller of the run, in creation order, found or created by name.
#include <memory>
#include <string>
#include <vector>

#include "anim/controller.h"

namespace kelm {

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
    // False, said on standard error with the reason, which `why` receives
    // too, when the file was not written; the previous file then stays.
    bool writeSyncFile(const std::string& path, std::string* why = nullptr) const;

private:
    std::vector<std::unique_ptr<Controller>> controllers_;
};

}  // namespace kelm
