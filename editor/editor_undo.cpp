// Undo snapshots on disk, saving and reloading the sync file. A snapshot is
// the whole controller set in the sync file's format, written before an edit.
#include <cstdio>
#include <filesystem>

#include "anim/controller_set.h"
#include "app/demo.h"
#include "editor/editor.h"
#include "platform/debug_output.h"
#include "platform/file_io.h"

namespace kelm {

namespace {
int g_snapshotCounter = 0;
}

int editorSnapshotCounter() { return g_snapshotCounter; }

std::string Editor::snapshotName(int number, const UtcTime& t) {
    char name[128];
    std::snprintf(name, sizeof name, "%s/--%d--%02d-%02d-%02d!%02d-%02d-%02d.dat", kEditorFolder, number, t.year,
                  t.month, t.day, t.hour, t.minute, t.second);
    return name;
}

std::string Editor::recoveryName(const UtcTime& t) {
    char name[128];
    std::snprintf(name, sizeof name, "%s/unsaved-%d-%02d-%02d!%02d-%02d-%02d.dat", kEditorFolder, t.year, t.month,
                  t.day, t.hour, t.minute, t.second);
    return name;
}

bool Editor::writeRecoveryFile() {
    // Runs in the destructor: the error-code forms, which never throw.
    std::error_code ec;
    std::filesystem::create_directories(kEditorFolder, ec);
    std::string name = recoveryName(host_.utcTime());
    // An earlier recovery from the same second is never replaced.
    const std::string stem = name.substr(0, name.size() - 4);
    bool taken = std::filesystem::exists(name, ec) || ec;
    for (int n = 2; taken && !ec && n < 100; ++n) {
        name = stem + "-" + std::to_string(n) + ".dat";
        taken = std::filesystem::exists(name, ec) || ec;
    }
    const ControllerSet* set = demo.controllerSet();
    if (!set || taken || !set->writeSyncFile(name)) {
        warningOutput("Editor: unsaved edits could not be written to " + name + "; they are lost\n");
        return false;
    }
    warningOutput("Editor: unsaved edits written to " + name + "; copy it to " + kEditorSyncFile +
                " to keep them (kelm-sync dump " + name + " lists them)\n");
    return true;
}

void Editor::pushSnapshot() {
    // Snapshots come right before an edit.
    markUnsaved();
    ++g_snapshotCounter;
    const std::string name = snapshotName(g_snapshotCounter, host_.utcTime());
    std::error_code ec;
    std::filesystem::create_directories(kEditorFolder, ec);
    ControllerSet* set = demo.controllerSet();
    if (!set || !set->writeSyncFile(name)) {
        // The edit goes ahead; its undo will find no file and change nothing.
        notice = "undo snapshot not written";
        updateStatus();
        warningOutput("Editor: undo snapshot " + name + " could not be written\n");
    }
    snapshotFiles.push_back(name);
}

void Editor::undo() {
    if (snapshotFiles.empty()) return;
    const std::string name = snapshotFiles.back();
    if (ControllerSet* set = demo.controllerSet()) set->readSyncFile(name);
    deleteFile(name);
    snapshotFiles.pop_back();
    markUnsaved();
    timeline.rebuild();
}

void Editor::saveSync() {
    ControllerSet* set = demo.controllerSet();
    if (set && set->writeSyncFile(kEditorSyncFile)) {
        unsavedChanges = false;
        notice.clear();
        std::snprintf(statusText, sizeof statusText, "saved %s", kEditorSyncFile);
    } else {
        // The previous file stays as it was and the edits stay in memory: saving again may still work.
        notice = std::string("SAVE FAILED: ") + kEditorSyncFile + " not written";
        updateStatus();
    }
}

void Editor::reloadSync() {
    ControllerSet* set = demo.controllerSet();
    if (set && set->readSyncFile(kEditorSyncFile)) {
        // Controllers the file does not name keep their curves, edits included;
        // only a file naming all of them leaves nothing unsaved.
        ControllerSet fromFile;
        if (fromFile.readSyncFile(kEditorSyncFile) && fromFile.count() == set->count()) unsavedChanges = false;
        std::snprintf(statusText, sizeof statusText, "reloaded %s%s", kEditorSyncFile,
                      unsavedChanges ? " - unsaved" : "");
    } else {
        std::snprintf(statusText, sizeof statusText, "reload failed: %s unchanged%s", kEditorSyncFile,
                      unsavedChanges ? " - unsaved" : "");
    }
    timeline.rebuild();
}

}  // namespace kelm
