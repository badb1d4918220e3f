// Feeds arbitrary bytes to the archive reader as an archive: listing and
// extracting must fail cleanly on anything damaged.
#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const kelm::ArchiveSource archive = kelm::archiveSourceFromBytes({data, size});
    // The RAR tool's own count; higher ones only make a run slow.
    kelm::ArchiveReadOptions options;
    options.kdfCountLimit = 15;

    const std::string password = "password";
    std::vector<kelm::ArchiveMemberInfo> members;
    kelm::listArchiveMembers(archive, password, members, options);
    std::vector<std::uint8_t> out;
    int tried = 0;
    for (const auto& m : members) {
        if (++tried > 4) break;
        // Stored data cannot be larger than the archive that holds it (links
        // report the size of their target's data, so compare with the input).
        if (kelm::extractArchiveMember(archive, m.name, password, out, options) != kelm::ArchiveError::None) {
            if (!out.empty()) __builtin_trap();  // a failure hands back nothing
        } else if (out.size() > size) {
            __builtin_trap();
        }
    }
    kelm::extractArchiveMember(archive, "data/demo.ini", password, out, options);
    return 0;
}
