/*
 * Assembles the reloader from the demo's parts and runs it between frames. start() needs a texture
 * manager and a working watcher; until it succeeds reloader_ stays null and betweenFrames() does
 * nothing.
 */
#include "reload/live_reload.h"

#include <algorithm>
#include <cstdio>

#include "app/demo.h"
#include "app/demo_editor.h"
#include "app/layer_base.h"
#include "settings/settings.h"

namespace kelm {

void LiveReload::ErrorOutput::reloadSaid(const std::string& line) {
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

LiveReload::LiveReload(Demo& demo) : demo_(demo) {}

LiveReload::~LiveReload() = default;

bool LiveReload::start() {
    TextureManager* textures = demo_.textureManager();
    if (!textures) return false;
    // An editor that can listen receives the messages; otherwise they go to errorOutput_, which
    // drops the notices.
    ReloadListener* listener = dynamic_cast<ReloadListener*>(demo_.editor());
    if (!listener) listener = &errorOutput_;
    if (!watcher_.ready()) {
        listener->reloadSaid("Reload: " + watcher_.problem() + "; changes on disk are not taken while the demo runs\n");
        return false;
    }
    textures_ = std::make_unique<TextureFiles>(*textures);
    DataReloaderDesc desc;
    // The description points at members of this object. reloader_ is declared last and so
    // destroyed first, before anything it points to; keep that order.
    desc.watcher = &watcher_;
    desc.textures = textures;
    desc.listener = listener;
    desc.settings = &settings_;
    desc.archive = &archive_;
    desc.settingsPath = settingsPath();
    // The images first: a layer that reads an image's pixels finds the new ones.
    desc.users.push_back(textures_.get());
    auto add = [&](DataFileUser* user) {
        // An object reached both as a layer and as the editor is added once, or each change would
        // reload it twice.
        if (user && std::find(desc.users.begin(), desc.users.end(), user) == desc.users.end())
            desc.users.push_back(user);
    };
    for (const LayerEntry& entry : demo_.layers()) add(dynamic_cast<DataFileUser*>(entry.layer));
    add(dynamic_cast<DataFileUser*>(demo_.editor()));
    reloader_ = std::make_unique<DataReloader>(desc);
    reloader_->start();
    return true;
}

void LiveReload::betweenFrames() {
    // Paused, the picture follows what was reloaded.
    if (reloader_ && reloader_->poll()) demo_.refreshWhilePaused();
}

}  // namespace kelm
