#include "editor/editor_leftovers.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "editor/editor.h"
#include "platform/file_io.h"

namespace kelm {

namespace {

struct Named {
    EditorLeftover file;
    // year, month, day, hour, minute, second, kind (1 for a recovery), number
    std::array<long, 8> order{};
};

// One form of the editor's names: sscanf's pattern, what it names, and where
// its number and pid land among the converted fields (-1: not in the form).
struct NameForm {
    const char* pattern;
    EditorLeftover::Kind kind;
    int fields;
    int numberAt;
    int pidAt;
};

// Names since runs carry their pid, and the older ones without it.
constexpr NameForm kForms[] = {
    {"--%d--%d-%2d-%2d!%2d-%2d-%2d-pid%d.dat%n", EditorLeftover::Kind::UndoSnapshot, 8, 0, 7},
    {"--%d--%d-%2d-%2d!%2d-%2d-%2d.dat%n", EditorLeftover::Kind::UndoSnapshot, 7, 0, -1},
    {"redo--%d--%d-%2d-%2d!%2d-%2d-%2d-pid%d.dat%n", EditorLeftover::Kind::RedoSnapshot, 8, 0, 7},
    {"redo--%d--%d-%2d-%2d!%2d-%2d-%2d.dat%n", EditorLeftover::Kind::RedoSnapshot, 7, 0, -1},
    {"unsaved-%d-%2d-%2d!%2d-%2d-%2d-pid%d.dat%n", EditorLeftover::Kind::Recovery, 7, -1, 6},
    {"unsaved-%d-%2d-%2d!%2d-%2d-%2d-pid%d-%d.dat%n", EditorLeftover::Kind::Recovery, 8, 7, 6},
    {"unsaved-%d-%2d-%2d!%2d-%2d-%2d.dat%n", EditorLeftover::Kind::Recovery, 6, -1, -1},
    {"unsaved-%d-%2d-%2d!%2d-%2d-%2d-%d.dat%n", EditorLeftover::Kind::Recovery, 7, 6, -1},
};

// The whole name must match, so "%n" has to reach its end.
bool parse(const std::string& name, Named& out) {
    for (const NameForm& form : kForms) {
        // The fields in order, then where "%n" left off.
        int f[9] = {};
        f[form.fields] = -1;
        if (std::sscanf(name.c_str(), form.pattern, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &f[7], &f[8]) !=
                form.fields ||
            f[form.fields] != static_cast<int>(name.size()))
            continue;
        const bool snapshot = form.kind != EditorLeftover::Kind::Recovery;
        // Snapshots start with their number, recovery files with the time.
        const int* t = snapshot ? f + 1 : f;
        const long number = form.numberAt >= 0 ? f[form.numberAt] : 1;
        out.file.kind = form.kind;
        out.file.pid = form.pidAt >= 0 ? f[form.pidAt] : 0;
        out.order = {t[0], t[1], t[2], t[3], t[4], t[5], snapshot ? 0 : 1, number};
        return true;
    }
    return false;
}

}  // namespace

std::vector<EditorLeftover> findEditorLeftovers(const std::string& folder) {
    std::vector<Named> found;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        // A link is not the editor's file, whatever it points to.
        if (it->symlink_status(typeError).type() != std::filesystem::file_type::regular) continue;
        const std::string name = it->path().filename().string();
        Named named;
        if (!parse(name, named)) continue;
        named.file.path = folder + "/" + name;
        found.push_back(std::move(named));
    }
    std::sort(found.begin(), found.end(), [](const Named& a, const Named& b) {
        return a.order != b.order ? a.order > b.order : a.file.path > b.file.path;
    });
    std::vector<EditorLeftover> files;
    files.reserve(found.size());
    for (Named& n : found) files.push_back(std::move(n.file));
    return files;
}

LeftoverCleanUp removeSnapshotLeftovers(const std::string& folder) {
    LeftoverCleanUp result;
    const int self = static_cast<int>(::getpid());
    for (const EditorLeftover& f : findEditorLeftovers(folder)) {
        if (f.kind == EditorLeftover::Kind::Recovery) {
            ++result.recoveryFilesKept;
            continue;
        }
        if (f.pid == self) continue;
        if (::unlink(f.path.c_str()) == 0)
            result.removed.push_back(f.path);
        else
            result.failed.emplace_back(f.path, systemErrorText(errno));
    }
    return result;
}

int cleanEditorLeftovers() {
    const char* folder = kEditorFolder;
    const LeftoverCleanUp done = removeSnapshotLeftovers(folder);
    for (const std::string& path : done.removed) std::fprintf(stderr, "Editor: removed %s\n", path.c_str());
    for (const auto& [path, why] : done.failed)
        std::fprintf(stderr, "Editor: cannot remove %s: %s\n", path.c_str(), why.c_str());
    const std::size_t n = done.removed.size();
    std::fprintf(stderr, "Editor: removed %zu snapshot%s of earlier runs from %s/", n, n == 1 ? "" : "s", folder);
    if (done.recoveryFilesKept > 0)
        std::fprintf(stderr, "; kept %zu recovery file%s of unsaved edits", done.recoveryFilesKept,
                     done.recoveryFilesKept == 1 ? "" : "s");
    std::fputs("\n", stderr);
    return done.failed.empty() ? 0 : 1;
}

}  // namespace kelm
