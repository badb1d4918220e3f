/*
 * Writes a finished import in a fixed order: the texture folder, the textures, then the scene
 * file, which is thus put in place only once its textures are there. Finished steps are recorded
 * in an Undo, which later failures run before they return.
 */
#include "tools/kelm-assets/import/import_output.h"

#include <filesystem>
#include <vector>

#include "platform/file_io.h"

namespace fs = std::filesystem;

namespace kelm::assets::import {

namespace {

// Removes what one import wrote when a later write fails.
struct Undo {
    std::vector<fs::path> files;
    // Stays empty when the folder existed before, so run does not remove a folder that this import
    // did not create.
    fs::path createdFolder;
    void run() const {
        std::error_code ec;
        // Errors are passed over: the caller is reporting another failure already, and one
        // stubborn file must not keep the others from being removed.
        for (const fs::path& f : files) fs::remove(f, ec);
        if (!createdFolder.empty()) fs::remove(createdFolder, ec);  // only when it is empty again
    }
};

}  // namespace

bool writeImport(const ImportResult& result, const std::string& scenePath, std::string& error) {
    const fs::path out(scenePath);
    const fs::path folder = out.parent_path() / out.stem();
    Undo undo;
    std::error_code ec;
    if (!result.textures.empty()) {
        // Looks at the entry itself, where status would follow a link and describe its target. A
        // path with nothing there passes both checks and leads to create_directory.
        const fs::file_status st = fs::symlink_status(folder, ec);
        if (fs::is_symlink(st)) {
            error = "cannot write the textures into " + folder.string() + ": it is a link";
            return false;
        }
        if (fs::exists(st) && !fs::is_directory(st)) {
            error = "cannot write the textures into " + folder.string() + ": it is not a folder";
            return false;
        }
        if (!fs::exists(st)) {
            if (!fs::create_directory(folder, ec)) {
                error = "cannot create the texture folder " + folder.string() + (ec ? ": " + ec.message() : "");
                return false;
            }
            undo.createdFolder = folder;
        }
    }
    for (const OutputFile& f : result.textures) {
        const fs::path path = folder / f.name;
        // A slash could lead out of the folder; the leading dot rules out "." and ".." along with
        // hidden names.
        if (f.name.empty() || f.name.find('/') != std::string::npos || f.name[0] == '.') {
            undo.run();
            error = "a texture name that is not a plain file name: \"" + f.name + "\"";
            return false;
        }
        if (!writeFileAtomically(path.string(), f.bytes.data(), f.bytes.size())) {
            undo.run();
            error = "cannot write " + path.string();
            return false;
        }
        undo.files.push_back(path);
    }
    if (!writeFileAtomically(scenePath, result.scene.data(), result.scene.size())) {
        undo.run();
        error = "cannot write " + scenePath;
        return false;
    }
    return true;
}

}  // namespace kelm::assets::import
