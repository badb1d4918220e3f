#pragma once
// A file written under a temporary name beside its final one and renamed into
// place only when complete, so an interrupted write never leaves a half file
// under the final name. The temporary is "FINAL.part-XXXXXX", created
// exclusively (never through a link) and locked while it is written; it is
// removed unless committed. A link, a FIFO or a folder at the final name is
// refused, never replaced.
#include <string>
#include <vector>

#include "video/byte_sink.h"

namespace kelm {

// The two calls whose failure would leave a file that looks complete and is
// not (data never reaching the disk, the name never changed); tests put in
// failing ones.
struct CommitCalls {
    int (*sync)(int fd);
    int (*rename)(const char* from, const char* to);
};
CommitCalls systemCommitCalls();

class PartialFile : public ByteSink {
public:
    PartialFile();
    explicit PartialFile(CommitCalls calls);
    ~PartialFile() override;
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    bool create(const std::string& finalPath, std::string& error);
    bool write(const std::uint8_t* data, std::size_t size, std::string& error) override;
    std::int64_t seek(std::int64_t offset, int whence, std::string& error) override;
    std::int64_t size() override;
    std::int64_t readAt(std::int64_t offset, std::uint8_t* data, std::size_t size, std::string& error) override;

    // Flushes to the disk, closes and renames onto the final name.
    bool commit(std::string& error);
    // Closes and removes the temporary file.
    void discard();

    const std::string& temporaryPath() const { return temporary_; }

    // Whether a file can be created beside finalPath: a trial one is made and
    // removed at once, so a bad folder is told before any long work.
    static bool canCreateBeside(const std::string& finalPath, std::string& error);

    // Removes the temporaries "FINAL.part-XXXXXX" beside finalPath that no
    // render is writing (each holds its own locked): what a render that was
    // killed left. Returns their paths.
    static std::vector<std::string> removeAbandoned(const std::string& finalPath);

private:
    CommitCalls calls_;
    int fd_ = -1;
    std::string final_;
    std::string temporary_;
};

}  // namespace kelm
