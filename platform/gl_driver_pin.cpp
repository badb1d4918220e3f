#include "platform/gl_driver_pin.h"

#include <dlfcn.h>
#include <link.h>

#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace kelm {
namespace {

// Pieces of the file names of the GL loader, vendor library and drivers.
constexpr const char* kDriverNameParts[] = {
    "_dri.so", "/dri/", "gallium", "libGLX_", "libGL.so", "libGLX.so", "libGLdispatch",
    "libEGL", "libglapi", "libLLVM",
};

bool isDriverModule(const std::string& path) {
    for (const char* part : kDriverNameParts) {
        if (path.find(part) != std::string::npos) return true;
    }
    return false;
}

int collect(dl_phdr_info* info, size_t, void* data) {
    if (info->dlpi_name && info->dlpi_name[0] != '\0' && isDriverModule(info->dlpi_name)) {
        static_cast<std::vector<std::string>*>(data)->emplace_back(info->dlpi_name);
    }
    return 0;
}

}  // namespace

int pinGlDriverModules() {
    static std::mutex mutex;
    static std::set<std::string> pinned;
    std::lock_guard<std::mutex> lock(mutex);

    // Names are gathered first: dlopen inside the iteration would re-enter the
    // loader while it holds its list lock.
    std::vector<std::string> loaded;
    dl_iterate_phdr(collect, &loaded);

    int count = 0;
    for (const std::string& path : loaded) {
        if (pinned.count(path)) continue;
        // NOLOAD only takes a reference on a module that is already there;
        // NODELETE makes every later dlclose leave it mapped.
        void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
        if (!handle) continue;
        pinned.insert(path);
        ++count;
    }
    return count;
}

}  // namespace kelm
