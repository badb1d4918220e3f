#include "archive/protected_access.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "platform/file_io.h"
#include "archive/archive_reader.h"

namespace kelm {

namespace {
constexpr std::size_t kMaxPathBytes = 1023;
}

ProtectedAccessResult protectedAccess(const std::string& requested, const char* openMode) {
    ProtectedAccessResult result;
    const std::string path = requested.substr(0, kMaxPathBytes);
    std::string line = "Protected Access: " + path;
    std::string reason;

    if (!fileExists(path)) {
        std::vector<std::uint8_t> bytes;
        ArchiveError error = extractArchiveMember(kDataArchivePath, path, archivePassword(), bytes);
        if (error == ArchiveError::None) {
            if (FILE* out = std::fopen(path.c_str(), "wb")) {
                const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
                const bool closed = std::fclose(out) == 0;
                result.extracted = true;
                if (!written || !closed) reason = "Could not write the extracted copy of " + path + "\n";
            }
        } else if (error != ArchiveError::MemberNotFound && error != ArchiveError::CannotOpen) {
            // Missing members are routine; a damaged or locked one is worth a word,
            // on a line of its own so the access line keeps its fixed form.
            reason = std::string("Archive ") + kDataArchivePath + ": " + path + ": " + archiveErrorText(error) + "\n";
        }
    }

    if (FILE* test = std::fopen(path.c_str(), openMode)) {
        std::fclose(test);
        result.openable = true;
        line += " --- VALID\n";
    } else {
        line += " --- ERROR\n";
    }
    debugOutput(line);
    if (!reason.empty()) debugOutput(reason);
    return result;
}

}  // namespace kelm
