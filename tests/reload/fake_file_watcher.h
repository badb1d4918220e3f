#pragma once
// A file watcher without a file system: the test says which files changed,
// how each lies now and what time it is; the watcher logs what it was asked.
#include <map>
#include <string>
#include <vector>

#include "watch/file_watcher.h"

namespace kelm::test {

class FakeFileWatcher final : public FileWatcher {
public:
    bool watchFolder(const std::string& folder, std::string& why) override {
        log.push_back("watch " + folder);
        if (unwatchable.count(folder)) {
            why = unwatchable.at(folder);
            return false;
        }
        return true;
    }
    bool changesWaiting() const override { return !changes_.empty() || lost_; }
    void takeChanges(std::vector<std::string>& paths, bool& lost) override {
        paths.insert(paths.end(), changes_.begin(), changes_.end());
        changes_.clear();
        lost = lost_;
        lost_ = false;
    }
    FileState stateOf(const std::string& path) override {
        if (realStates) return fileStateOf(path);
        const auto found = files.find(path);
        return found == files.end() ? FileState{} : found->second;
    }
    std::uint64_t nowMs() override {
        ++clockReads;
        return now;
    }

    // The file at path is written anew (another identity each time) and reported.
    void write(const std::string& path) {
        FileState& s = files[path];
        s.kind = FileState::Kind::Regular;
        s.inode = ++lastInode_;
        s.size = 1;
        changes_.push_back(path);
    }
    void remove(const std::string& path) {
        files.erase(path);
        changes_.push_back(path);
    }
    // Something other than a regular file now lies at path.
    void replaceWithOther(const std::string& path, const std::string& why) {
        FileState& s = files[path];
        s = FileState{};
        s.kind = FileState::Kind::Other;
        s.inode = ++lastInode_;
        s.why = why;
        changes_.push_back(path);
    }
    void report(const std::string& path) { changes_.push_back(path); }
    void loseChanges() { lost_ = true; }

    std::map<std::string, FileState> files;
    std::map<std::string, std::string> unwatchable;  // folder to why
    // States from the disk rather than from files (a test that writes real files).
    bool realStates = false;
    std::uint64_t now = 1000;
    int clockReads = 0;
    std::vector<std::string> log;

private:
    std::vector<std::string> changes_;
    bool lost_ = false;
    std::uint64_t lastInode_ = 0;
};

}  // namespace kelm::test
