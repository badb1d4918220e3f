#pragma once
// data/data.rar, the archive that protected access reads, holding the members
// a test gives: encrypted with the build's archive password unless the test
// asks for another one (or for none).
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/archive_writer.h"
#include "archive/protected_access.h"

namespace kelm::test {

struct ArchiveMember {
    std::string name;  // as stored: "data/demo.ini"
    std::string bytes;
};

struct DataArchiveOptions {
    std::optional<std::string> password;  // unset: the build's password; empty: a plain archive
    bool encryptHeaders = false;
    int kdfCount = 10;  // fewer rounds than a real pack keep the tests quick
};

inline void writeDataArchive(const std::vector<ArchiveMember>& members, const DataArchiveOptions& options = {}) {
    ArchiveWriteOptions write;
    write.password = options.password ? *options.password : archivePassword();
    write.encryptHeaders = options.encryptHeaders && !write.password.empty();
    write.kdfCount = options.kdfCount;
    ArchiveWriter writer;
    ASSERT_TRUE(writer.open(kDataArchivePath, write)) << writer.error();
    for (const ArchiveMember& m : members)
        ASSERT_TRUE(writer.add(m.name, reinterpret_cast<const std::uint8_t*>(m.bytes.data()), m.bytes.size()))
            << writer.error();
    ASSERT_TRUE(writer.finish()) << writer.error();
}

}  // namespace kelm::test
