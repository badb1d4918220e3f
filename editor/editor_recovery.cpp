// The working recovery file of this run, and restoring what an earlier run
// left. Unsaved edits are kept on disk within a second of each change, so
// that a killed run loses nothing; at the end of the run the file holds the
// last of them, or goes when nothing is unsaved.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "anim/controller_set.h"
#include "app/demo.h"
#include "editor/editor.h"
#include "editor/editor_leftovers.h"
#include "platform/file_io.h"

namespace kelm {

namespace {

// The highest revision of any controller: it moves on with every change.
std::uint64_t revisionOf(const ControllerSet& set) {
    std::uint64_t newest = 0;
    for (unsigned i = 0; i < set.count(); ++i) newest = std::max(newest, set.controllerAt(i)->revision());
    return newest;
}

}  // namespace

void Editor::keepRecoveryCurrent() {
    const ControllerSet* set = demo_.controllerSet();
    if (!set) return;
    const std::uint64_t revision = revisionOf(*set);
    if (revision == recoveryRevision_) return;
    const std::uint32_t now = host_.tickCount();
    if (recoveryWritten_ && now - recoveryWrittenAt_ < kRecoveryEveryMs) return;
    refreshUnsaved();
    recoveryRevision_ = revision;
    if (!unsavedChanges_) {
        // Saved, or back to what the file holds: nothing to recover.
        dropRecoveryFile();
        return;
    }
    recoveryWrittenAt_ = now;
    recoveryWritten_ = true;
    if (writeRecoveryFile(false)) {
        recoveryFailed_ = false;
    } else if (!recoveryFailed_) {
        recoveryFailed_ = true;
        notice_.show("RECOVERY FILE NOT WRITTEN: " + recoveryFile_ + "; save with Control+S to keep the edits",
                     EditorNotice::Kind::Failed);
    }
}

void Editor::dropRecoveryFile() {
    if (!recoveryFile_.empty()) deleteFile(recoveryFile_);
    recoveryFile_.clear();
    recoveryWritten_ = false;
}

std::string Editor::restoreCandidate() const {
    const int self = static_cast<int>(::getpid());
    std::string best;
    std::filesystem::file_time_type bestTime{};
    for (const EditorLeftover& f : findEditorLeftovers(kEditorFolder)) {
        if (f.pid == self || f.kind == EditorLeftover::Kind::RedoSnapshot) continue;
        std::error_code ec;
        const auto written = std::filesystem::last_write_time(f.path, ec);
        if (ec) continue;
        // The list comes newest first by name; the file written last wins.
        if (best.empty() || written > bestTime) {
            best = f.path;
            bestTime = written;
        }
    }
    return best;
}

void Editor::restoreLeftover() {
    const std::string path = restoreCandidate();
    if (path.empty()) {
        notice_.show(std::string("nothing to restore: ") + kEditorFolder +
                         "/ holds no recovery file or undo snapshot of an earlier run",
                     EditorNotice::Kind::Done);
        return;
    }
    switch (readAsOneStep(path, "restored " + path)) {
    case ReadOutcome::Unreadable:
        notice_.show("RESTORE FAILED: " + path + " could not be read; nothing changed", EditorNotice::Kind::Failed);
        break;
    case ReadOutcome::Changed:
        notice_.show("restored " + path + "; Control+Z takes it back", EditorNotice::Kind::Done);
        break;
    case ReadOutcome::Unchanged:
        notice_.show(path + " holds what is shown; nothing changed", EditorNotice::Kind::Done);
        break;
    }
}

}  // namespace kelm
