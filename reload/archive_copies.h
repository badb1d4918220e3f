#pragma once
// The data archive's members as the reloader compares files with them.
#include "reload/data_reloader.h"

namespace kelm {

class DataArchiveCopies final : public ArchiveCopies {
public:
    // The regular file at path, byte for byte the member of that name in
    // data/data.rar; false when either cannot be read.
    bool holdsArchiveCopy(const std::string& path) override;
};

}  // namespace kelm
