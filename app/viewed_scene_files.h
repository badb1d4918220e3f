#pragma once
// The scene viewer while it watches the data folder: the viewed scene file
// and its images, and the look of its section of the settings file. A change
// to the scene file reads the scene again (the old one stays when the new
// one does not read); a changed image takes the new picture in place, and one
// that appears reads the scene again; a change to the section applies its
// look again. Only what lies in the run folder's data/ is watched, and
// nothing is extracted or written.
#include <memory>
#include <string>
#include <vector>

#include "app/data_file_user.h"
#include "app/reload_listener.h"
#include "reload/data_reloader.h"
#include "render/texture_manager.h"
#include "scene/scene_look.h"
#include "watch/inotify_watcher.h"

namespace kelm {

class ViewedScene;

class ViewedSceneFiles final : public DataFileUser {
public:
    // path as the viewer was given it; look is the one the viewer draws with.
    ViewedSceneFiles(ViewedScene& scene, const std::string& path, SceneLook& look, std::vector<std::string> folders,
                     std::string section);

    void dataFiles(std::vector<std::string>& paths) const override;
    bool slowToReload(const std::string& path) const override { return path == path_; }
    ReloadOutcome reloadDataFile(const std::string& path, TextureManager& textures) override;
    const char* settingsSection() const override { return section_.c_str(); }
    ReloadOutcome applySettings(TextureManager& textures) override;

    // The path of the scene file as it is watched (absolute).
    const std::string& path() const { return path_; }

private:
    ReloadOutcome readSceneAgain(const std::string& why);

    ViewedScene& scene_;
    std::string given_;
    std::string path_;
    std::string folder_;  // the scene's folder, which its texture names start in
    SceneLook& look_;
    std::vector<std::string> folders_;
    std::string section_;
};

// The whole of it for a run of the viewer: the watcher, the reloader, and
// the line the viewer shows about the last reload.
class SceneViewerWatch final : public ReloadListener {
public:
    // runFolder is the run folder the viewer takes its settings from (empty: none).
    SceneViewerWatch(ViewedScene& scene, const std::string& path, SceneLook& look,
                     const std::vector<std::string>& folders, const std::string& section,
                     const std::string& runFolder);
    // False, said on standard error, when the system gives no watcher.
    bool start();
    // Between frames; true when what is shown changed.
    bool poll();

    void reloadSaid(const std::string& line) override;
    void reloadNotice(const std::string& text, bool failed) override;
    // The last reload's notice and when it was given (milliseconds on the watcher's clock).
    const std::string& noticeText() const { return notice_; }
    bool noticeFailed() const { return noticeFailed_; }
    std::uint64_t noticeSinceMs() const { return noticeSince_; }
    std::uint64_t nowMs() { return watcher_.nowMs(); }

private:
    // The settings as the viewer reads them: the loose file, or the
    // archive's copy in memory.
    class Settings final : public SettingsFileAccess {
    public:
        explicit Settings(std::vector<std::string> folders) : folders_(std::move(folders)) {}
        bool open(std::string& text, std::string& why) override;
        void close() override {}

    private:
        std::vector<std::string> folders_;
    };

    InotifyWatcher watcher_;
    TextureManager unusedTextures_;  // the viewed scene keeps textures of its own
    Settings settings_;
    ViewedSceneFiles files_;
    std::string runFolder_;
    std::unique_ptr<DataReloader> reloader_;
    std::string notice_;
    bool noticeFailed_ = false;
    std::uint64_t noticeSince_ = 0;
};

}  // namespace kelm
