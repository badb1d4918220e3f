#pragma once
// Decodes the images of the data folder on a thread of its own ahead of their
// first request, so that the loading phase spends its screen's sleeps on them
// and not its own time. Nothing it does shows outside: it reads the archive's
// copy of a file into memory (or the loose file that lies in the data folder),
// writes no file and no debug line. The texture manager still writes its line,
// goes through protected access and deletes the extracted copy as ever; it only
// takes the pixels decoded here instead of decoding the file again, when they
// come from the very bytes that now lie at the path.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "render/image_decoder.h"

namespace kelm {

class ImagePrefetch {
public:
    ImagePrefetch() = default;
    ~ImagePrefetch() { stop(); }
    ImagePrefetch(const ImagePrefetch&) = delete;
    ImagePrefetch& operator=(const ImagePrefetch&) = delete;

    // Decodes folder + name for each name, in this order; decoded pixels that
    // wait to be taken never pass maxBytesAhead, so the thread waits for takes.
    void start(const std::string& folder, const std::vector<std::string>& names, std::size_t maxBytesAhead);
    // The decoded image of name if it came from the bytes at path: the archive's
    // copy when extracted, else the same loose file. Waits while the thread is
    // on it; a name it has not reached yet it leaves to the caller. Each name is
    // handed out once; false means: decode the file yourself.
    bool take(const std::string& name, const std::string& path, bool extracted, DecodedImage& out);
    // Ends the thread and drops what was not taken.
    void stop();
    // Waits until the thread has been through every name (or waits for takes).
    void waitUntilIdle();

    std::size_t handedOut() const { return handedOut_; }

private:
    enum class State { Waiting, Working, Decoded, Failed, Taken };
    struct FileStamp {
        bool loose = false;  // a loose file, not the archive's copy
        std::uintmax_t size = 0;
        std::int64_t modified = 0;
        bool operator==(const FileStamp& o) const {
            return loose == o.loose && size == o.size && modified == o.modified;
        }
    };
    struct Entry {
        std::string name;
        State state = State::Waiting;
        DecodedImage image;
        FileStamp stamp;
    };
    static bool stampOf(const std::string& path, FileStamp& out);
    void run();

    std::string folder_;
    std::vector<Entry> entries_;
    std::map<std::string, std::size_t> index_;
    std::size_t maxBytesAhead_ = 0;
    std::size_t bytesAhead_ = 0;
    std::size_t handedOut_ = 0;
    std::size_t next_ = 0;  // the first name the thread has not reached
    bool stopping_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;
};

// The archive's members in the data folder that may be images, smallest first,
// as names relative to the folder ("lens0.jpg", "scene_stone.png.light").
std::vector<std::string> archiveImageNames();

}  // namespace kelm
