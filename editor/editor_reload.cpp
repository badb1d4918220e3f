// The editor while the data folder is watched: the sync file written by
// another program, the beat grid of the settings, and the notice line that
// says what each reload came to.
#include <cstdio>

#include "anim/controller_set.h"
#include "app/demo.h"
#include "editor/editor.h"
#include "editor/editor_beat_grid.h"

namespace kelm {

void Editor::dataFiles(std::vector<std::string>& paths) const { paths.push_back(kEditorSyncFile); }

ReloadOutcome Editor::reloadDataFile(const std::string& path, TextureManager& textures) {
    (void)textures;
    ReloadOutcome outcome;
    if (path != kEditorSyncFile) return outcome;
    // What a save of ours or the last read left there is no news.
    ControllerSet onDisk;
    if (!onDisk.readSyncFile(kEditorSyncFile)) {
        outcome.kind = ReloadOutcome::Kind::Failed;
        outcome.line = std::string(kEditorSyncFile) + " changed on disk but does not read; nothing taken";
        return outcome;
    }
    if (saved_.matches(onDisk)) {
        syncFileOffered_ = false;
        return outcome;
    }
    syncFileOffered_ = true;

    // Nothing shown changes until R.
    outcome.line = "the sync file changed on disk: R to read it";
    return outcome;
}

void Editor::takeSyncFileFromDisk() {
    if (!syncFileOffered_) return;
    // One undo step, as a reset is: Control+Z gives back the curves as they were.
    reloadSync();
    syncFileOffered_ = false;
}

ReloadOutcome Editor::applySettings(TextureManager& textures) {
    (void)textures;
    ReloadOutcome outcome;
    const BeatGrid grid = readBeatGridSettings();
    if (grid.beatSeconds == timeline_.beatGrid.beatSeconds && grid.offset == timeline_.beatGrid.offset) return outcome;
    timeline_.beatGrid = grid;
    outcome.kind = ReloadOutcome::Kind::Reloaded;
    if (!grid.valid()) {
        if (gridSnap_) {
            gridSnap_ = false;
            updateStatus();
        }
        outcome.line = "the settings give no beat grid now";
        return outcome;
    }
    char said[96];
    std::snprintf(said, sizeof said, "beat grid: %.6g BPM from %.6g s", 60.0 / grid.beatSeconds, grid.offset);
    outcome.line = said;
    return outcome;
}

void Editor::reloadSaid(const std::string& line) { host_.tell(line); }

void Editor::reloadNotice(const std::string& text, bool failed) {
    notice_.show(text, failed ? EditorNotice::Kind::Failed : EditorNotice::Kind::Done);
}

}  // namespace kelm
