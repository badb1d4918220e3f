/*
 * Converts a controller set to and from one byte image. Reading loads the file, walks it once with
 * no visitor as a check, then walks the same bytes again with ApplyToSet, which gathers each
 * record's keys and swaps the finished curve into the controller of that name. Writing works out
 * the size first, builds the whole image in memory and hands it over in one call. The walk, the
 * size functions and the writer each spell out the layout, so a change to it must be made in all
 * of them.
 */
#include "anim/sync_file.h"

#include <cstring>
#include <filesystem>
#include <vector>

#include "anim/controller_set.h"
#include "anim/stored_keys.h"
#include "platform/byte_reader.h"
#include "platform/byte_writer.h"
#include "platform/debug_output.h"
#include "platform/file_io.h"
#include "platform/run_failures.h"
#include "archive/protected_access.h"

namespace kelm {

namespace {

using Reader = ByteReader;

std::string endsEarly(const Reader& in, const char* what, std::uint32_t record) {
    return "file ends early at byte " + std::to_string(in.offset()) + " (" + what + " of controller record " +
           std::to_string(record) + ")";
}

class Writer {
public:
    void u32(std::uint32_t v) { appendU32Le(bytes, v); }
    void f32(float v) { appendF32Le(bytes, v); }
    std::vector<std::uint8_t> bytes;
};

// Each record's keys are gathered and put into their controller at once.
class ApplyToSet : public SyncFileVisitor {
public:
    explicit ApplyToSet(ControllerSet& set) : set_(set) {}
    ~ApplyToSet() override { finish(); }
    void beginRecord(const std::string& name) override {
        // The record before this one is complete only now, so it is applied before current_ moves
        // on. A name that comes twice finds the same controller, and the later record's curve
        // replaces the earlier one.
        finish();
        current_ = &set_.find(name);
    }
    void key(std::uint32_t, float time, float value, std::uint32_t shape, std::uint32_t endpoints) override {
        stored_.push_back(StoredKey{time, value, shape, endpoints});
    }
    // The same object, so references held elsewhere see the new curve.
    void finish() {
        // current_ is null once a record is applied, so a second call, as from the destructor,
        // does nothing. A record with no keys still passes here and empties its controller.
        if (!current_) return;
        curveFromStoredKeys(stored_, curve_);
        current_->replaceCurve(std::move(curve_.keys), std::move(curve_.segments));
        current_ = nullptr;
        stored_.clear();
    }

private:
    ControllerSet& set_;
    Controller* current_ = nullptr;
    std::vector<StoredKey> stored_;
    Curve curve_;
};

}  // namespace

bool walkSyncFile(const std::uint8_t* data, std::size_t size, SyncFileVisitor* visitor, std::string& problem) {
    Reader in(data, size);
    std::uint32_t count = 0;
    if (!in.u32(count)) {
        problem = "file ends early at byte " + std::to_string(size) + " (controller count)";
        return false;
    }
    // Smallest record: name length, a one-byte name and a key count.
    if (std::uint64_t(count) * 9 > in.remaining()) {
        // The product above is 64 bits wide: in 32 bits a count of 477218589 would wrap to 5 and
        // pass.
        problem = "controller count " + std::to_string(count) + " is more than the remaining " +
                  std::to_string(in.remaining()) + " bytes can hold";
        return false;
    }

    std::string name;
    for (std::uint32_t r = 0; r < count; ++r) {
        std::uint32_t nameLength = 0;
        if (!in.u32(nameLength)) {
            problem = endsEarly(in, "name length", r);
            return false;
        }
        if (nameLength == 0 || nameLength > kSyncNameLengthMax) {
            problem = "name length " + std::to_string(nameLength) + " of controller record " + std::to_string(r) +
                      " is outside 1.." + std::to_string(kSyncNameLengthMax);
            return false;
        }
        const std::uint8_t* nameBytes = in.take(nameLength);
        if (!nameBytes) {
            problem = endsEarly(in, "name", r);
            return false;
        }
        const void* zero = std::memchr(nameBytes, 0, nameLength);
        const std::size_t used = zero ? static_cast<const std::uint8_t*>(zero) - nameBytes : nameLength;
        // The writer refuses such a name, so taking it would leave a set that cannot be saved.
        if (used >= kSyncNameLengthMax) {
            // Reached only by 512 bytes without a zero among them; 511 bytes and the zero pass.
            problem = "name of controller record " + std::to_string(r) + " is longer than " +
                      std::to_string(kSyncNameLengthMax - 1) + " bytes";
            return false;
        }
        name.assign(reinterpret_cast<const char*>(nameBytes), used);

        std::uint32_t keyCount = 0;
        if (!in.u32(keyCount)) {
            problem = endsEarly(in, "key count", r);
            return false;
        }
        // 8 bytes for the first key and 16 for each later one, so 3 keys take 40. Zero is handled
        // apart because keyCount - 1 would wrap.
        const std::uint64_t keyBytes = keyCount == 0 ? 0 : 8 + std::uint64_t(keyCount - 1) * 16;
        if (keyBytes > in.remaining()) {
            problem = "key count " + std::to_string(keyCount) + " of controller record " + std::to_string(r) +
                      " is more than the remaining " + std::to_string(in.remaining()) + " bytes can hold";
            return false;
        }

        // The record's full size is known to be there, so a visitor never gets half a record.
        // Without a visitor the keys are still read, to bring the reader to the next record.
        if (visitor) visitor->beginRecord(name);
        for (std::uint32_t j = 0; j < keyCount; ++j) {
            float time = 0.0f;
            float value = 0.0f;
            std::uint32_t shape = 0;
            std::uint32_t endpoints = 0;
            // Sizes were checked above, so these reads cannot run short.
            in.f32(time);
            in.f32(value);
            if (j > 0) {
                in.u32(shape);
                in.u32(endpoints);
            }
            if (visitor) visitor->key(j, time, value, shape, endpoints);
        }
    }
    // Bytes after the last record are not looked at.
    return true;
}

bool ControllerSet::readSyncFile(const std::string& path) {
    const ProtectedAccessResult access = protectedAccess(path, "rb");
    if (!access.openable) {
        if (access.extracted) deleteExtractedCopy(path);
        reportUnavailable(path, access, "Sync file ");
        return false;
    }

    // Refuse an oversized file before reading any of it.
    std::error_code sizeError;
    const std::uintmax_t size = std::filesystem::file_size(path, sizeError);
    // If the size cannot be told, the load below still applies the same limit, which is why its
    // message then names both causes.
    const bool tooLarge = !sizeError && size > kSyncFileMaxBytes;

    std::vector<std::uint8_t> bytes;
    const bool loaded = !tooLarge && readWholeFile(path, bytes, kSyncFileMaxBytes);
    // The bytes are in memory or the load has failed; either way the extracted copy has served its
    // purpose, so it goes before the returns below.
    if (access.extracted) deleteExtractedCopy(path);
    if (!loaded) {
        reportFileFailure(path, "Sync file " + path +
                                    (tooLarge ? ": larger than " : ": cannot be read or is larger than ") +
                                    std::to_string(kSyncFileMaxBytes) + " bytes\n");
        return false;
    }

    // Check the whole file before touching the set, so a damaged one changes nothing.
    std::string problem;
    if (!walkSyncFile(bytes.data(), bytes.size(), nullptr, problem)) {
        reportFileFailure(path, "Sync file " + path + ": " + problem + "\n");
        return false;
    }
    ApplyToSet apply(*this);
    // The result is not needed, since the same bytes passed the first walk. finish then applies
    // the last record, which no further beginRecord would do.
    walkSyncFile(bytes.data(), bytes.size(), &apply, problem);
    apply.finish();
    return true;
}

// 3 more keys add 40 bytes to an empty controller and 48 to one that already holds keys.
std::uint64_t syncFileBytesOfKeys(unsigned held, std::uint64_t keys) {
    if (keys == 0) return 0;
    // The first key stores no segment mode.
    return held == 0 ? 8 + (keys - 1) * 16 : keys * 16;
}

std::uint64_t syncFileBytes(const ControllerSet& set) {
    std::uint64_t bytes = 4;
    for (unsigned i = 0; i < set.count(); ++i) {
        const Controller* c = set.controllerAt(i);
        // Name length, name, zero byte and key count, then the keys: a set of one controller with
        // a three-letter name and 2 keys makes 4 + 12 + 24 = 40 bytes.
        bytes += 4 + c->name().size() + 1 + 4 + syncFileBytesOfKeys(0, c->keyCount());
    }
    return bytes;
}

bool ControllerSet::writeSyncFile(const std::string& path, std::string* why) const {
    // Counted among the run's failures: a save, a snapshot or a recovery file.
    auto refuse = [&](const std::string& reason) {
        reportFileFailure(path, "Sync file " + path + ": not written, " + reason + "; the previous file is unchanged\n");
        if (why) *why = reason;
        return false;
    };
    // A file the reader would refuse loses every controller at the next start.
    const std::uint64_t size = syncFileBytes(*this);
    if (size > kSyncFileMaxBytes)
        return refuse("the controllers take " + std::to_string(size) + " bytes, more than the " +
                      std::to_string(kSyncFileMaxBytes) + " a sync file may hold");
    // Nothing goes to the disk until the image is complete, so refusing halfway through the
    // controllers leaves no partial file.
    Writer out;
    out.bytes.reserve(static_cast<std::size_t>(size));
    out.u32(count());
    for (const auto& controller : controllers_) {
        const std::string& name = controller->name();
        // The reader could not take a longer name back; refuse rather than write a file it rejects.
        if (name.size() + 1 > kSyncNameLengthMax)
            return refuse("a controller name is longer than " + std::to_string(kSyncNameLengthMax - 1) + " bytes");
        // The stored length counts the zero byte, as the reader's limit does.
        out.u32(static_cast<std::uint32_t>(name.size() + 1));
        out.bytes.insert(out.bytes.end(), name.begin(), name.end());
        out.bytes.push_back(0);
        const unsigned keys = controller->keyCount();
        out.u32(keys);
        for (unsigned j = 0; j < keys; ++j) {
            out.f32(controller->keyTime(j));
            out.f32(controller->keyValue(j));
            if (j > 0) {
                // Segment j - 1 is the one ending at key j, so each mode is stored with its end
                // key and the first key has none.
                const SegmentMode mode = controller->segmentMode(j - 1);
                out.u32(mode.shape);
                out.u32(mode.endpoints);
            }
        }
    }
    std::string reason;
    if (!writeFileAtomically(path, out.bytes.data(), out.bytes.size(), AtomicWrite{Durability::Synced, &reason}))
        return refuse(reason);
    return true;
}

}  // namespace kelm
