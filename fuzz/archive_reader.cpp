// Feeds arbitrary bytes to the archive reader as an archive file: listing and
// extracting must fail cleanly on anything damaged.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "archive/rar5_crypto.h"
#include "archive/rar5_directory.h"
#include "archive/archive_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The RAR tool's own count; higher ones only make a run slow.
    kelm::rar5::setKdfCountLimit(15);
    static const std::string path = "/tmp/kelm-fuzz-archive-" + std::to_string(::getpid()) + ".rar";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return 0;
    if (size) std::fwrite(data, 1, size, file);
    std::fclose(file);
    // Each input reuses the path; never serve the previous input's directory.
    kelm::rar5::clearDirectoryCache();

    const std::string password = "password";
    std::vector<kelm::ArchiveMemberInfo> members;
    kelm::listArchiveMembers(path, password, members);
    std::vector<std::uint8_t> out;
    int tried = 0;
    for (const auto& m : members) {
        if (++tried > 4) break;
        // Stored data cannot be larger than the archive that holds it (links
        // report the size of their target's data, so compare with the input).
        if (kelm::extractArchiveMember(path, m.name, password, out) != kelm::ArchiveError::None) {
            if (!out.empty()) __builtin_trap();  // a failure hands back nothing
        } else if (out.size() > size) {
            __builtin_trap();
        }
    }
    kelm::extractArchiveMember(path, "data/demo.ini", password, out);
    ::unlink(path.c_str());
    return 0;
}
