// Undo snapshots on disk, saving and reloading the sync file. A snapshot is
// the whole controller set in the sync file's format, written before an edit.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "anim/controller_set.h"
#include "anim/sync_file.h"
#include "app/demo.h"
#include "editor/editor.h"
#include "platform/file_io.h"
#include "platform/run_failures.h"

namespace kelm {

namespace {
int g_snapshotCounter = 0;
int g_redoCounter = 0;
}

int editorSnapshotCounter() { return g_snapshotCounter; }
int editorRedoSnapshotCounter() { return g_redoCounter; }

// The pid keeps the files of two runs apart, also when they start in the
// same second in one folder.
std::string Editor::snapshotName(int number, const UtcTime& t, int pid) {
    char name[128];
    std::snprintf(name, sizeof name, "%s/--%d--%02d-%02d-%02d!%02d-%02d-%02d-pid%d.dat", kEditorFolder, number,
                  t.year, t.month, t.day, t.hour, t.minute, t.second, pid);
    return name;
}

std::string Editor::redoSnapshotName(int number, const UtcTime& t, int pid) {
    return std::string(kEditorFolder) + "/redo" +
           snapshotName(number, t, pid).substr(std::string(kEditorFolder).size() + 1);
}

std::string Editor::recoveryName(const UtcTime& t, int pid) {
    char name[128];
    std::snprintf(name, sizeof name, "%s/unsaved-%d-%02d-%02d!%02d-%02d-%02d-pid%d.dat", kEditorFolder, t.year,
                  t.month, t.day, t.hour, t.minute, t.second, pid);
    return name;
}

bool Editor::writeRecoveryFile(bool tell) {
    // Runs in the destructor: the error-code forms, which never throw.
    std::error_code ec;
    std::filesystem::create_directories(kEditorFolder, ec);
    bool taken = false;
    if (recoveryFile_.empty()) {
        // This run's file, named when it is first written. An earlier
        // recovery from the same second is never replaced.
        std::string name = recoveryName(host_.utcTime(), ::getpid());
        const std::string stem = name.substr(0, name.size() - 4);
        taken = std::filesystem::exists(name, ec) || ec;
        for (int n = 2; taken && !ec && n < 100; ++n) {
            name = stem + "-" + std::to_string(n) + ".dat";
            taken = std::filesystem::exists(name, ec) || ec;
        }
        recoveryFile_ = name;
    }
    const std::string& name = recoveryFile_;
    const ControllerSet* set = demo_.controllerSet();
    std::string why = taken ? "no free name" : "";
    // This line says the failure, with what it costs.
    if (!set || taken || !set->writeSyncFile(name, SyncFileWrite{SyncFileWrite::Teller::Caller, &why})) {
        countFileFailure(name);  // also when no name was free
        if (tell)
            host_.tell("Editor: unsaved edits could not be written to " + name +
                       (why.empty() ? "" : " (" + why + ")") + "; they are lost\n");
        if (taken) recoveryFile_.clear();
        return false;
    }
    if (tell)
        host_.tell("Editor: unsaved edits written to " + name + "; copy it to " + kEditorSyncFile +
                   " to keep them (kelm-sync dump " + name + " lists them)\n");
    return true;
}

namespace {

// The whole set into `name`; what went wrong on the notice line and
// standard error. The edit or undo goes ahead either way.
bool writeSetTo(ControllerSet* set, const std::string& name, const char* kind, const char* consequence,
                EditorNotice& notice_, EditorHost& host) {
    std::error_code ec;
    std::filesystem::create_directories(kEditorFolder, ec);
    std::string why;
    if (!set || !set->writeSyncFile(name, SyncFileWrite{SyncFileWrite::Teller::Caller, &why})) {
        const std::string reason = why.empty() ? "" : " (" + why + ")";
        notice_.show(std::string(kind) + " snapshot not written" + reason + ": " + consequence,
                    EditorNotice::Kind::Failed);
        host.tell("Editor: " + std::string(kind) + " snapshot " + name + " could not be written" + reason + "\n");
        return false;
    }
    return true;
}

}  // namespace

std::string Editor::writeSnapshot() {
    ++g_snapshotCounter;
    std::string name = snapshotName(g_snapshotCounter, host_.utcTime(), ::getpid());
    // Its undo will find no file and change nothing.
    writeSetTo(demo_.controllerSet(), name, "undo", "this edit cannot be undone", notice_, host_);
    return name;
}

std::string Editor::writeRedoSnapshot(bool& written) {
    ++g_redoCounter;
    std::string name = redoSnapshotName(g_redoCounter, host_.utcTime(), ::getpid());
    written = writeSetTo(demo_.controllerSet(), name, "redo", "this undo cannot be redone", notice_, host_);
    return name;
}

void Editor::beginStep(const std::string& what) {
    // A recording pass going on is a step of its own up to here.
    settleStep();
    openStep(what, OpenStep::Gesture);
}

void Editor::openStep(const std::string& what, OpenStep kind) {
    undoSteps_.push_back(Step{writeSnapshot(), what, {}, 0});
    if (const ControllerSet* set = demo_.controllerSet()) stepBase_.takeAll(*set);
    openStep_ = kind;
    stepKeyCount_ = keysInSet();
}

unsigned Editor::keysInSet() const {
    unsigned n = 0;
    if (const ControllerSet* set = demo_.controllerSet())
        for (unsigned i = 0; i < set->count(); ++i) n += set->controllerAt(i)->keyCount();
    return n;
}

void Editor::describeStep(const std::string& what) {
    if (openStep_ != OpenStep::None) undoSteps_.back().what = what;
}

bool Editor::settleStep() {
    if (openStep_ == OpenStep::None) return false;
    openStep_ = OpenStep::None;
    Step& step = undoSteps_.back();
    const ControllerSet* set = demo_.controllerSet();
    const std::vector<unsigned> changed = set ? stepBase_.differing(*set) : std::vector<unsigned>{};
    if (changed.empty()) {
        // Nothing to take back: no step, and its snapshot goes.
        deleteFile(step.file);
        undoSteps_.pop_back();
        return false;
    }
    step.changedControllers = static_cast<unsigned>(changed.size());
    step.controller = set->nameAt(changed.front());
    for (unsigned i : changed)
        if (set->controllerAt(i) == currentController_) step.controller = currentController_->name();
    // A new edit: what was undone before it cannot come back.
    dropRedo();
    return true;
}

namespace {

std::string stepSubject(const Editor::Step& step) {
    if (step.changedControllers > 1)
        return step.what + " on " + std::to_string(step.changedControllers) + " controllers";
    return step.what + " on " + step.controller;
}

}  // namespace

void Editor::undo() {
    settleStep();
    if (undoSteps_.empty()) {
        notice_.show("nothing to undo", EditorNotice::Kind::Done);
        return;
    }
    dropRedoIfEdited();
    const Step step = undoSteps_.back();
    // What the undo takes back, for redo; like an undo snapshot that could
    // not be written, one that could not be written is still listed.
    bool redoWritten = false;
    redoSteps_.push_back(Step{writeRedoSnapshot(redoWritten), step.what, step.controller, step.changedControllers});
    const std::string redoProblem = redoWritten ? "" : "; " + notice_.text;
    if (restoreNewest(undoSteps_)) {
        showChanged(step);
        notice_.show("undo: " + stepSubject(step) + redoProblem,
                    redoWritten ? EditorNotice::Kind::Done : EditorNotice::Kind::Failed);
    } else {
        notice_.show("UNDO FAILED: " + step.file + " could not be read; " + stepSubject(step) + " stays",
                    EditorNotice::Kind::Failed);
    }
}

void Editor::redo() {
    settleStep();
    dropRedoIfEdited();
    if (redoSteps_.empty()) {
        notice_.show("nothing to redo", EditorNotice::Kind::Done);
        return;
    }
    const Step step = redoSteps_.back();
    // The set that redo replaces is one undo step again.
    undoSteps_.push_back(Step{writeSnapshot(), step.what, step.controller, step.changedControllers});
    if (restoreNewest(redoSteps_)) {
        showChanged(step);
        notice_.show("redo: " + stepSubject(step), EditorNotice::Kind::Done);
    } else {
        notice_.show("REDO FAILED: " + step.file + " could not be read; nothing changed", EditorNotice::Kind::Failed);
    }
}

// Reads the newest snapshot of a list into the set, whatever the read gives
// deletes its file and drops it from the list. True when it was read.
bool Editor::restoreNewest(std::vector<Step>& steps) {
    const std::string name = steps.back().file;
    ControllerSet* set = demo_.controllerSet();
    const bool read = set && set->readSyncFile(name);
    deleteFile(name);
    steps.pop_back();
    if (set) redoBase_.takeAll(*set);
    afterHistoryStep();
    return read;
}

// The controller that an undo or redo changed is shown, so that the author
// sees what came back.
void Editor::showChanged(const Step& step) {
    ControllerSet* set = demo_.controllerSet();
    if (!set || (currentController_ && currentController_->name() == step.controller)) return;
    for (unsigned i = 0; i < set->count(); ++i)
        if (set->nameAt(i) == step.controller) showController(static_cast<int>(i));
}

// Undo and redo replace the keys under a drag; it ends.
void Editor::afterHistoryStep() {
    dragState_ = DragState::None;
    refreshUnsaved();
    demo_.refreshWhilePaused();
    timeline_.rebuild();
}

void Editor::dropRedo() {
    for (const Step& step : redoSteps_) deleteFile(step.file);
    redoSteps_.clear();
}

// An open step decides when it settles; an edit outside any step (none of
// the gestures) drops redo at once.
void Editor::dropRedoIfEdited() {
    if (redoSteps_.empty() || openStep_ != OpenStep::None) return;
    const ControllerSet* set = demo_.controllerSet();
    if (set && !redoBase_.matches(*set)) dropRedo();
}

bool Editor::roomForKeys(std::size_t keys, const char* refused) {
    const ControllerSet* set = demo_.controllerSet();
    if (!set || !currentController_) return true;
    const std::uint64_t after = syncFileBytes(*set) + syncFileBytesOfKeys(currentController_->keyCount(), keys);
    if (after <= kSyncFileMaxBytes) return true;
    notice_.show(std::string(refused) + ": the controllers would take more than the " +
                    std::to_string(kSyncFileMaxBytes) + " bytes a sync file may hold",
                EditorNotice::Kind::Failed);
    return false;
}

void Editor::saveSync() {
    ControllerSet* set = demo_.controllerSet();
    std::string why;
    if (set && set->writeSyncFile(kEditorSyncFile, SyncFileWrite{SyncFileWrite::Teller::Writer, &why})) {
        saved_.takeAll(*set);
        // Saved: the recovery file has nothing left to keep.
        dropRecoveryFile();
        syncFileOffered_ = false;
        notice_.show(std::string("saved ") + kEditorSyncFile, EditorNotice::Kind::Done);
    } else {
        // The previous file stays as it was and the edits stay in memory:
        // saving again may still work. The writer said the same, with the
        // reason, on standard error.
        notice_.show(std::string("SAVE FAILED: ") + kEditorSyncFile + " not written" +
                        (why.empty() ? "" : " (" + why + ")"),
                    EditorNotice::Kind::Failed);
    }
    refreshUnsaved();
}

Editor::ReadOutcome Editor::readAsOneStep(const std::string& path, const std::string& what) {
    ControllerSet* set = demo_.controllerSet();
    beginStep(what);
    const bool read = set && set->readSyncFile(path);
    const bool changed = settleStep();
    refreshUnsaved();
    demo_.refreshWhilePaused();
    timeline_.rebuild();
    if (!read) return ReadOutcome::Unreadable;
    return changed ? ReadOutcome::Changed : ReadOutcome::Unchanged;
}

void Editor::reloadSync() {
    const ReadOutcome outcome = readAsOneStep(kEditorSyncFile, std::string("reset to ") + kEditorSyncFile);
    if (outcome == ReadOutcome::Unreadable) {
        notice_.show(std::string("RESET FAILED: ") + kEditorSyncFile + " could not be read; nothing changed",
                     EditorNotice::Kind::Failed);
        return;
    }
    // What the file holds is saved; controllers it does not name keep their
    // curves, edits included.
    if (ControllerSet* set = demo_.controllerSet()) {
        ControllerSet fromFile;
        std::vector<std::string> named;
        if (fromFile.readSyncFile(kEditorSyncFile))
            for (unsigned i = 0; i < fromFile.count(); ++i) named.push_back(fromFile.nameAt(i));
        saved_.takeNamed(*set, named);
        refreshUnsaved();
        syncFileOffered_ = false;
    }
    notice_.show(outcome == ReadOutcome::Changed
                     ? std::string("reset: read ") + kEditorSyncFile + " again; Control+Z brings the edits back"
                     : std::string("reset: ") + kEditorSyncFile + " holds what is shown; nothing changed",
                 EditorNotice::Kind::Done);
}

}  // namespace kelm
