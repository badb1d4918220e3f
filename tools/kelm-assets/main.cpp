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

#include "platform/option_table.h"
#include "tools/kelm-assets/data_pack/audio_files.h"
#include "tools/kelm-assets/info/contact_sheet.h"
#include "tools/kelm-assets/import/example_gltf.h"
#include "tools/kelm-assets/data_pack/image_files.h"
#include "tools/kelm-assets/data_pack/images.h"
#include "tools/kelm-assets/data_pack/lettering.h"
#include "tools/kelm-assets/info/mesh_info.h"
#include "tools/kelm-assets/data_pack/run_command.h"
#include "tools/kelm-assets/import/import_command.h"
#include "tools/kelm-assets/data_pack/scenes.h"
#include "tools/kelm-assets/data_pack/settings_text.h"
#include "tools/kelm-assets/data_pack/soundtrack.h"
#include "tools/kelm-assets/info/timeline_text.h"
#include "tools/kelm-assets/data_pack/underwater_assets.h"

namespace fs = std::filesystem;
using namespace kelm::assets;

namespace {

struct Options {
    std::string out, syncSource, kelmSync, kelmPack;
    bool keepStaging = false;
};

// The data pack's options; the manual lists them from here.
struct PackOption {
    kelm::OptionDoc doc;
    std::string Options::*text;  // the value's field, or null for --keep-staging
};

const std::vector<PackOption>& packOptions() {
    static const std::vector<PackOption> options = {
        {{"--out", "RUN_DIR", "the run folder to build: `data/` and `editor/` inside it"}, &Options::out},
        {{"--sync-source", "TEXT", "the sync curves as text (`tools/kelm-assets/data_pack/demosynch.txt`)"},
         &Options::syncSource},
        {{"--kelm-sync", "BIN", "the kelm-sync program that builds the sync file from the text"}, &Options::kelmSync},
        {{"--kelm-pack", "BIN", "the kelm-pack program that packs the archive"}, &Options::kelmPack},
        {{"--keep-staging", nullptr, "keep the folder in which the archive's files were made"}, nullptr},
    };
    return options;
}

kelm::ProgramManual manual() {
    kelm::ProgramManual m;
    m.name = "kelm-assets";
    m.summary = "build the demo's data pack, and import and inspect scenes and meshes";
    m.synopsis = {
        "kelm-assets --out RUN_DIR --sync-source TEXT --kelm-sync BIN --kelm-pack BIN [--keep-staging]",
        "kelm-assets mesh-info OBJ [MTL]",
        "kelm-assets scene-info FILE",
        "kelm-assets import-scene IN OUT.kelm [--fps N] [--scale S] [--textures DIR]",
        "kelm-assets import-scene IN... --out-dir DIR [--fps N] [--scale S] [--textures DIR]",
        "kelm-assets example-gltf DIR",
        "kelm-assets contact-sheet OUT.png --times LIST --frames DIR [--columns N]",
        "kelm-assets schedule-times CAPTURE_SECONDS OUT",
        "kelm-assets soundtrack-sections",
        "kelm-assets --help | --man-page",
    };
    m.description =
        "Without a command, builds every data file the demo opens from the project's own sources into a run "
        "folder: procedural images, scenes and geometry, the soundtrack synthesised at the timeline's tempo, the "
        "sync curves from their text, all packed into `data/data.rar`. The same sources give the same bytes. The "
        "commands import scenes from 3D packages and show what scene and mesh files hold, read as the demo "
        "reads them.";
    m.commands = {
        {"mesh-info", "OBJ [MTL]",
         "load a mesh as the demo does (its `.mesh` cache when there is one, else parse and write it) and print "
         "its counts, groups and materials"},
        {"scene-info", "FILE",
         "what a scene file holds: counts, the object tree from the drawing root, materials, key ranges"},
        {"import-scene", "IN OUT.kelm",
         "a scene from a 3D package (glTF 2.0, FBX, Collada, OBJ) as a scene file, its textures beside it; "
         "with `--out-dir DIR` each of several sources IN as DIR/NAME.kelm"},
        {"example-gltf", "DIR", "write the bundled example scene's glTF source into DIR"},
        {"contact-sheet", "OUT.png", "lay captured frames out in a grid with each schedule entry's name and time"},
        {"schedule-times", "CAPTURE_SECONDS OUT", "the demo's schedule as text, with a capture second for each entry"},
        {"soundtrack-sections", nullptr, "print the soundtrack's bar and the sixteenth on which each section starts"},
    };
    for (const PackOption& option : packOptions()) m.options.push_back(option.doc);
    m.options.insert(m.options.end(), {
        {"--fps", "N", "import-scene: samples per second of node animation, 1 to 240 (default 24)"},
        {"--scale", "S", "import-scene: multiply every length by S"},
        {"--textures", "DIR",
         "import-scene: where to look for a texture the source names by a path that is absolute or climbs out "
         "of its folder, after beside the source"},
        {"--out-dir", "DIR", "import-scene: write each source's scene file into DIR"},
        {"--times", "LIST", "contact-sheet: the schedule's times file"},
        {"--frames", "DIR", "contact-sheet: the captured frames, `DIR/entry_NN.png`"},
        {"--columns", "N", "contact-sheet: frames per row, 1 to 64"},
        {"--help", nullptr, "show this text and exit", "-h"},
        {"--man-page", nullptr, "write this manual page (roff) to standard output and exit"},
    });
    m.sections = {
        {"EXIT STATUS", "0 on success; 1 on an error or a usage mistake, said on standard error.", true},
        {"SEE ALSO", "kelm(1), kelm-pack(1), kelm-sync(1)"},
    };
    return m;
}

void usage() {
    std::fputs(("usage: " + manual().synopsis.front() + "\n(kelm-assets --help lists the commands)\n").c_str(),
               stderr);
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const PackOption* option = kelm::findOption(packOptions(), a);
        if (!option) {
            std::fprintf(stderr, "kelm-assets: unknown argument \"%s\"\n", a.c_str());
            return false;
        }
        if (!option->text) {
            o.keepStaging = true;
        } else if (i + 1 < argc) {
            o.*option->text = argv[++i];
        } else {
            std::fprintf(stderr, "kelm-assets: %s needs %s\n", a.c_str(), option->doc.value);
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
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h" ||
                      std::string(argv[1]) == "--man-page")) {
        const std::string text =
            std::string(argv[1]) == "--man-page" ? kelm::manPage(manual(), KELM_VERSION) : kelm::helpText(manual());
        std::fputs(text.c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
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
