// Placeholder until the RAR5 reader lands: every member is missing.
#include <cstdlib>

#include "render/archive_reader.h"

namespace kelm {

const char* archiveErrorText(ArchiveError) { return "archive reader not available"; }

// Fails whatever the arguments, and empties out so that no earlier bytes pass for a member.
ArchiveError extractArchiveMember(const std::string&, const std::string&, const std::string&,
                                  std::vector<std::uint8_t>& out) {
    out.clear();
    return ArchiveError::CannotOpen;
}

const std::string& archivePassword() {
    // Evaluated once, on the first call: the environment variable wins over the built-in default,
    // and later changes to it have no effect.
    static const std::string password = [] {
        const char* env = std::getenv("KELM_ARCHIVE_PASSWORD");
        return std::string(env ? env : KELM_DEFAULT_ARCHIVE_PASSWORD);
    }();
    return password;
}

}  // namespace kelm
