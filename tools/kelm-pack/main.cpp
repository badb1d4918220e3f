// kelm-pack: creates, lists, extracts from and checks the demo's RAR5 archives.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/archive_writer.h"
#include "platform/option_table.h"

namespace fs = std::filesystem;

namespace {

// Writes RAR5 archives from files and folders, and lists, extracts from and checks them. main
// looks the command up in a table and hands it the arguments after its name; the command's return
// value becomes the exit status, 1 for a failure and 2 for a usage mistake. create gathers its
// files first and then drives one ArchiveWriter through open, add and finish, while the other
// commands go through the archive reader with the same archivePassword(). The option table of
// create serves both the parser and the manual, and usage() takes its synopsis from that manual.
kelm::ProgramManual manual();

// A null why prints the synopsis alone. Only the first synopsis entry is shown, so the create form
// has to stay first in manual().
int usage(const char* why) {
    if (why) std::fprintf(stderr, "kelm-pack: %s\n", why);
    std::fputs(("usage: " + manual().synopsis.front() + "\n(kelm-pack --help lists the commands)\n").c_str(), stderr);
    return 2;
}

int failure(const std::string& why) {
    std::fprintf(stderr, "kelm-pack: %s\n", why.c_str());
    return 1;
}

bool readFile(const fs::path& path, std::vector<std::uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // The stream buffer iterators take raw bytes, whitespace included. assign replaces the old
    // contents, so create can reuse one vector for file after file.
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Base 0 lets the prefix choose the radix: "16", "0x10" and "020" all give 16. Null (an unset
// variable), empty text and trailing characters, as in "12x", give no seed.
std::optional<std::uint64_t> parseSeed(const char* text) {
    if (!text || !*text) return std::nullopt;
    char* end = nullptr;
    // strtoull sets errno on overflow but never clears it, so a stale value would make a good seed
    // look out of range.
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 0);
    if (errno != 0 || *end != '\0') return std::nullopt;
    return value;
}

// Files to store, expanded from folders in name order so the archive is repeatable.
bool collect(const fs::path& input, std::vector<fs::path>& files, std::string& why) {
    std::error_code ec;
    if (fs::is_directory(input, ec)) {
        std::vector<fs::path> inner;
        for (const auto& entry : fs::directory_iterator(input, ec)) inner.push_back(entry.path());
        // If the folder cannot be opened the iterator equals the end and the loop runs zero times;
        // only ec tells that from an empty folder.
        if (ec) {
            why = "cannot read folder " + input.string();
            return false;
        }
        // Directory iteration has no defined order, so without the sort the same folder could give
        // a different member order on another machine.
        std::sort(inner.begin(), inner.end());
        for (const auto& p : inner)
            if (!collect(p, files, why)) return false;
        return true;
    }
    // Symbolic links are followed here, so a link to a regular file is accepted; a missing path, a
    // FIFO or a socket is refused.
    if (!fs::is_regular_file(input, ec)) {
        why = "not a file: " + input.string();
        return false;
    }
    files.push_back(input);
    return true;
}

// What the command line of create fills in. Each CreateOption's apply writes into it, and create
// reads it once all arguments are parsed.
struct CreateRequest {
    fs::path root = ".";
    kelm::ArchiveWriteOptions options;
};

// The options of create; the manual lists them from here.
struct CreateOption {
    // A null doc.value marks a flag that takes no argument; create looks at it to decide whether
    // to consume the next one.
    kelm::OptionDoc doc;
    bool (*apply)(CreateRequest& request, const char* value);  // false: the value is malformed
};

const std::vector<CreateOption>& createOptions() {
    // Static, so that the CreateOption pointer create gets from findOption does not point into a
    // list that is gone.
    static const std::vector<CreateOption> options = {
        {{"--root", "DIR", "create: name members by their paths relative to DIR (default: the current folder)"},
         [](CreateRequest& r, const char* v) {
             r.root = v;
             return *v != '\0';
         }},
        {{"--encrypt-headers", nullptr, "create: encrypt the member names too, not only their contents"},
         [](CreateRequest& r, const char*) {
             r.options.encryptHeaders = true;
             return true;
         }},
        {{"--seed", "N",
          "create: salt and IVs follow from N and file times are left out, so that the same inputs give the same "
          "bytes (`KELM_PACK_SEED=N` does the same)"},
         [](CreateRequest& r, const char* v) {
             r.options.seed = parseSeed(v);
             // A malformed N leaves the seed empty, which makes apply report failure and create
             // stop with a usage message.
             return r.options.seed.has_value();
         }},
    };
    return options;
}

int create(int argc, char** argv) {
    if (argc < 1) return usage("create needs an archive name");
    const std::string archive = argv[0];
    CreateRequest request;
    // A reference into request, so that what the apply functions change is seen by the checks
    // below and by writer.open.
    kelm::ArchiveWriteOptions& options = request.options;
    options.password = kelm::archivePassword();
    // Read before the arguments, so that a --seed on the command line replaces the value from the
    // environment.
    options.seed = parseSeed(std::getenv("KELM_PACK_SEED"));
    std::vector<fs::path> inputs;
    // Options and inputs may be mixed in any order, which is why the checks that depend on the
    // options wait until the loop is over.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (const CreateOption* option = kelm::findOption(createOptions(), arg)) {
            const char* value = nullptr;
            // The index moves on only for an option that takes a value, so a flag such as
            // --encrypt-headers does not swallow the input after it.
            if (option->doc.value && ++i >= argc) return usage((arg + " needs " + option->doc.value).c_str());
            if (option->doc.value) value = argv[i];
            if (!option->apply(request, value ? value : ""))
                return usage((arg + " takes " + option->doc.value + ", not \"" + value + "\"").c_str());
        } else if (arg.rfind("--", 0) == 0) {
            return usage(("unknown option " + arg).c_str());
        } else {
            inputs.emplace_back(arg);
        }
    }
    const fs::path& root = request.root;
    if (inputs.empty()) return usage("create needs files to store");
    if (options.encryptHeaders && options.password.empty())
        return failure("--encrypt-headers needs a password (KELM_ARCHIVE_PASSWORD is empty)");

    std::error_code ec;
    // Links and ".." are resolved here and again for each file below. lexically_relative only
    // compares path text, so both sides need the same canonical form.
    const fs::path absRoot = fs::weakly_canonical(fs::absolute(root, ec), ec);
    if (ec || !fs::is_directory(absRoot)) return failure("no such folder: " + root.string());

    std::vector<fs::path> files;
    std::string why;
    // All inputs are collected before writer.open, so a missing file or unreadable folder ends the
    // run before the writer is given the archive name.
    for (const auto& input : inputs)
        if (!collect(input, files, why)) return failure(why);

    // An older copy of the archive inside the packed folder is not a member.
    const fs::path self = fs::weakly_canonical(fs::absolute(archive, ec), ec);
    // Canonical forms make "out.rar" and "./out.rar" equal, and weakly_canonical also accepts an
    // archive that does not exist yet. Were it kept in the list, the archive would be read as an
    // input while it is being written.
    std::erase_if(files, [&](const fs::path& f) { return fs::weakly_canonical(fs::absolute(f, ec), ec) == self; });

    kelm::ArchiveWriter writer;
    if (!writer.open(archive, options)) return failure(writer.error());
    std::vector<std::uint8_t> bytes;
    for (const auto& file : files) {
        const fs::path abs = fs::weakly_canonical(fs::absolute(file, ec), ec);
        // With the root /d/data, /d/data/tex/a.png becomes tex/a.png. /d/other/b.png becomes
        // ../other/b.png, which the check on a leading ".." refuses, so no member name points out
        // of the root.
        const fs::path rel = abs.lexically_relative(absRoot);
        const std::string name = rel.generic_string();
        if (ec || name.empty() || name == "." || name.rfind("..", 0) == 0)
            return failure(file.string() + " is not inside " + root.string());
        if (!readFile(file, bytes)) return failure("cannot read " + file.string());
        std::optional<std::uint32_t> mtime;
        struct stat st {};
        // A seeded archive carries no time, since file times differ between checkouts and would
        // change the bytes. Otherwise the time is left out if stat fails or it lies before 1970,
        // which the unsigned field cannot hold.
        if (!options.seed && ::stat(file.c_str(), &st) == 0 && st.st_mtime >= 0)
            mtime = static_cast<std::uint32_t>(st.st_mtime);
        if (!writer.add(name, bytes.data(), bytes.size(), mtime)) return failure(writer.error());
    }
    if (!writer.finish()) return failure(writer.error());
    return 0;
}

int list(int argc, char** argv) {
    if (argc != 1) return usage("list needs exactly one archive");
    std::vector<kelm::ArchiveMemberInfo> members;
    const kelm::ArchiveError error = kelm::listArchiveMembers(argv[0], kelm::archivePassword(), members);
    // Members are printed before the error is looked at, so an archive that breaks off part way
    // still shows what was read, and then ends with status 1.
    for (const auto& m : members) {
        std::printf("%s%s\t%llu\t%s\t%s\n", m.name.c_str(), m.isDirectory ? "/" : "",
                    static_cast<unsigned long long>(m.size), m.compressed ? "compressed" : "stored",
                    m.encrypted ? "encrypted" : "plain");
    }
    if (error != kelm::ArchiveError::None) return failure(std::string(argv[0]) + ": " + kelm::archiveErrorText(error));
    return 0;
}

int extract(int argc, char** argv) {
    // argv[0] is the archive and argv[1] the member; the only longer form adds "-o FILE" after
    // them.
    if (argc != 2 && argc != 4) return usage("extract needs an archive and a member");
    std::string outPath;
    if (argc == 4) {
        if (std::strcmp(argv[2], "-o") != 0) return usage("expected -o FILE");
        outPath = argv[3];
    }
    std::vector<std::uint8_t> bytes;
    const kelm::ArchiveError error = kelm::extractArchiveMember(argv[0], argv[1], kelm::archivePassword(), bytes);
    if (error != kelm::ArchiveError::None)
        return failure(std::string(argv[1]) + ": " + kelm::archiveErrorText(error));
    if (outPath.empty()) {
        if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size())
            return failure("cannot write standard output");
        // Output is buffered, so a full disk or a failed redirect may only show at the flush;
        // without it a cut-off member could end with status 0.
        return std::fflush(stdout) == 0 ? 0 : failure("cannot write standard output");
    }
    // The temporary file sits beside the target, so the rename stays within one file system and
    // replaces the old file in one step. A failed write leaves any earlier outPath as it was.
    const std::string temp = outPath + ".part";
    std::FILE* out = std::fopen(temp.c_str(), "wb");
    if (!out) return failure("cannot create " + outPath);
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // fclose comes first so that the file is closed on every path before the rename or the remove,
    // and because it flushes the last bytes and can fail itself.
    if (std::fclose(out) != 0 || !written || std::rename(temp.c_str(), outPath.c_str()) != 0) {
        std::remove(temp.c_str());
        return failure("cannot write " + outPath);
    }
    return 0;
}

int test(int argc, char** argv) {
    if (argc != 1) return usage("test needs exactly one archive");
    std::vector<kelm::ArchiveMemberInfo> members;
    const kelm::ArchiveError listError = kelm::listArchiveMembers(argv[0], kelm::archivePassword(), members);
    // A listing error ends the check here only if no member was found. Otherwise the members found
    // are still tested and the error counts as one more failure below.
    if (listError != kelm::ArchiveError::None && members.empty())
        return failure(std::string(argv[0]) + ": " + kelm::archiveErrorText(listError));
    int passed = 0, failed = 0;
    std::vector<std::uint8_t> bytes;
    for (const auto& m : members) {
        if (m.isDirectory) continue;
        // Each member is extracted in full and its bytes dropped; only the error code matters.
        const kelm::ArchiveError error = kelm::extractArchiveMember(argv[0], m.name, kelm::archivePassword(), bytes);
        if (error == kelm::ArchiveError::None) {
            ++passed;
            std::printf("OK      %s\n", m.name.c_str());
        } else {
            ++failed;
            std::printf("FAILED  %s: %s\n", m.name.c_str(), kelm::archiveErrorText(error));
        }
    }
    // With five files listed, one of them bad, and a listing that broke off after them, the total
    // is "4 passed, 2 failed" and the status 1.
    if (listError != kelm::ArchiveError::None) {
        ++failed;
        std::printf("FAILED  (rest of archive): %s\n", kelm::archiveErrorText(listError));
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}

// The create options are copied from createOptions(), so a new entry there appears in the help and
// the man page by itself. The options added by hand below are parsed elsewhere, -o in extract and
// the rest in main, and must be kept in step with that code.
kelm::ProgramManual manual() {
    kelm::ProgramManual m;
    m.name = "kelm-pack";
    m.summary = "write, list, extract from and check the demo's RAR5 data archives";
    m.synopsis = {"kelm-pack create ARCHIVE [--root DIR] [--encrypt-headers] [--seed N] FILE|DIR...",
                  "kelm-pack list ARCHIVE", "kelm-pack extract ARCHIVE MEMBER [-o FILE]", "kelm-pack test ARCHIVE",
                  "kelm-pack --help | --man-page"};
    m.description =
        "Writes RAR5 archives of stored members, encrypted with AES-256 under the archive password, and reads "
        "them as the demo does; the demo's data ship in one, `data/data.rar`.";
    m.commands = {
        {"create", "ARCHIVE FILE|DIR...",
         "store each file (folders recursively) as a member named by its path relative to the root, with / "
         "between folders. An empty password writes a plain archive"},
        {"list", "ARCHIVE", "print one line per member: name, size, stored or compressed, encrypted or plain"},
        {"extract", "ARCHIVE MEMBER", "write a member's bytes to standard output, or to FILE with -o"},
        {"test", "ARCHIVE", "check every member and end with \"N passed, M failed\""},
    };
    for (const CreateOption& option : createOptions()) m.options.push_back(option.doc);
    m.options.push_back({"-o", "FILE", "extract: write the member to FILE (written beside it, then renamed)"});
    m.options.push_back({"--help", nullptr, "show this text and exit", "-h"});
    m.options.push_back({"--man-page", nullptr, "write this manual page (roff) to standard output and exit"});
    m.sections = {
        {"ENVIRONMENT",
         "`KELM_ARCHIVE_PASSWORD` is the archive password; without it the build's default. It is never printed. "
         "`KELM_PACK_SEED=N` is `--seed N`.",
         true},
        {"EXIT STATUS", "0 on success, 1 on an error, 2 on a usage mistake.", true},
        {"SEE ALSO", "kelm(1), kelm-assets(1), kelm-sync(1)"},
    };
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage(nullptr);
    const std::string command = argv[1];
    // Answered before the command table, so these words cannot serve as command names there.
    if (command == "--help" || command == "-h" || command == "help" || command == "--man-page") {
        const std::string text =
            command == "--man-page" ? kelm::manPage(manual(), KELM_VERSION) : kelm::helpText(manual());
        std::fputs(text.c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    struct Command {
        const char* name;
        int (*run)(int argc, char** argv);
    };
    // A new command needs an entry here and, by hand, its lines in manual(). The functions share
    // one signature and see only what follows the command: "list a.rar" arrives with argc 1 and
    // argv[0] "a.rar".
    static constexpr Command kCommands[] = {{"create", create}, {"list", list}, {"extract", extract}, {"test", test}};
    std::string known;
    for (const Command& c : kCommands) {
        if (command == c.name) return c.run(argc - 2, argv + 2);
        // Grows with each name that did not match, so by the time the loop falls through it holds
        // the full list for the message.
        known += std::string(known.empty() ? "" : ", ") + c.name;
    }
    return usage(("unknown command \"" + command + "\"; the commands are " + known).c_str());
}
