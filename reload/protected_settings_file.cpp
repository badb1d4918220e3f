/*
 * Reads the settings text through protected access and remembers, from open() to close(), whether
 * that put an extracted copy on disk.
 */
#include "reload/protected_settings_file.h"

#include <cstdint>
#include <vector>

#include "settings/settings.h"
#include "archive/protected_access.h"
#include "platform/file_io.h"

namespace kelm {

namespace {

// A settings file is a few kilobytes; the readers refuse more than this too.
constexpr std::size_t kSettingsMaxBytes = std::size_t(1) << 20;

}  // namespace

bool ProtectedSettingsFile::open(std::string& text, std::string& why) {
    const std::string& path = settingsPath();
    const ProtectedAccessResult access = protectedAccess(path, "r");
    // Noted before the failure returns, so that close() also removes the copy when the read fails.
    extracted_ = access.extracted;
    if (!access.openable) {
        why = access.problem;
        return false;
    }
    std::vector<std::uint8_t> bytes;
    if (!readWholeFile(path, bytes, kSettingsMaxBytes)) {
        why = "cannot be read, or is larger than 1 MiB";
        return false;
    }
    text.assign(bytes.begin(), bytes.end());
    return true;
}

void ProtectedSettingsFile::close() {
    // The flag keeps a settings file that was there already from being deleted; clearing it makes
    // a second close() harmless.
    if (extracted_) deleteExtractedCopy(settingsPath());
    extracted_ = false;
}

}  // namespace kelm
