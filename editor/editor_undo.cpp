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
int g_redoCounter = 0;
}

int editorSnapshotCounter() { return g_snapshotCounter; }
int editorRedoSnapshotCounter() { return g_redoCounter; }

std::string Editor::snapshotName(int number, const UtcTime& t) {
    char name[128];
    std::snprintf(name, sizeof name, "%s/--%d--%02d-%02d-%02d!%02d-%02d-%02d.dat", kEditorFolder, number, t.year,
                  t.month, t.day, t.hour, t.minute, t.second);
    return name;
}

std::string Editor::redoSnapshotName(int number, const UtcTime& t) {
    return std::string(kEditorFolder) + "/redo" + snapshotName(number, t).substr(std::string(kEditorFolder).size() + 1);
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

namespace {

// The whole set into `name`; what went wrong on the notice line and
// standard error. The edit or undo goes ahead either way.
void writeSetTo(ControllerSet* set, const std::string& name, const char* kind, const char* consequence,
                EditorNotice& notice, EditorHost& host) {
    std::error_code ec;
    std::filesystem::create_directories(kEditorFolder, ec);
    errno = 0;
    if (!set || !set->writeSyncFile(name)) {
        const std::string reason = reasonOf(errno);
        notice.show(std::string(kind) + " snapshot not written" + reason + ": " + consequence,
                    EditorNotice::Kind::Failed);
        host.tell("Editor: " + std::string(kind) + " snapshot " + name + " could not be written" + reason + "\n");
    }
}

}  // namespace

std::string Editor::writeSnapshot() {
    ++g_snapshotCounter;
    const std::string name = snapshotName(g_snapshotCounter, host_.utcTime());
    // Its undo will find no file and change nothing.
    writeSetTo(demo.controllerSet(), name, "undo", "this edit cannot be undone", notice, host_);
    return name;
}

std::string Editor::writeRedoSnapshot() {
    ++g_redoCounter;
    const std::string name = redoSnapshotName(g_redoCounter, host_.utcTime());
    writeSetTo(demo.controllerSet(), name, "redo", "this undo cannot be redone", notice, host_);
    return name;
}

// Snapshots come right before an edit.
void Editor::pushSnapshot() { snapshotFiles.push_back(writeSnapshot()); }

void Editor::undo() {
    if (snapshotFiles.empty()) return;
    dropRedoIfEdited();
    // What the undo takes back, for redo; like an undo snapshot that could
    // not be written, one that could not be written is still listed.
    redoFiles.push_back(writeRedoSnapshot());
    restoreNewest(snapshotFiles);
}

void Editor::redo() {
    dropRedoIfEdited();
    if (redoFiles.empty()) return;
    // The set that redo replaces is one undo step again.
    snapshotFiles.push_back(writeSnapshot());
    restoreNewest(redoFiles);
}

// Reads the newest snapshot of a list into the set, whatever the read gives
// deletes its file and drops it from the list.
void Editor::restoreNewest(std::vector<std::string>& files) {
    const std::string name = files.back();
    ControllerSet* set = demo.controllerSet();
    if (set) set->readSyncFile(name);
    deleteFile(name);
    files.pop_back();
    if (set) redoBase_.takeAll(*set);
    afterHistoryStep();
}

// Undo and redo replace the keys under a drag of several keys; it ends.
void Editor::afterHistoryStep() {
    if (dragState == kBlockDrag) dragState = 0;
    refreshUnsaved();
    demo.refreshWhilePaused();
    timeline.rebuild();
}

void Editor::dropRedo() {
    for (const std::string& file : redoFiles) deleteFile(file);
    redoFiles.clear();
}

void Editor::dropRedoIfEdited() {
    if (redoFiles.empty()) return;
    const ControllerSet* set = demo.controllerSet();
    if (set && !redoBase_.matches(*set)) dropRedo();
}

void Editor::saveSync() {
    ControllerSet* set = demo.controllerSet();
    errno = 0;
    if (set && set->writeSyncFile(kEditorSyncFile)) {
        saved_.takeAll(*set);
        syncFileOffered_ = false;
        notice.show(std::string("saved ") + kEditorSyncFile, EditorNotice::Kind::Done);
    } else {
        // The previous file stays as it was and the edits stay in memory: saving again may still work.
        notice.show(std::string("SAVE FAILED: ") + kEditorSyncFile + " not written" + reasonOf(errno),
                    EditorNotice::Kind::Failed);
    }
    refreshUnsaved();
}

bool Editor::reloadSync() {
    ControllerSet* set = demo.controllerSet();
    const bool read = set && set->readSyncFile(kEditorSyncFile);
    if (read) {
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
    // What the file holds now is what was read.
    if (read) syncFileOffered_ = false;
    return read;
}

}  // namespace kelm
