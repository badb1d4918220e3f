// Loaded before the program (LD_PRELOAD) by the end-to-end test of running
// out of memory: every allocation of KELM_TEST_MALLOC_LIMIT bytes or more
// fails, as it would on a machine without the memory, so that the program's
// handling of it can be seen whatever the machine has.
#include <cerrno>
#include <cstddef>
#include <cstdlib>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
}

namespace {

std::size_t limit() {
    static const std::size_t value = [] {
        const char* text = std::getenv("KELM_TEST_MALLOC_LIMIT");
        return text && *text ? static_cast<std::size_t>(std::strtoull(text, nullptr, 10)) : ~std::size_t(0);
    }();
    return value;
}

bool refused(std::size_t size) {
    if (size < limit()) return false;
    errno = ENOMEM;
    return true;
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) { return refused(size) ? nullptr : __libc_malloc(size); }

void* calloc(std::size_t count, std::size_t size) {
    if (size != 0 && count > ~std::size_t(0) / size) return __libc_calloc(count, size);
    return refused(count * size) ? nullptr : __libc_calloc(count, size);
}

void* realloc(void* pointer, std::size_t size) { return refused(size) ? nullptr : __libc_realloc(pointer, size); }

}  // extern "C"
