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

#include "archive/archive_writer.h"
#include "archive/archive_reader.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage =
    "usage:\n"
    "  kelm-pack create ARCHIVE [--root DIR] [--encrypt-headers] [--seed N] FILE|DIR...\n"
    "  kelm-pack list ARCHIVE\n"
    "  kelm-pack extract ARCHIVE MEMBER [-o FILE]\n"
    "  kelm-pack test ARCHIVE\n"
    "\n"
    "create   stores each file (folders recursively) as a member named by its path\n"
    "         relative to DIR (default: the current directory), with '/' separators.\n"
    "         Members are encrypted (AES-256) with the archive password; an empty\n"
    "         password writes a plain archive. --encrypt-headers hides the names too.\n"
    "         --seed N (or KELM_PACK_SEED=N) makes salt and IVs follow from N and\n"
    "         leaves out file times, so the same inputs give the same bytes.\n"
    "list     prints one line per member: name, size, stored|compressed, encrypted|plain.\n"
    "extract  writes a member's bytes to standard output, or to FILE with -o.\n"
    "test     checks every member and ends with \"N passed, M failed\".\n"
    "\n"
    "The password comes from KELM_ARCHIVE_PASSWORD, else the build's default.\n"
    "Exit status: 0 on success, 1 on an error, 2 on a usage mistake.\n";

// A null reason prints the usage text alone. The return value is the exit status for a usage
// mistake, so commands return this call directly.
int usage(const char* why) {
    if (why) std::fprintf(stderr, "kelm-pack: %s\n", why);
    std::fputs(kUsage, stderr);
    return 2;
}

int failure(const std::string& why) {
    std::fprintf(stderr, "kelm-pack: %s\n", why.c_str());
    return 1;
}

bool readFile(const fs::path& path, std::vector<std::uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // Replaces the old content, so one buffer can serve file after file. An empty file gives an
    // empty vector and still succeeds.
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Gives no value for a missing or empty text, which is how an unset KELM_PACK_SEED ends up as no
// seed.
std::optional<std::uint64_t> parseSeed(const char* text) {
    if (!text || !*text) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    // Base 0 reads the prefix: "0x10" is 16 and "010" is 8. Overflow sets errno, which is why it
    // is cleared first, and text left over, as in "12x", is refused below.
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
        if (ec) {
            why = "cannot read folder " + input.string();
            return false;
        }
        // The file system returns entries in no fixed order, so each folder is sorted before its
        // entries are expanded.
        std::sort(inner.begin(), inner.end());
        for (const auto& p : inner)
            if (!collect(p, files, why)) return false;
        return true;
    }
    // A missing path or a special file such as a socket fails the whole run instead of being left
    // out of the archive.
    if (!fs::is_regular_file(input, ec)) {
        why = "not a file: " + input.string();
        return false;
    }
    files.push_back(input);
    return true;
}

// Reads all arguments first, then expands the inputs to a list of files, and only then opens the
// archive. A usage mistake, a bad root or an unreadable folder is therefore reported before the
// writer is opened.
int create(int argc, char** argv) {
    if (argc < 1) return usage("create needs an archive name");
    const std::string archive = argv[0];
    fs::path root = ".";
    kelm::ArchiveWriteOptions options;
    options.password = kelm::archivePassword();
    // The environment sets the starting value; a --seed argument read later replaces it.
    options.seed = parseSeed(std::getenv("KELM_PACK_SEED"));
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--root") {
            if (++i >= argc) return usage("--root needs a folder");
            root = argv[i];
        } else if (arg == "--encrypt-headers") {
            options.encryptHeaders = true;
        } else if (arg == "--seed") {
            if (++i >= argc) return usage("--seed needs a number");
            options.seed = parseSeed(argv[i]);
            if (!options.seed) return usage("--seed needs a number");
        } else if (arg.rfind("--", 0) == 0) {
            return usage(("unknown option " + arg).c_str());
        } else {
            inputs.emplace_back(arg);
        }
    }
    if (inputs.empty()) return usage("create needs files to store");
    if (options.encryptHeaders && options.password.empty())
        return failure("--encrypt-headers needs a password (KELM_ARCHIVE_PASSWORD is empty)");

    std::error_code ec;
    // The root, the files and the archive's own path are all made absolute with links resolved, so
    // that they can be compared as paths however the user spelled them.
    const fs::path absRoot = fs::weakly_canonical(fs::absolute(root, ec), ec);
    if (ec || !fs::is_directory(absRoot)) return failure("no such folder: " + root.string());

    std::vector<fs::path> files;
    std::string why;
    for (const auto& input : inputs)
        if (!collect(input, files, why)) return failure(why);

    // An older copy of the archive inside the packed folder is not a member.
    const fs::path self = fs::weakly_canonical(fs::absolute(archive, ec), ec);
    // Compares resolved paths, so the archive is recognised even when it was named by another
    // route, such as through "..". This has to happen before the loop that reads and adds the
    // files.
    std::erase_if(files, [&](const fs::path& f) { return fs::weakly_canonical(fs::absolute(f, ec), ec) == self; });

    kelm::ArchiveWriter writer;
    if (!writer.open(archive, options)) return failure(writer.error());
    std::vector<std::uint8_t> bytes;
    for (const auto& file : files) {
        const fs::path abs = fs::weakly_canonical(fs::absolute(file, ec), ec);
        // With the root /work/data, /work/data/img/a.png becomes img/a.png, while
        // /work/other/b.png becomes ../other/b.png and is refused below, as a member's name must
        // lie under the root.
        const fs::path rel = abs.lexically_relative(absRoot);
        const std::string name = rel.generic_string();
        if (ec || name.empty() || name == "." || name.rfind("..", 0) == 0)
            return failure(file.string() + " is not inside " + root.string());
        if (!readFile(file, bytes)) return failure("cannot read " + file.string());
        std::optional<std::uint32_t> mtime;
        struct stat st {};
        // A seed leaves the time unset, because a file's time would change the bytes between
        // otherwise equal runs. A failed stat also just leaves it unset.
        if (!options.seed && ::stat(file.c_str(), &st) == 0 && st.st_mtime >= 0)
            mtime = static_cast<std::uint32_t>(st.st_mtime);
        if (!writer.add(name, bytes.data(), bytes.size(), mtime)) return failure(writer.error());
    }
    // The archive counts as written only once this succeeds; adding the last member is not enough.
    if (!writer.finish()) return failure(writer.error());
    return 0;
}

// Prints whatever members came back before it looks at the error, so a partial listing is still
// shown, with exit status 1.
int list(int argc, char** argv) {
    if (argc != 1) return usage("list needs exactly one archive");
    std::vector<kelm::ArchiveMemberInfo> members;
    const kelm::ArchiveError error = kelm::listArchiveMembers(argv[0], kelm::archivePassword(), members);
    for (const auto& m : members) {
        std::printf("%s%s\t%llu\t%s\t%s\n", m.name.c_str(), m.isDirectory ? "/" : "",
                    static_cast<unsigned long long>(m.size), m.compressed ? "compressed" : "stored",
                    m.encrypted ? "encrypted" : "plain");
    }
    if (error != kelm::ArchiveError::None) return failure(std::string(argv[0]) + ": " + kelm::archiveErrorText(error));
    return 0;
}

int extract(int argc, char** argv) {
    // The arguments go by position: the archive, the member, then optionally -o and its file.
    // Three arguments would mean -o without a file or a stray word.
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
        // Output still in the buffer can fail as late as the flush, for example on a full disk, so
        // its result decides the exit status.
        return std::fflush(stdout) == 0 ? 0 : failure("cannot write standard output");
    }
    // The bytes go to a neighbouring file that is renamed at the end, so a failed write leaves an
    // existing output file as it was. Staying in the same folder lets the rename replace it in one
    // step.
    const std::string temp = outPath + ".part";
    std::FILE* out = std::fopen(temp.c_str(), "wb");
    if (!out) return failure("cannot create " + outPath);
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // The order matters: the close comes first so that it runs even after a short write, and the
    // rename happens only when both succeeded.
    if (std::fclose(out) != 0 || !written || std::rename(temp.c_str(), outPath.c_str()) != 0) {
        std::remove(temp.c_str());
        return failure("cannot write " + outPath);
    }
    return 0;
}

// Extracts each member to memory and throws the bytes away; what counts is whether the reader
// reports an error. Folders carry no data to check and are not counted.
int test(int argc, char** argv) {
    if (argc != 1) return usage("test needs exactly one archive");
    std::vector<kelm::ArchiveMemberInfo> members;
    const kelm::ArchiveError listError = kelm::listArchiveMembers(argv[0], kelm::archivePassword(), members);
    // Only a listing that yields nothing ends the test here. If some members were found before the
    // error, they are still checked and the error is counted afterwards.
    if (listError != kelm::ArchiveError::None && members.empty())
        return failure(std::string(argv[0]) + ": " + kelm::archiveErrorText(listError));
    int passed = 0, failed = 0;
    std::vector<std::uint8_t> bytes;
    for (const auto& m : members) {
        if (m.isDirectory) continue;
        const kelm::ArchiveError error = kelm::extractArchiveMember(argv[0], m.name, kelm::archivePassword(), bytes);
        if (error == kelm::ArchiveError::None) {
            ++passed;
            std::printf("OK      %s\n", m.name.c_str());
        } else {
            ++failed;
            std::printf("FAILED  %s: %s\n", m.name.c_str(), kelm::archiveErrorText(error));
        }
    }
    if (listError != kelm::ArchiveError::None) {
        // The unread rest counts as one failure, so the status cannot be 0: three good members
        // before the damage give "3 passed, 1 failed".
        ++failed;
        std::printf("FAILED  (rest of archive): %s\n", kelm::archiveErrorText(listError));
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage(nullptr);
    const std::string command = argv[1];
    // Help that was asked for goes to standard output with status 0, whereas a missing or unknown
    // command prints the same text to standard error with status 2.
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // Each command gets the arguments after its own name, so its argv[0] is the archive and its
    // argc does not count the program or the command.
    if (command == "create") return create(argc - 2, argv + 2);
    if (command == "list") return list(argc - 2, argv + 2);
    if (command == "extract") return extract(argc - 2, argv + 2);
    if (command == "test") return test(argc - 2, argv + 2);
    return usage(("unknown command " + command).c_str());
}
