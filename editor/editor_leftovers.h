#pragma once
// Files that earlier editor runs left in the editor folder: undo snapshots of
// a run that was killed, and recovery files of unsaved edits. Named at
// start-up so that nothing an author did is forgotten there.
#include <string>
#include <vector>

namespace kelm {

struct EditorLeftover {
    enum class Kind { UndoSnapshot, RedoSnapshot, Recovery };
    std::string path;  // "editor/<name>"
    Kind kind = Kind::UndoSnapshot;
};

// The undo and redo snapshots and recovery files in `folder`, newest first by the UTC time
// in their names (then by their number; a recovery comes after the snapshots
// of its second). Files named otherwise are not the editor's and are left out.
std::vector<EditorLeftover> findEditorLeftovers(const std::string& folder);

}  // namespace kelm
