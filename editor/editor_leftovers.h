#pragma once
// Files that earlier editor runs left in the editor folder: undo snapshots of
// a run that was killed, and recovery files of unsaved edits. Named at
// start-up so that nothing an author did is forgotten there.
#include <string>
#include <utility>
#include <vector>

namespace kelm {

struct EditorLeftover {
    enum class Kind { UndoSnapshot, RedoSnapshot, Recovery };
    std::string path;  // "editor/<name>"
    Kind kind = Kind::UndoSnapshot;
    int pid = 0;  // the run that wrote it; 0 for names from before runs carried one
};

// The undo and redo snapshots and recovery files in `folder`, newest first by the UTC time
// in their names (then by their number; a recovery comes after the snapshots
// of its second). Files named otherwise are not the editor's and are left out.
std::vector<EditorLeftover> findEditorLeftovers(const std::string& folder);

// Removes the undo and redo snapshots in `folder` that other runs left (a
// recovery file is never removed): what `kelm -editor --clean-leftovers` does,
// under the run folder's lock, so that no live editor's snapshot goes.
struct LeftoverCleanUp {
    std::vector<std::string> removed;
    std::vector<std::pair<std::string, std::string>> failed;  // path, why
    std::size_t recoveryFilesKept = 0;
};
LeftoverCleanUp removeSnapshotLeftovers(const std::string& folder);

// The same for the editor folder of the run folder, said on standard error:
// each file removed, then what was kept. The program's status: 0, or 1 when
// a snapshot could not be removed.
int cleanEditorLeftovers();

}  // namespace kelm
