// Reads arbitrary bytes as a sync file: the reader must reject damage cleanly and
// never touch memory outside its buffers or allocate without bound.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "anim/controller_set.h"
#include "platform/file_io.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("kelm-fuzz-sync-" + std::to_string(::getpid()) + ".dat")).string();
    // Plain write: the atomic one syncs to disk, far too slow per input.
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return 0;
    const bool written = size == 0 || std::fwrite(data, 1, size, out) == size;
    if (std::fclose(out) != 0 || !written) return 0;

    kelm::ControllerSet set;
    set.find("already there").addKey(1.0f, 0.5f);
    if (set.readSyncFile(path)) {
        // Exercise what the demo does next with whatever curves came in.
        for (float t : {-1.0f, 0.0f, 0.5f, 1.0f, 1e9f}) set.evaluateAll(t);
        for (unsigned i = 0; i < set.count(); ++i) set.controllerAt(i)->segmentAt(0.5f);
    } else if (set.count() != 1 || set.controllerAt(0)->keyCount() != 1) {
        __builtin_trap();  // a rejected file must leave the set as it was
    }
    kelm::deleteFile(path);
    return 0;
}
