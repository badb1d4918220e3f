/*
 * Lists the archive's likely images and decodes them one after another on a worker thread, handing
 * each result over at most once. The caller passes the names to start, which launches run; run
 * moves an entry from Waiting through Working to Decoded or Failed, and take moves it to Taken.
 * The entries' states and the count of bytes held are shared under one mutex, and one condition
 * variable signals changes both ways. stop joins the thread before it clears the entries, which
 * run uses by index.
 */
#include "render/image_prefetch.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "archive/archive_reader.h"
#include "archive/protected_access.h"
#include "platform/file_io.h"
#include "platform/run_folder.h"

namespace kelm {

namespace {

constexpr const char* kDataPrefix = "data/";

// Only s is lowered, so tail must be lower case: "A.OGG" ends with ".ogg".
bool endsWith(const std::string& s, const char* tail) {
    const std::size_t n = std::char_traits<char>::length(tail);
    if (s.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != tail[i]) return false;
    return true;
}

}  // namespace

std::vector<std::string> archiveImageNames() {
    std::vector<ArchiveMemberInfo> members;
    listArchiveMembers(kDataArchivePath, archivePassword(), members);
    std::vector<const ArchiveMemberInfo*> images;
    const std::size_t prefix = std::char_traits<char>::length(kDataPrefix);
    for (const ArchiveMemberInfo& m : members) {
        // A bare "data/" is dropped by the length test, so no name comes out empty.
        if (m.isDirectory || m.compressed || m.name.size() <= prefix) continue;
        if (m.name.compare(0, prefix, kDataPrefix) != 0) continue;
        // What is surely not an image; anything else is tried.
        bool other = false;
        for (const char* tail : {".kelm", ".obj", ".mtl", ".mesh", ".ini", ".dat", ".ogg", ".wav", ".mp3", ".flac"})
            other = other || endsWith(m.name, tail);
        if (!other) images.push_back(&m);
    }
    // Smallest first: the many small scene textures are ready within the first
    // layer's frames, and while the thread works on one large image a request
    // that it has not reached waits the least for the image library.
    std::stable_sort(images.begin(), images.end(),
                     [](const ArchiveMemberInfo* a, const ArchiveMemberInfo* b) { return a->size < b->size; });
    std::vector<std::string> names;
    for (const ArchiveMemberInfo* m : images) names.push_back(m->name.substr(prefix));
    return names;
}

// False leaves out as it was, so a fresh stamp with loose false stands for the archive's copy.
bool ImagePrefetch::stampOf(const std::string& path, FileStamp& out) {
    struct stat st {};
    if (::stat(readablePath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    out.loose = true;
    out.size = static_cast<std::uintmax_t>(st.st_size);
    // Nanoseconds in one number: 2 s and 5 ns give 2000000005.
    out.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

void ImagePrefetch::start(const std::string& folder, const std::vector<std::string>& names,
                          std::size_t maxBytesAhead) {
    // The old thread must have ended before these fields are written without the mutex.
    stop();
    folder_ = folder;
    maxBytesAhead_ = maxBytesAhead;
    bytesAhead_ = 0;
    next_ = 0;
    stopping_ = false;
    for (const std::string& name : names) {
        // A repeated name keeps its first place: a, b, a make two entries.
        if (index_.count(name)) continue;
        index_[name] = entries_.size();
        entries_.push_back(Entry{name, State::Waiting, {}, {}});
    }
    if (!entries_.empty()) thread_ = std::thread([this] { run(); });
}

void ImagePrefetch::run() {
    for (std::size_t i = 0;; ++i) {
        std::string path;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            next_ = i;
            changed_.notify_all();
            // The limit is tested before a decode, when the image's size is not yet known: with a
            // limit of 100 and 90 bytes held, a 50-byte image still goes in, and at 140 the thread
            // waits for a take.
            changed_.wait(lock, [&] { return stopping_ || bytesAhead_ <= maxBytesAhead_; });
            if (stopping_ || i >= entries_.size()) return;
            if (entries_[i].state != State::Waiting) continue;  // asked for before the thread got there
            entries_[i].state = State::Working;
            path = folder_ + entries_[i].name;
        }
        // Worked on without the lock, so take can serve other names meanwhile; Working makes take
        // wait for this one.
        FileStamp stamp;
        DecodedImage image;
        bool decoded = false;
        // Memory that runs out here fails only the prefetch: the loading
        // phase then reads the image itself, and says so if it cannot.
        try {
            std::vector<std::uint8_t> bytes;
            bool read = false;
            // A loose file goes before the archive's copy; its stamp is taken before the read, so
            // that take can notice a later change.
            if (stampOf(path, stamp))
                read = readWholeFile(path, bytes);
            else
                read = extractArchiveMember(kDataArchivePath, path, archivePassword(), bytes) == ArchiveError::None;
            decoded = read && decodeImageBytes(entries_[i].name, bytes, image);
        } catch (const std::bad_alloc&) {
            image = DecodedImage{};
        }
        std::lock_guard<std::mutex> lock(mutex_);
        Entry& e = entries_[i];
        e.stamp = stamp;
        if (decoded) {
            bytesAhead_ += image.pixels.size();
            e.image = std::move(image);
        }
        e.state = decoded ? State::Decoded : State::Failed;
        changed_.notify_all();
    }
}

bool ImagePrefetch::take(const std::string& name, const std::string& path, bool extracted, DecodedImage& out) {
    std::unique_lock<std::mutex> lock(mutex_);
    const auto found = index_.find(name);
    if (found == index_.end()) return false;
    Entry& e = entries_[found->second];
    // Marking a Waiting entry Taken makes run skip it, so the image is not decoded twice.
    if (e.state == State::Waiting || e.state == State::Taken) {
        e.state = State::Taken;
        return false;
    }
    changed_.wait(lock, [&] { return e.state != State::Working; });
    const bool decoded = e.state == State::Decoded;
    e.state = State::Taken;
    if (!decoded) return false;
    bytesAhead_ -= e.image.pixels.size();
    DecodedImage image = std::move(e.image);
    e.image = DecodedImage{};
    const FileStamp seen = e.stamp;
    // Wakes run if it was waiting for bytesAhead_ to fall.
    changed_.notify_all();
    lock.unlock();
    // The bytes at the path now: the archive's copy just extracted, or a loose
    // file that must be the one the thread read.
    FileStamp now;
    const bool same = extracted ? !seen.loose : (seen.loose && stampOf(path, now) && now == seen);
    if (!same) return false;
    out = std::move(image);
    ++handedOut_;
    return true;
}

void ImagePrefetch::waitUntilIdle() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return !thread_.joinable() || next_ >= entries_.size() || bytesAhead_ > maxBytesAhead_; });
}

void ImagePrefetch::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        changed_.notify_all();
    }
    // Joined without the lock: run needs the mutex to see stopping_ and would otherwise never end.
    if (thread_.joinable()) thread_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
    index_.clear();
    bytesAhead_ = 0;
}

}  // namespace kelm
