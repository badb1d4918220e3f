/*
 * Loads one scene file into memory and onto the GPU for the viewer, and finds the settings text
 * that gives its look. A load first reads and parses the file into local buffers, then frees the
 * scene held before, links and uploads the new one, and measures its length, bounds and triangles.
 * The look is found separately: folders are tried in order, and the text found goes to the look
 * reader with the section's name.
 */
#include "app/viewed_scene.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/protected_access.h"
#include "platform/file_io.h"
#include "scene/scene_file.h"
#include "scene/scene_renderer.h"

namespace kelm {

namespace {

constexpr const char* kSettingsFile = "data/demo.ini";
constexpr std::size_t kSettingsMaxBytes = std::size_t(1) << 20;

// A regular file's bytes, links followed, never waiting on a FIFO.
bool readRegularFile(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& out, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = systemErrorText(errno);
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (!ok) error = systemErrorText(errno);
    if (ok && !S_ISREG(st.st_mode)) {
        error = "not a regular file";
        ok = false;
    }
    // The limit is checked on the open file before the buffer grows, so an oversized file costs no
    // memory. The message counts whole MiB: a limit of 1048576 bytes shifted by 20 reads "1 MiB".
    if (ok && std::uint64_t(st.st_size) > maxBytes) {
        error = "larger than " + std::to_string(maxBytes >> 20) + " MiB";
        ok = false;
    }
    if (ok) {
        out.resize(std::size_t(st.st_size));
        std::size_t got = 0;
        while (got < out.size()) {
            const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
            if (n < 0 && errno == EINTR) continue;
            // Zero here means the file shrank after its size was taken; the short count then makes
            // the read fail below.
            if (n <= 0) break;
            got += std::size_t(n);
        }
        ok = got == out.size();
        if (!ok) error = "cannot be read whole";
    }
    ::close(fd);
    return ok;
}

// Whether the settings text has a section of that name (names compare in
// any letter case, blanks around them ignored, as the settings reader does).
bool hasSection(const std::string& text, const std::string& section) {
    auto lower = [](std::string s) {
        for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    const std::string wanted = lower(section);
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        const std::size_t open = line.find_first_not_of(" \t\r");
        if (open == std::string::npos || line[open] != '[') continue;
        const std::size_t close = line.find(']', open);
        if (close == std::string::npos) continue;
        std::string name = line.substr(open + 1, close - open - 1);
        // For "[ Arena ]" the name is " Arena ", b is 1 and e is 5, so five characters from 1
        // remain. A name of blanks alone gives no positions and becomes empty.
        const std::size_t b = name.find_first_not_of(" \t"), e = name.find_last_not_of(" \t");
        name = b == std::string::npos ? "" : name.substr(b, e - b + 1);
        if (lower(name) == wanted) return true;
    }
    return false;
}

}  // namespace

ViewedScene::~ViewedScene() { release(); }

void ViewedScene::release() {
    // A scene without content has no objects to release, so a second call, as from the destructor,
    // skips this. Bounds, length, triangles and name keep their old values until the next load.
    if (scene_.content) releaseSceneObjects(scene_);
    if (textures_) textures_->clearAll();
    textures_.reset();
    scene_ = Scene();
}

bool ViewedScene::load(const std::string& path, std::string& error) {
    std::vector<std::uint8_t> bytes;
    if (!readRegularFile(path, kSceneFileMaxBytes, bytes, error)) {
        error = path + ": " + error;
        return false;
    }
    SceneContent content;
    std::string problem;
    if (!parseScene(bytes.data(), bytes.size(), content, problem)) {
        error = path + ": not a scene file that can be read (" + problem + ")";
        return false;
    }
    // The old scene goes only now, after the last step that can return false.
    release();
    scene_ = linkScene(std::move(content));
    // Texture names are relative to the scene file's folder, as the data
    // folder holds both.
    std::string folder = std::filesystem::path(path).parent_path().string();
    // A bare file name has no parent folder, and a slash added then would point at the root
    // folder.
    if (!folder.empty()) folder += '/';
    textures_ = std::make_unique<TextureManager>(TextureFolder{folder, true});
    uploadSceneObjects(scene_.root(), *textures_);
    duration_ = sceneDuration(scene_);
    bounds_ = sceneBoundsOverTime(scene_, duration_);
    triangles_ = sceneTriangles(scene_);
    name_ = std::filesystem::path(path).filename().string();
    return true;
}

// note must come in empty: it is set here just when there is a problem, and whatever text it holds
// gets the "default look" ending.
SceneLook readViewedSceneLook(const std::vector<std::string>& folders, const std::string& section, std::string& note) {
    std::vector<std::uint8_t> bytes;
    std::string from;
    for (const std::string& folder : folders) {
        if (folder.empty()) continue;
        const std::string loose = folder + "/" + kSettingsFile;
        const PathCheck at = inspectPath(loose);
        if (at.kind == PathCheck::RegularFile && readWholeFile(loose, bytes, kSettingsMaxBytes)) {
            from = loose;
            break;
        }
        // The archive is tried just when the loose file is missing. One that exists but does not
        // read sends the search on to the next folder.
        if (at.kind == PathCheck::Missing &&
            extractArchiveMember(folder + "/" + kDataArchivePath, kSettingsFile, archivePassword(), bytes) ==
                ArchiveError::None) {
            from = folder + "/" + kDataArchivePath;
            break;
        }
        // Bytes left by a failed read must not pass for settings once the folders run out.
        bytes.clear();
    }
    const std::string text(bytes.begin(), bytes.end());
    if (from.empty())
        note = std::string("no settings (") + kSettingsFile + ") in the run folder";
    else if (!hasSection(text, section))
        note = "no section [" + section + "] in " + from;
    if (!note.empty()) note += ": the scene is shown with the default look";
    return readSceneLook(SettingsTextSection(text, section));
}

}  // namespace kelm
