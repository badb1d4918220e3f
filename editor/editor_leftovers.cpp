/*
 * Scans one folder for files whose names match the snapshot or recovery patterns and lists them
 * newest first. parse turns a name into a kind and an array of numbers; findEditorLeftovers sorts
 * by that array and returns just path and kind, so file timestamps and contents play no part.
 */
#include "editor/editor_leftovers.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <utility>

namespace kelm {

namespace {

struct Named {
    EditorLeftover file;
    // year, month, day, hour, minute, second, kind (1 for a recovery), number
    std::array<long, 8> order{};
};

// The whole name must match, so "%n" has to reach its end.
bool parse(const std::string& name, Named& out) {
    int n = 0, used = -1;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    for (const auto& [format, kind] : {std::pair{"--%d--%d-%2d-%2d!%2d-%2d-%2d.dat%n", EditorLeftover::Kind::UndoSnapshot},
                                       std::pair{"redo--%d--%d-%2d-%2d!%2d-%2d-%2d.dat%n",
                                                 EditorLeftover::Kind::RedoSnapshot}}) {
        // sscanf leaves used untouched when it stops before %n, so a value from an earlier try
        // must not linger.
        used = -1;
        if (std::sscanf(name.c_str(), format, &n, &y, &mo, &d, &h, &mi, &s, &used) == 7 &&
            used == static_cast<int>(name.size())) {
            out.file.kind = kind;
            out.order = {y, mo, d, h, mi, s, 0, n};
            return true;
        }
    }
    used = -1;
    if (std::sscanf(name.c_str(), "unsaved-%d-%2d-%2d!%2d-%2d-%2d.dat%n", &y, &mo, &d, &h, &mi, &s, &used) == 6 &&
        used == static_cast<int>(name.size())) {
        out.file.kind = EditorLeftover::Kind::Recovery;
        out.order = {y, mo, d, h, mi, s, 1, 1};
        return true;
    }
    // A name with a number after the seconds also yields six fields above, but stops at ".dat"
    // with used still -1, and so is matched here. The plain name counts as number 1.
    used = -1;
    if (std::sscanf(name.c_str(), "unsaved-%d-%2d-%2d!%2d-%2d-%2d-%d.dat%n", &y, &mo, &d, &h, &mi, &s, &n, &used) ==
            7 &&
        used == static_cast<int>(name.size())) {
        out.file.kind = EditorLeftover::Kind::Recovery;
        out.order = {y, mo, d, h, mi, s, 1, n};
        return true;
    }
    return false;
}

}  // namespace

std::vector<EditorLeftover> findEditorLeftovers(const std::string& folder) {
    std::vector<Named> found;
    std::error_code ec;
    // A folder that cannot be opened gives an empty list; an error midway ends the scan and keeps
    // what was found.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        const std::string name = it->path().filename().string();
        Named named;
        if (!parse(name, named)) continue;
        named.file.path = folder + "/" + name;
        found.push_back(std::move(named));
    }
    // Arrays compare from the year down; the path settles ties, since directory order is
    // unspecified.
    std::sort(found.begin(), found.end(), [](const Named& a, const Named& b) {
        return a.order != b.order ? a.order > b.order : a.file.path > b.file.path;
    });
    std::vector<EditorLeftover> files;
    files.reserve(found.size());
    for (Named& n : found) files.push_back(std::move(n.file));
    return files;
}

}  // namespace kelm
