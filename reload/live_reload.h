#pragma once
// The data folder watched while an author works at the editor or the scene
// viewer: made once loading is over, it watches the demo's images, the layers
// that show scenes and meshes, the settings file and the editor's sync file
// with inotify, and takes what changes between frames. The editor, when
// there is one, shows what happened on its notice line; standard error hears
// it always.
#include <memory>

#include "app/between_frames.h"
#include "reload/archive_copies.h"
#include "reload/data_reloader.h"
#include "reload/protected_settings_file.h"
#include "app/reload_listener.h"
#include "reload/texture_files.h"
#include "watch/inotify_watcher.h"

namespace kelm {

class Demo;

class LiveReload final : public BetweenFrames {
public:
    explicit LiveReload(Demo& demo);
    ~LiveReload() override;
    LiveReload(const LiveReload&) = delete;
    LiveReload& operator=(const LiveReload&) = delete;

    // False, said on standard error, when the system gives no watcher.
    bool start();
    void betweenFrames() override;

private:
    class ErrorOutput final : public ReloadListener {
    public:
        void reloadSaid(const std::string& line) override;
        void reloadNotice(const std::string&, bool) override {}
    };
    Demo& demo_;
    InotifyWatcher watcher_;
    ErrorOutput errorOutput_;
    ProtectedSettingsFile settings_;
    DataArchiveCopies archive_;
    std::unique_ptr<TextureFiles> textures_;
    std::unique_ptr<DataReloader> reloader_;
};

}  // namespace kelm
