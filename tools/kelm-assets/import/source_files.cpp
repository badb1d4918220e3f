/*
 * Serves Assimp's file requests from memory. Open hands out the bytes given to the constructor
 * when the source's own path is asked for; another path becomes a reference, goes through
 * findSourceFile and is read whole. Both ways end in a BytesStream that shares ownership of its
 * bytes, so a stream stays valid on its own until Close deletes it.
 */
#include "tools/kelm-assets/import/source_files.h"

#include <assimp/IOStream.hpp>

#include <algorithm>
#include <cstring>

#include "platform/file_io.h"

namespace kelm::assets::import {

namespace {

// A whole file in memory; reading past its end gives what is left.
class BytesStream : public Assimp::IOStream {
public:
    explicit BytesStream(std::shared_ptr<const std::vector<std::uint8_t>> bytes) : bytes_(std::move(bytes)) {}

    size_t Read(void* out, size_t size, size_t count) override {
        // A zero size must leave here, since the next lines divide by it. Dividing what is left
        // also avoids overflow in size * count: with 10 bytes left, 10 items of 4 give 2 items and
        // move the position by 8.
        if (size == 0 || count == 0) return 0;
        const std::size_t left = bytes_->size() - position_;
        const std::size_t whole = std::min(count, left / size);
        std::memcpy(out, bytes_->data() + position_, whole * size);
        position_ += whole * size;
        return whole;
    }
    size_t Write(const void*, size_t, size_t) override { return 0; }
    aiReturn Seek(size_t offset, aiOrigin origin) override {
        std::size_t base = 0;
        if (origin == aiOrigin_CUR) base = position_;
        if (origin == aiOrigin_END) base = bytes_->size();
        // Compares by subtraction so that base + offset cannot wrap. A failed seek leaves
        // position_ alone, and position_ never passes the size, which Read's subtraction relies
        // on.
        if (offset > bytes_->size() || base > bytes_->size() - offset) return aiReturn_FAILURE;
        position_ = base + offset;
        return aiReturn_SUCCESS;
    }
    size_t Tell() const override { return position_; }
    size_t FileSize() const override { return bytes_->size(); }
    void Flush() override {}

private:
    std::shared_ptr<const std::vector<std::uint8_t>> bytes_;
    std::size_t position_ = 0;
};

}  // namespace

SourceFileSystem::SourceFileSystem(std::string sourcePath, std::shared_ptr<const std::vector<std::uint8_t>> sourceBytes,
                                   const SourceFolders* folders)
    : sourcePath_(std::move(sourcePath)), sourceBytes_(std::move(sourceBytes)), folders_(folders) {
    const std::size_t slash = sourcePath_.find_last_of("/\\");
    sourcePrefix_ = slash == std::string::npos ? "" : sourcePath_.substr(0, slash + 1);
}

std::string SourceFileSystem::referenceOf(const std::string& path) const {
    // With the prefix "models/a/", "models/a/tex/b.bin" becomes "tex/b.bin".
    if (!sourcePrefix_.empty() && path.rfind(sourcePrefix_, 0) == 0) return path.substr(sourcePrefix_.size());
    return path;
}

bool SourceFileSystem::Exists(const char* path) const {
    if (!path) return false;
    if (path == sourcePath_) return true;
    return folders_ && !findSourceFile(*folders_, referenceOf(path)).path.empty();
}

Assimp::IOStream* SourceFileSystem::Open(const char* path, const char* mode) {
    if (!path || !mode || std::strchr(mode, 'w') || std::strchr(mode, 'a') || std::strchr(mode, '+')) return nullptr;
    if (path == sourcePath_) return new BytesStream(sourceBytes_);
    if (!folders_) return nullptr;
    const std::string reference = referenceOf(path);
    const FoundFile found = findSourceFile(*folders_, reference);
    if (found.path.empty()) return nullptr;
    auto bytes = std::make_shared<std::vector<std::uint8_t>>();
    if (!readWholeFile(found.path.string(), *bytes, kSourceFileMaxBytes)) return nullptr;
    // Recorded after the read succeeded, and once, however often Assimp opens the same reference.
    if (found.byName && std::find(byName_.begin(), byName_.end(), reference) == byName_.end())
        byName_.push_back(reference);
    return new BytesStream(std::move(bytes));
}

void SourceFileSystem::Close(Assimp::IOStream* stream) { delete stream; }

}  // namespace kelm::assets::import
