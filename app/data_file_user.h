#pragma once
// Something that shows what data files hold and can take them again while the
// run goes on: a layer showing a scene or a mesh, the editor with its sync
// file. The data reloader asks it what it shows and tells it what changed on
// disk; everything happens between two frames.
#include <string>
#include <vector>

namespace kelm {

class TextureManager;

struct ReloadOutcome {
    enum class Kind { Unchanged, Reloaded, Failed };
    Kind kind = Kind::Unchanged;
    // For the author, a whole line: what now shows, or why the old stays.
    std::string line;
    // A file to read in the next frame, once a notice says so (a new scene).
    std::string loadNext;
    // Data files this reload wrote itself (a mesh cache): not changes to take.
    std::vector<std::string> wrote;
};

class DataFileUser {
public:
    virtual ~DataFileUser() = default;
    // The data files it shows, as paths from the run folder ("data/statues.kelm").
    virtual void dataFiles(std::vector<std::string>& paths) const = 0;
    // Whether reading path again takes more than a frame (a scene, a mesh):
    // the author is told before the wait.
    virtual bool slowToReload(const std::string& path) const {
        (void)path;
        return false;
    }
    // Work a reload can do away from the frame (reading and decoding an
    // image), started once path has settled: true when it was started, and
    // reloadDataFile follows in the first frame after prepared says so.
    virtual bool startPreparing(const std::string& path) {
        (void)path;
        return false;
    }
    virtual bool prepared(const std::string& path) const {
        (void)path;
        return true;
    }
    // path (spelt as dataFiles gave it) changed on disk: from the next frame
    // on, show what it holds now. A file that does not read leaves what is
    // shown as it was, and the outcome says why.
    virtual ReloadOutcome reloadDataFile(const std::string& path, TextureManager& textures) = 0;
    // Its section of the settings file, or null.
    virtual const char* settingsSection() const { return nullptr; }
    // That section changed: read it again and apply it. The settings file can
    // be read meanwhile.
    virtual ReloadOutcome applySettings(TextureManager& textures) {
        (void)textures;
        return {};
    }
};

}  // namespace kelm
