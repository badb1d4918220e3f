// kelm-sync: the sync file as text, and its curves evaluated, for people and scripts.
//   kelm-sync dump FILE
//   kelm-sync build TEXT OUT
//   kelm-sync eval FILE NAME TIME...
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "anim/controller_set.h"
#include "platform/debug_output.h"
#include "platform/file_io.h"
#include "platform/option_table.h"
#include "tools/kelm-sync/sync_text.h"

namespace {

using namespace kelm;

// Turns sync files into text and back, and prints the values of a controller curve at given times.
// main picks the command by name and argument count; each one works on its own ControllerSet,
// filled from a sync file by load or from text by synctext::parse. Reading and writing sync files
// run under a QuietDebug, which holds back the library's messages so that one of them can become
// the tool's single error line. Commands that print end in finish, which turns a failed write to
// standard output into status 1.
constexpr const char* kUsage =
    "usage: kelm-sync dump FILE | kelm-sync build TEXT OUT | kelm-sync eval FILE NAME TIME...\n";
// 268,435,456 bytes, the limit buildCommand gives readWholeFile. Its error message states the same
// limit as text and must change with it.
constexpr std::size_t kMaxTextBytes = std::size_t(256) << 20;

// The library's debug lines go to standard error as they happen; the tool wants
// at most one line there, so it keeps them aside while the library runs.
class QuietDebug {
public:
    QuietDebug() {
        setDebugOutputListener([this](const char* text) { captured_ += text; });
        // Text already buffered must go out before descriptor 2 is redirected, or it would end up
        // in /dev/null.
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY);
        // Redirects only if the old descriptor could be saved; otherwise the destructor could not
        // bring standard error back.
        if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
        if (null >= 0) ::close(null);
    }
    ~QuietDebug() {
        // Flushed while descriptor 2 still points at /dev/null, so that nothing the library left
        // in the buffer appears once standard error is restored.
        std::fflush(stderr);
        if (saved_ >= 0) {
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
        }
        // The listener holds this object's address and must not outlive it.
        setDebugOutputListener(nullptr);
    }
    // A copy would close the same saved descriptor a second time, and the listener would still
    // write to the first object.
    QuietDebug(const QuietDebug&) = delete;
    QuietDebug& operator=(const QuietDebug&) = delete;

    // The first captured line from the sync file code, without its "Sync file " lead.
    std::string syncProblem() const {
        // Goes through the captured text line by line; "Sync file a.dat: too short" would give
        // "a.dat: too short". A last line without a newline counts too, and the result is empty if
        // no line has the lead.
        std::size_t start = 0;
        while (start < captured_.size()) {
            std::size_t end = captured_.find('\n', start);
            if (end == std::string::npos) end = captured_.size();
            const std::string line = captured_.substr(start, end - start);
            static const std::string lead = "Sync file ";
            if (line.rfind(lead, 0) == 0) return line.substr(lead.size());
            start = end + 1;
        }
        return {};
    }

private:
    std::string captured_;
    // Duplicate of the real standard error, owned by this object; negative if dup failed, and then
    // the destructor restores nothing.
    int saved_ = -1;
};

int fail(const std::string& message) {
    std::string line = "kelm-sync: " + message;
    // Paths and names may contain line breaks; as spaces they keep the message on one line.
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    std::fprintf(stderr, "%s\n", line.c_str());
    return 1;
}

int usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

// Called after a read has failed, to find a reason the library did not give. Folders are told
// apart first, since on some systems fopen opens them without complaint.
std::string openProblem(const std::string& path) {
    if (std::filesystem::is_directory(path)) return path + ": cannot be opened (is a directory)";
    // A FIFO or a link is not opened to find out: that could wait for ever.
    const PathCheck check = inspectPath(path);
    if (check.kind == PathCheck::Other) return path + ": cannot be opened (" + check.why + ")";
    errno = 0;
    // If the open works now, the fault lay in the reading, so the message says so instead of
    // quoting errno.
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fclose(f);
        return path + ": cannot be read";
    }
    return path + ": cannot be opened (" + std::strerror(errno) + ")";
}

// Loads a sync file the way the demo does; on failure the message for the user.
bool load(const std::string& path, ControllerSet& set, std::string& message) {
    bool ok = false;
    std::string problem;
    {
        // The inner block ends the redirection before the caller prints its message; otherwise
        // fail would write to /dev/null. The problem text is copied out first because it lives in
        // quiet.
        QuietDebug quiet;
        ok = set.readSyncFile(path);
        problem = quiet.syncProblem();
    }
    if (ok) return true;
    message = problem.empty() ? openProblem(path) : problem;
    return false;
}

int finish() {
    // The flush brings out errors still waiting in the buffer and ferror those of earlier writes,
    // which is why the commands can ignore the results of fwrite and printf.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) return fail("cannot write to standard output");
    return 0;
}

int dumpCommand(const std::string& path) {
    ControllerSet set;
    std::string message;
    if (!load(path, set, message)) return fail(message);
    const std::string text = synctext::dump(set);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return finish();
}

int buildCommand(const std::string& textPath, const std::string& outPath) {
    std::vector<std::uint8_t> bytes;
    if (!readWholeFile(textPath, bytes, kMaxTextBytes) || std::filesystem::is_directory(textPath)) {
        // A path that exists gets one message for both an unreadable and an oversized file; for
        // others openProblem finds the reason.
        if (fileExists(textPath)) return fail(textPath + ": cannot be read or is larger than 256 MiB");
        return fail(openProblem(textPath));
    }
    const std::string text(bytes.begin(), bytes.end());
    ControllerSet set;
    std::string error;
    // The text is parsed completely before outPath is touched, so a mistake in it leaves an
    // existing sync file alone.
    if (!synctext::parse(text, set, error)) return fail(textPath + ":" + error);

    bool written = false;
    std::string problem;
    {
        QuietDebug quiet;
        written = set.writeSyncFile(outPath);
        problem = quiet.syncProblem();
    }
    if (!written) return fail(problem.empty() ? outPath + ": could not be written" : problem);
    return 0;
}

bool hasController(const ControllerSet& set, const std::string& name) {
    for (unsigned i = 0; i < set.count(); ++i)
        if (set.nameAt(i) == name) return true;
    return false;
}

// "; it has: ..." with every name of the set, or that it has none.
std::string knownNames(const ControllerSet& set) {
    if (set.count() == 0) return "; the file has no controllers";
    std::string names = "; it has: ";
    for (unsigned i = 0; i < set.count(); ++i) names += (i ? ", " : "") + synctext::quoteName(set.nameAt(i));
    return names;
}

// The whole argument must be a number: "1.5" passes, while "1.5s", "" and " 1.5" fail. from_chars
// ignores the locale, so the decimal sign is a point everywhere.
bool parseTime(const char* arg, float& out) {
    const char* end = arg + std::strlen(arg);
    auto [ptr, ec] = std::from_chars(arg, end, out);
    return arg != end && ec == std::errc() && ptr == end;
}

int evalCommand(const std::string& path, const std::string& name, int count, char** args) {
    // All times are parsed before the file is loaded, so a typing error in the last one gives
    // status 2 and no partial output.
    std::vector<float> times;
    for (int i = 0; i < count; ++i) {
        float t = 0.0f;
        if (!parseTime(args[i], t)) {
            std::fprintf(stderr, "kelm-sync: eval: not a time: %s\n", synctext::quoteName(args[i]).c_str());
            return 2;
        }
        times.push_back(t);
    }
    ControllerSet set;
    std::string message;
    if (!load(path, set, message)) return fail(message);
    // The demo reads a name the file lacks as 0; here it is most likely a typing error.
    if (!hasController(set, name)) return fail(path + ": no controller " + synctext::quoteName(name) + knownNames(set));
    Controller& controller = set.find(name);
    for (float t : times) {
        controller.evaluate(t);
        // Nine significant digits are enough to read any float back exactly. value() is read after
        // evaluate(t), once for each time.
        std::printf("%.9g\n", static_cast<double>(controller.value()));
    }
    return finish();
}

ProgramManual manual() {
    ProgramManual m;
    m.name = "kelm-sync";
    m.summary = "the demo's sync file as text, and its curves evaluated";
    // kUsage repeats these forms in one line for the error messages, so a changed command must be
    // edited in both places.
    m.synopsis = {"kelm-sync dump FILE", "kelm-sync build TEXT OUT", "kelm-sync eval FILE NAME TIME...",
                  "kelm-sync --help | --man-page"};
    m.description =
        "Reads and writes the synchronisation file that holds every controller curve of the demo "
        "(`data/demosynch.dat`, the editor's saves, snapshots and recovery files), for authors and for diffs. "
        "A file is read exactly as the demo reads it.";
    m.commands = {
        {"dump", "FILE", "print the controllers of a sync file as text, one block per controller"},
        {"build", "TEXT OUT", "write the sync file OUT from such a text (atomically: a failed write leaves the old file)"},
        {"eval", "FILE NAME TIME...", "print the value of controller NAME at each TIME in seconds, one a line; a "
                                      "name the file lacks reads 0, as in the demo"},
    };
    m.options = {
        {"--help", nullptr, "show this text and exit", "-h"},
        {"--man-page", nullptr, "write this manual page (roff) to standard output and exit"},
    };
    m.sections = {
        {"EXIT STATUS", "0 on success, 1 when a file cannot be read, parsed or written, 2 on a usage mistake.", true},
        {"SEE ALSO", "kelm(1), kelm-pack(1), kelm-assets(1)"},
    };
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string command = argv[1];
    if (argc == 2 && (command == "--help" || command == "-h" || command == "--man-page")) {
        const std::string text = command == "--man-page" ? manPage(manual(), KELM_VERSION) : helpText(manual());
        std::fputs(text.c_str(), stdout);
        return finish();
    }
    if (command == "dump" && argc == 3) return dumpCommand(argv[2]);
    if (command == "build" && argc == 4) return buildCommand(argv[2], argv[3]);
    // Needs at least one TIME: "eval f name 1 2" has argc 6, so two times are passed on, starting
    // at argv[4].
    if (command == "eval" && argc >= 5) return evalCommand(argv[2], argv[3], argc - 4, argv + 4);
    // A known command with the wrong number of arguments, or an unknown dash option, falls through
    // to the plain usage text; other words are named in the message. Both end with status 2.
    if (command != "dump" && command != "build" && command != "eval" && command[0] != '-') {
        // One line, and the usage in it names the commands there are.
        std::fprintf(stderr, "kelm-sync: unknown command %s; %s", synctext::quoteName(command).c_str(), kUsage);
        return 2;
    }
    return usage();
}
