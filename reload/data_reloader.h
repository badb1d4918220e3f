#pragma once
// Takes what changes on disk into the running demo. Once loading is over it
// asks every user (the texture manager's images, the layers that show scenes
// and meshes, the editor) which data files it shows, notes how each lies on
// disk and watches their folders. Between frames, a file that changed and then
// stayed quiet for a while goes to the users that show it (once they have
// done what they can away from the frame, such as decoding an image); the
// settings file's sections go to the users whose section changed. What each reload came to is
// said on standard error and on the notice line.
//
// Only files under data/ are watched, and only regular files are read: a file
// that has become a link or a FIFO is refused, and what was shown stays. A
// file that is as it was when last read (the archive's copy, extracted for a
// reload and removed again, comes and goes) is no change, and so is a file
// that holds what the archive holds where the archive's was read before (the
// copies another run in the same folder extracts).
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/data_file_user.h"
#include "watch/change_settler.h"
#include "watch/file_watcher.h"

namespace kelm {

class ReloadListener;
class TextureManager;

// The settings file made readable for a moment: as it lies, or the archive's
// copy extracted and removed again afterwards.
class SettingsFileAccess {
public:
    virtual ~SettingsFileAccess() = default;
    // Its text; the settings readers can read the file until close. False
    // with the reason when it cannot be read.
    virtual bool open(std::string& text, std::string& why) = 0;
    virtual void close() = 0;
};

// Whether the file at a path holds the very bytes of the archive's member of
// that name: a copy that a run extracted (this one, or another in the same
// folder) is the archive's file and no change.
class ArchiveCopies {
public:
    virtual ~ArchiveCopies() = default;
    virtual bool holdsArchiveCopy(const std::string& path) = 0;
};

struct DataReloaderDesc {
    FileWatcher* watcher = nullptr;
    TextureManager* textures = nullptr;  // handed to the users
    ReloadListener* listener = nullptr;
    SettingsFileAccess* settings = nullptr;  // null: the settings are not watched
    ArchiveCopies* archive = nullptr;        // null: a file on disk is never taken for the archive's
    // Only files below it are watched ("data" of the working directory, or an
    // absolute data folder, whose files are then named by absolute paths).
    std::string dataFolder = "data";
    std::string settingsPath = "data/demo.ini";
    std::vector<DataFileUser*> users;  // asked in this order
    std::uint64_t quietMs = ChangeSettler::kDefaultQuietMs;
};

class DataReloader {
public:
    explicit DataReloader(const DataReloaderDesc& desc);

    // Notes every shown file as it lies now and watches its folder; says how
    // many files and folders are watched.
    void start();
    // Between two frames: nothing at all unless something changed. True when
    // what is shown changed.
    bool poll();

    std::size_t watchedFiles() const { return watched_.size(); }
    std::size_t watchedFolders() const { return folders_.size(); }
    bool watches(const std::string& path) const { return watched_.count(path) != 0; }

private:
    struct Watched {
        FileState state;  // as the file lay when last read
        // What was read is the archive's member: no file lay there, or its copy.
        bool archiveBytes = true;
        std::vector<std::pair<DataFileUser*, std::string>> users;  // each with its own spelling of the path
    };
    // A reload put off to the next frame, behind a notice that says so.
    struct Deferred {
        std::string path;  // watched form
        DataFileUser* user = nullptr;  // null: every user of the path
        std::string userPath;
    };

    void refreshWatched();
    bool preparedByAll(const std::string& path) const;
    bool holdsArchiveBytes(const std::string& path, const FileState& state);
    bool watchFolderOf(const std::string& path);
    bool settle(const std::string& path);
    bool reloadForUsers(const Deferred& job);
    bool reloadSettings();
    bool take(DataFileUser& user, const ReloadOutcome& outcome);
    void say(const std::string& line, bool failed);
    void flushSaid();

    DataReloaderDesc desc_;
    std::string settingsKey_;
    std::string rootKey_;  // the data folder in the watched spelling
    std::map<std::string, Watched> watched_;
    std::set<std::string> folders_;      // watched
    std::set<std::string> unwatchable_;  // said once: outside data/, or in a folder that cannot be watched
    ChangeSettler settler_;
    std::vector<Deferred> deferred_;
    // Settled files whose users still prepare them away from the frame.
    std::vector<std::string> preparing_;
    std::string settingsText_;
    bool settingsRead_ = false;
    // Kept between polls so that a poll allocates only when something changed.
    std::vector<std::string> changed_;
    std::vector<std::string> settled_;
    std::vector<std::pair<std::string, bool>> said_;
};

}  // namespace kelm
