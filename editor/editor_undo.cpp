// Undo snapshots on disk, saving and reloading the sync file. A snapshot is
// the whole controller set in the sync file's format, written before an edit.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "anim/controller_set.h"
#include "app/demo.h"
#include "editor/editor.h"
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

namespace {

// What the system said about the last failed call, for a notice.
std::string reasonOf(int error) { return error != 0 ? std::string(" (") + std::strerror(error) + ")" : ""; }

}  // namespace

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
        host_.tell("Editor: unsaved edits could not be written to " + name + "; they are lost\n");
        return false;
    }
    host_.tell("Editor: unsaved edits written to " + name + "; copy it to " + kEditorSyncFile +
               " to keep them (kelm-sync dump " + name + " lists them)\n");
    return true;
}

std::string Editor::writeSnapshot() {
    ++g_snapshotCounter;
    const std::string name = snapshotName(g_snapshotCounter, host_.utcTime());
    std::error_code ec;
    std::filesystem::create_directories(kEditorFolder, ec);
    ControllerSet* set = demo.controllerSet();
    errno = 0;
    if (!set || !set->writeSyncFile(name)) {
        // The edit goes ahead; its undo will find no file and change nothing.
        const std::string reason = reasonOf(errno);
        notice.show("undo snapshot not written" + reason + ": this edit cannot be undone", EditorNotice::Kind::Failed);
        host_.tell("Editor: undo snapshot " + name + " could not be written" + reason + "\n");
    }
    return name;
}

// Snapshots come right before an edit.
void Editor::pushSnapshot() { snapshotFiles.push_back(writeSnapshot()); }

void Editor::undo() {
    if (snapshotFiles.empty()) return;
    const std::string name = snapshotFiles.back();
    if (ControllerSet* set = demo.controllerSet()) set->readSyncFile(name);
    deleteFile(name);
    snapshotFiles.pop_back();
    refreshUnsaved();
    demo.refreshWhilePaused();
    timeline.rebuild();
}

void Editor::saveSync() {
    ControllerSet* set = demo.controllerSet();
    errno = 0;
    if (set && set->writeSyncFile(kEditorSyncFile)) {
        saved_.takeAll(*set);
        notice.show(std::string("saved ") + kEditorSyncFile, EditorNotice::Kind::Done);
    } else {
        // The previous file stays as it was and the edits stay in memory: saving again may still work.
        notice.show(std::string("SAVE FAILED: ") + kEditorSyncFile + " not written" + reasonOf(errno),
                    EditorNotice::Kind::Failed);
    }
    refreshUnsaved();
}

void Editor::reloadSync() {
    ControllerSet* set = demo.controllerSet();
    if (set && set->readSyncFile(kEditorSyncFile)) {
        // Controllers the file does not name keep their curves, edits included.
        ControllerSet fromFile;
        std::vector<std::string> named;
        if (fromFile.readSyncFile(kEditorSyncFile))
            for (unsigned i = 0; i < fromFile.count(); ++i) named.push_back(fromFile.nameAt(i));
        saved_.takeNamed(*set, named);
        notice.show(std::string("reset: read ") + kEditorSyncFile + " again", EditorNotice::Kind::Done);
    } else {
        notice.show(std::string("RESET FAILED: ") + kEditorSyncFile + " could not be read; nothing changed",
                    EditorNotice::Kind::Failed);
    }
    refreshUnsaved();
    demo.refreshWhilePaused();
    timeline.rebuild();
}

}  // namespace kelm
