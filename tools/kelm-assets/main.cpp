// kelm-assets: builds the run directory's data from the project's sources.
//
//   kelm-assets --out RUN_DIR --sync-source TEXT --kelm-sync BIN --kelm-pack BIN
//   kelm-assets mesh-info OBJ [MTL]
//
//   kelm-assets scene-info FILE    (what a scene file holds)
//   kelm-assets import-scene IN OUT.kelm [--fps N] [--scale S] [--textures DIR]
//   kelm-assets import-scene IN... --out-dir DIR [...]
//   kelm-assets example-gltf DIR   (the bundled example scene, as glTF)
//
//   kelm-assets contact-sheet OUT.png --times LIST --frames DIR
//   kelm-assets schedule-times CAPTURE_SECONDS OUT   (the timeline for the scripts)
//   kelm-assets soundtrack-sections
//
// Everything is procedural and deterministic, so the same sources give the
// same bytes. Files for the archive are made in a staging folder beside data/,
// packed into data/data.rar and removed again: a loose copy in data/ would
// override the archive's.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/kelm-assets/audio_files.h"
#include "tools/kelm-assets/contact_sheet.h"
#include "tools/kelm-assets/example_gltf.h"
#include "tools/kelm-assets/image_files.h"
#include "tools/kelm-assets/images.h"
#include "tools/kelm-assets/lettering.h"
#include "tools/kelm-assets/mesh_info.h"
#include "tools/kelm-assets/run_command.h"
#include "tools/kelm-assets/import/import_command.h"
#include "tools/kelm-assets/scenes.h"
#include "tools/kelm-assets/settings_text.h"
#include "tools/kelm-assets/soundtrack.h"
#include "tools/kelm-assets/timeline_text.h"
#include "tools/kelm-assets/underwater_assets.h"

namespace fs = std::filesystem;
using namespace kelm::assets;

namespace {

struct Options {
    std::string out, syncSource, kelmSync, kelmPack;
    bool keepStaging = false;
};

void usage() {
    std::fprintf(stderr,
                 "usage: kelm-assets --out RUN_DIR --sync-source TEXT --kelm-sync BIN --kelm-pack BIN "
                 "[--keep-staging]\n"
                 "       kelm-assets mesh-info OBJ [MTL]\n"
                 "       kelm-assets scene-info FILE\n"
                 "       kelm-assets import-scene IN OUT.kelm [--fps N] [--scale S] [--textures DIR]\n"
                 "       kelm-assets import-scene IN... --out-dir DIR [--fps N] [--scale S] [--textures DIR]\n"
                 "       kelm-assets example-gltf DIR\n"
                 "       kelm-assets contact-sheet OUT.png --times LIST --frames DIR [--columns N]\n"
                 "       kelm-assets schedule-times CAPTURE_SECONDS OUT\n"
                 "       kelm-assets soundtrack-sections\n");
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        if (a == "--out") {
            if (!value(o.out)) return false;
        } else if (a == "--sync-source") {
            if (!value(o.syncSource)) return false;
        } else if (a == "--kelm-sync") {
            if (!value(o.kelmSync)) return false;
        } else if (a == "--kelm-pack") {
            if (!value(o.kelmPack)) return false;
        } else if (a == "--keep-staging") {
            o.keepStaging = true;
        } else {
            std::fprintf(stderr, "kelm-assets: unknown argument \"%s\"\n", a.c_str());
            return false;
        }
    }
    return !o.out.empty() && !o.syncSource.empty() && !o.kelmSync.empty() && !o.kelmPack.empty();
}

const auto kStarted = std::chrono::steady_clock::now();

void progress(const char* what) {
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - kStarted).count();
    std::fprintf(stderr, "kelm-assets: [%5.1f s] %s\n", t, what);
}

int fail(const std::string& message) {
    std::fprintf(stderr, "kelm-assets: error: %s\n", message.c_str());
    return 1;
}

bool writeText(const fs::path& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
    return bool(f.flush());
}

// Draws every picture: the archive's into stagedData (their member names go
// to members), the dialog's into data/, the buttons into editor/.
bool buildImages(const fs::path& stagedData, const fs::path& data, const fs::path& editor,
                 std::vector<std::string>& members, std::string& error) {
    Lettering bold("DejaVu Sans:bold"), book("DejaVu Sans"), light("DejaVu Sans:extralight");
    for (const Lettering* l : {&bold, &book, &light})
        if (!l->ok()) {
            error = "fonts: " + l->error();
            return false;
        }
    const Fonts fonts{bold, book, light};
    auto sinkTo = [&](const fs::path& folder, bool member) -> ImageSink {
        return [&, folder, member](const std::string& name, const Canvas& canvas, int channels) {
            const fs::path path = folder / name;
            if (!writeImageFile(path.string(), canvas, channels)) {
                error = "cannot write " + path.string();
                return false;
            }
            if (member) members.push_back("data/" + name);
            return true;
        };
    };
    progress("images");
    if (!makeDemoImages(fonts, sinkTo(stagedData, true))) return false;
    if (!makeSceneTextures(sinkTo(stagedData, true))) return false;
    if (!makeLogoImages(sinkTo(stagedData, true))) return false;
    progress("dialog artwork");
    if (!makeDialogArt(fonts, sinkTo(data, false))) return false;
    progress("editor buttons");
    if (!makeEditorButtons(sinkTo(editor, false))) return false;
    progress("images done");
    return true;
}

// The archive's seed: fixed, so the salt and IVs (and so the bytes) repeat.
constexpr const char* kPackSeed = "20240";

// The folders of one build: the run directory's data/ and editor/, and the
// staging folder beside them in which the archive's files are made.
struct PackFolders {
    fs::path run, data, editor, staging, stagedData;
};

bool makeFolders(const fs::path& run, PackFolders& f) {
    f = {run, run / "data", run / "editor", run / ".kelm-assets-staging", run / ".kelm-assets-staging" / "data"};
    std::error_code ec;
    fs::remove_all(f.staging, ec);
    fs::create_directories(f.data, ec);
    fs::create_directories(f.editor, ec);
    fs::create_directories(f.stagedData, ec);
    return !ec && fs::is_directory(f.data) && fs::is_directory(f.stagedData);
}

// The archive's files other than the pictures, into the staging folder, their
// member names appended in this order: settings, scenes, sync curves, the
// underwater images and ball.
bool stageMembers(const Options& o, const fs::path& stagedData, std::vector<std::string>& members,
                  std::string& error) {
    progress("settings");
    if (!writeText(stagedData / "demo.ini", demoSettingsText())) {
        error = "cannot write demo.ini";
        return false;
    }
    members.push_back("data/demo.ini");

    progress("scenes");
    if (!makeSceneFiles(stagedData, members, error)) return false;

    progress("sync curves");
    const fs::path syncOut = stagedData / "demosynch.dat";
    CommandResult sync = runCommand({o.kelmSync, "build", o.syncSource, syncOut.string()});
    if (!sync.started) {
        error = "cannot run kelm-sync at " + o.kelmSync;
        return false;
    }
    if (!sync.ok() || !fs::exists(syncOut)) {
        error = "kelm-sync failed on " + o.syncSource + " (exit " + std::to_string(sync.exitCode) + ")";
        return false;
    }
    members.push_back("data/demosynch.dat");

    progress("underwater images and ball");
    return makeUnderwaterAssets(stagedData.string(), members, error);
}

// The music, synthesised once: the editor's wave file, and the demo's track,
// which the music stream opens directly, so it lies loose in data/.
bool writeSoundtrack(const PackFolders& f, std::string& error) {
    progress("soundtrack: synthesising 240 s");
    const Soundtrack music = synthesiseSoundtrack();
    progress("soundtrack: editor/soundtrack.wav");
    if (!writeWav16((f.editor / "soundtrack.wav").string(), music, error)) return false;
    progress("soundtrack: data/music.ogg");
    return writeOggVorbis((f.data / "music.ogg").string(), music, 0.4, error);
}

// data/data.rar from the staged members; none is left when kelm-pack fails.
bool packArchive(const Options& o, const PackFolders& f, const std::vector<std::string>& members,
                 std::string& error) {
    progress("archive: data/data.rar");
    const fs::path archive = f.data / "data.rar";
    std::error_code ec;
    fs::remove(archive, ec);
    // Loose copies left by older builds would override the archive's members.
    for (const std::string& m : members) fs::remove(f.run / m, ec);
    std::vector<std::string> pack = {o.kelmPack, "create", archive.string(), "--root", f.staging.string()};
    for (const std::string& m : members) pack.push_back((f.staging / m).string());
    CommandResult packed = runCommand(pack, {{"KELM_PACK_SEED", kPackSeed}});
    if (!packed.started) {
        error = "cannot run kelm-pack at " + o.kelmPack;
        return false;
    }
    if (!packed.ok() || !fs::exists(archive)) {
        fs::remove(archive, ec);
        error = "kelm-pack failed (exit " + std::to_string(packed.exitCode) + ")";
        return false;
    }
    return true;
}

int buildDataPack(const Options& o) {
    const auto started = std::chrono::steady_clock::now();
    PackFolders f;
    if (!makeFolders(o.out, f)) return fail("cannot create the folders under " + f.run.string());

    // The staging folder goes whatever happens, unless asked to keep it.
    struct StagingCleanup {
        fs::path path;
        bool keep;
        ~StagingCleanup() {
            std::error_code e;
            if (!keep) fs::remove_all(path, e);
        }
    } cleanup{f.staging, o.keepStaging};

    // The pictures are made on a thread of their own while the music is
    // synthesised; neither depends on the other.
    std::vector<std::string> imageMembers;
    std::string imageError;
    bool imagesOk = false;
    std::thread images([&] { imagesOk = buildImages(f.stagedData, f.data, f.editor, imageMembers, imageError); });
    struct Joiner {
        std::thread& t;
        ~Joiner() {
            if (t.joinable()) t.join();
        }
    } joiner{images};

    std::vector<std::string> members;
    std::string error;
    if (!stageMembers(o, f.stagedData, members, error)) return fail(error);
    if (!writeSoundtrack(f, error)) return fail(error);
    images.join();
    if (!imagesOk) return fail(imageError);
    members.insert(members.begin(), imageMembers.begin(), imageMembers.end());
    if (!packArchive(o, f, members, error)) return fail(error);

    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::fprintf(stderr, "kelm-assets: done: %zu archive members, %.1f s\n", members.size(), seconds);
    return 0;
}

struct Command {
    const char* name;
    int (*main)(int argc, char** argv);
};

constexpr Command kCommands[] = {
    {"scene-info", sceneInfoMain},         {"mesh-info", meshInfoMain},
    {"contact-sheet", contactSheetMain},   {"import-scene", importSceneMain},
    {"example-gltf", exampleGltfMain},     {"schedule-times", scheduleTimesMain},
    {"soundtrack-sections", soundtrackSectionsMain},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2) {
        for (const Command& command : kCommands)
            if (std::string(argv[1]) == command.name) return command.main(argc, argv);
        // A word that is no option is a command mistyped: name the ones there are.
        if (argv[1][0] != '-') {
            std::string known;
            for (const Command& command : kCommands) known += std::string(known.empty() ? "" : ", ") + command.name;
            std::fprintf(stderr, "kelm-assets: unknown command \"%s\"; the commands are %s (or --out RUN_DIR ... to build the data pack)\n",
                         argv[1], known.c_str());
            return 1;
        }
    }
    Options o;
    if (!parse(argc, argv, o)) {
        usage();
        return 1;
    }
    return buildDataPack(o);
}
