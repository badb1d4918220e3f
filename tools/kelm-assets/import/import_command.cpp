/*
 * Carries out the import-scene command: reads the arguments, loads each source into memory, has
 * its bytes imported in a child process and puts the result on disk. parse accepts one of two
 * forms, and an empty outDir afterwards tells the rest which one it was. importOne takes a source
 * from the check of its output name to the closing line; importSceneMain calls it once, or for
 * each input whose stem is not yet taken. With several inputs a failure is counted and the others
 * still run.
 */
#include "tools/kelm-assets/import/import_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tools/kelm-assets/import/import_output.h"
#include "tools/kelm-assets/import/isolated_import.h"

namespace fs = std::filesystem;

namespace kelm::assets {

namespace {

using namespace import;

// The texture folder's name goes in front of every texture name, inside the
// scene file's 256-byte name fields.
constexpr std::size_t kStemMaxLength = 100;

// Filled by parse. out stays empty when outDir is set, and inputs holds at least one name once
// parse has returned true.
struct Options {
    std::vector<std::string> inputs;
    std::string out;     // one input: the scene file
    std::string outDir;  // several: the folder of the scene files
    std::string textures;
    double fps = 24.0;
    float scale = 1.0f;
};

// The result is false in every case, so parse can print the usage and fail in one return
// statement.
bool usageFails() {
    std::fprintf(stderr,
                 "usage: kelm-assets import-scene IN OUT.kelm [--fps N] [--scale S] [--textures DIR]\n"
                 "       kelm-assets import-scene IN... --out-dir DIR [--fps N] [--scale S] [--textures DIR]\n");
    return false;
}

// Keeps a message on one line of output. "a\nb\n" becomes "a b": the last break turns into a space
// first, which the loop then drops.
std::string oneLine(std::string s) {
    std::replace(s.begin(), s.end(), '\n', ' ');
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Accepts the text only when strtod uses all of it: "24" passes, "24fps" leaves end at the f, and
// an empty text leaves end at its start. strtod also reads "inf" and "nan", which isfinite turns
// away. out is written even when the result is false.
bool number(const char* text, double& out) {
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end != text && *end == '\0' && std::isfinite(out);
}

// Options anywhere among the file names. False after saying what is wrong.
bool parse(int argc, char** argv, Options& o) {
    std::vector<std::string> positional;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        // Only a look ahead: i moves past the value just in the branches that take one.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        double v = 0.0;
        if (a == "--fps" || a == "--scale") {
            // The next argument counts as the value even if it starts with a dash, so --scale -2
            // gets this far and is refused by its range below.
            if (!value || !number(value, v)) return usageFails();
            ++i;
            if (a == "--fps") {
                if (v < 1.0 || v > 240.0) {
                    std::fprintf(stderr, "kelm-assets: --fps takes 1 to 240 samples per second, not %s\n", value);
                    return false;
                }
                o.fps = v;
            } else {
                if (v <= 0.0 || v > 1e6) {
                    std::fprintf(stderr, "kelm-assets: --scale takes a number above 0, not %s\n", value);
                    return false;
                }
                o.scale = float(v);
            }
        } else if (a == "--textures" || a == "--out-dir") {
            // An empty folder name is refused because an empty outDir or textures means, from here
            // on, that the option was not given.
            if (!value || !*value) return usageFails();
            ++i;
            (a == "--textures" ? o.textures : o.outDir) = value;
        } else if (a.rfind("--", 0) == 0) {
            // A source whose name starts with two dashes has to be given with a path in front, as
            // in ./--room.obj.
            return usageFails();
        } else {
            positional.push_back(a);
        }
    }
    // Looked at after the loop, so a repeated --textures is judged by its last value.
    if (!o.textures.empty() && !fs::is_directory(o.textures)) {
        std::fprintf(stderr, "kelm-assets: --textures %s is not a folder\n", o.textures.c_str());
        return false;
    }
    if (o.outDir.empty()) {
        // Without --out-dir the two names are told apart by order alone: the source, then the
        // scene file.
        if (positional.size() != 2) return usageFails();
        o.inputs = {positional[0]};
        o.out = positional[1];
        return true;
    }
    if (positional.empty()) return usageFails();
    o.inputs = positional;
    return true;
}

// The source's bytes: a regular file (a link to one will do), never a FIFO or
// a device, and not larger than the importer takes.
bool readSource(const std::string& path, std::vector<std::uint8_t>& out, std::string& error) {
    // Without O_NONBLOCK, opening a FIFO that has no writer would wait forever, before fstat could
    // refuse it. Reads from a regular file are not changed by it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat st {};
    // Asked of the open descriptor and not of the path, so the answer is about the very file read
    // below, even if the name is replaced in between.
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && !S_ISREG(st.st_mode)) {
        error = "not a regular file";
        ok = false;
    } else if (ok && std::uint64_t(st.st_size) > kSourceMaxBytes) {
        // The shift by 20 turns bytes into MiB: 2 << 30 bytes are given as 2048 MiB. A file of
        // exactly the limit still passes.
        error = "larger than " + std::to_string(kSourceMaxBytes >> 20) + " MiB";
        ok = false;
    }
    if (ok) {
        out.resize(std::size_t(st.st_size));
        std::size_t got = 0;
        // read may deliver less than asked for, so it is repeated up to the size fstat gave. An
        // error or an early end of the file leaves got short, which the comparison below reports.
        while (got < out.size()) {
            const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += std::size_t(n);
        }
        out.resize(got);
        if (got != std::size_t(st.st_size)) {
            error = "cannot be read whole";
            ok = false;
        }
    }
    ::close(fd);
    return ok;
}

// Imports one source into scenePath and says how it went: the notes, then one
// line, on standard output when the file was written. label goes in front of
// every line when several files are imported.
bool importOne(const std::string& in, const std::string& scenePath, const Options& o, const std::string& label) {
    // Leaves the label out when the line names the source already: "cannot import a.obj: ..."
    // stays as it is, while a note gets "a.obj: " in front.
    auto say = [&](std::FILE* to, const std::string& line) {
        const bool named = line.find(in) != std::string::npos;
        std::fprintf(to, "kelm-assets: %s%s\n", named ? "" : label.c_str(), oneLine(line).c_str());
    };
    // Checked before the source is opened, so an unusable name costs no import. For out/room.kelm
    // the stem is "room", which also names the texture folder.
    const std::string stem = fs::path(scenePath).stem().string();
    if (stem.empty() || stem.size() > kStemMaxLength) {
        say(stderr, "cannot write " + scenePath + ": its name must have 1 to " + std::to_string(kStemMaxLength) +
                        " characters before the extension");
        return false;
    }
    auto bytes = std::make_shared<std::vector<std::uint8_t>>();
    std::string error;
    if (!readSource(in, *bytes, error)) {
        say(stderr, "cannot import " + in + ": " + error);
        return false;
    }
    ImportDesc desc;
    desc.sourcePath = in;
    desc.textureFolder = stem;
    desc.texturesFolder = o.textures;
    desc.fps = o.fps;
    desc.scale = o.scale;
    // Nothing is on disk yet. A crash in the child comes back as an ordinary error in r, so the
    // caller can go on to its next file.
    const ImportResult r = importInChildProcess(bytes, desc);
    if (!r.ok) {
        say(stderr, r.error);
        return false;
    }
    if (!writeImport(r, scenePath, error)) {
        say(stderr, error);
        return false;
    }
    // Held back until the files are in place: a failed import prints its error alone, without
    // remarks on a scene that was not kept.
    for (const std::string& note : r.notes) say(stderr, note);
    say(stdout, "wrote " + scenePath + ": " + r.summary);
    return true;
}

}  // namespace

// Gives the exit status: 0 when every input was imported, 1 otherwise, wrong arguments included.
int importSceneMain(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) return 1;
    if (o.outDir.empty()) return importOne(o.inputs[0], o.out, o, "") ? 0 : 1;

    std::error_code ec;
    fs::create_directories(o.outDir, ec);
    // The folder's presence decides, not ec: one that existed before is fine, and ec only supplies
    // the reason for the message.
    if (!fs::is_directory(o.outDir)) {
        std::fprintf(stderr, "kelm-assets: cannot create the folder %s%s\n", o.outDir.c_str(),
                     ec ? (": " + ec.message()).c_str() : "");
        return 1;
    }
    // Each into DIR/STEM.kelm; two sources of one stem would write one file.
    std::map<std::string, std::string> byStem;
    std::size_t failed = 0;
    for (const std::string& in : o.inputs) {
        const std::string stem = fs::path(in).stem().string();
        const std::string scenePath = (fs::path(o.outDir) / (stem + ".kelm")).string();
        // emplace leaves an existing entry alone, so it->second is the first source of that stem.
        // With a/room.obj and b/room.fbx, the second is refused and the first is named. A stem
        // stays taken even when its first import failed.
        const auto [it, fresh] = byStem.emplace(stem, in);
        if (!fresh) {
            std::fprintf(stderr, "kelm-assets: %s: not imported: %s goes to %s already; import it on its own under "
                         "another name\n", in.c_str(), it->second.c_str(), scenePath.c_str());
            ++failed;
            continue;
        }
        if (!importOne(in, scenePath, o, in + ": ")) ++failed;
    }
    if (failed)
        std::fprintf(stderr, "kelm-assets: %zu of %zu files not imported\n", failed, o.inputs.size());
    return failed ? 1 : 0;
}

}  // namespace kelm::assets
