#pragma once
// What the data reloader asks of the file system: to be told of changes to the
// files in some folders, what lies at a path now, and a steady clock. The real
// watcher uses inotify; tests give changes, states and times of their own.
#include <cstdint>
#include <string>
#include <vector>

#include "watch/file_state.h"

namespace kelm {

class FileWatcher {
public:
    virtual ~FileWatcher() = default;
    // From now on, changes to the files directly in `folder` are reported. A
    // folder that is a link is not followed. False, with the reason, when it
    // cannot be watched. Watching a folder twice is watching it once.
    virtual bool watchFolder(const std::string& folder, std::string& why) = 0;
    // Whether changes wait to be taken. Cheap enough for every frame: no
    // system call, no lock.
    virtual bool changesWaiting() const = 0;
    // Appends the paths ("folder/name") that changed since the last call;
    // `lost` is set when changes were lost on the way (so any file may have
    // changed).
    virtual void takeChanges(std::vector<std::string>& paths, bool& lost) = 0;
    virtual FileState stateOf(const std::string& path) = 0;
    // Milliseconds on a steady clock.
    virtual std::uint64_t nowMs() = 0;
};

}  // namespace kelm
