/*
 * Runs an import in a forked child, on a thread with a large stack, so that a crash or a run past
 * the limits ends the child and not the command. The child packs its ImportResult with encode and
 * sends it through a pipe; the parent reads to the end, waits for the child and unpacks with
 * decode. Writer and Reader are two sides of one format and must change together. When no pipe or
 * child can be had, the job runs in the calling process.
 */
#include "tools/kelm-assets/import/isolated_import.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>

namespace kelm::assets::import {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Room for Assimp's readers to recurse through kMaxHierarchyDepth levels
// many times over; only what they use is ever touched.
constexpr std::size_t kImportStackBytes = std::size_t(1) << 30;
// Processor time, not time on the clock.
constexpr rlim_t kImportCpuSeconds = 15 * 60;
// This limits address space, so the thread's stack of 1 GiB and the source's bytes count towards
// the 16 GiB.
constexpr rlim_t kImportMemoryBytes = rlim_t(16) << 30;

// Numbers take 8 bytes, lowest first, and everything else is a length followed by its bytes.
// number(258) appends 2, 1 and six zeros; text("ab") appends the number 2, then the two
// characters.
class Writer {
public:
    void number(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
    }
    void bytes(const void* p, std::size_t n) {
        number(n);
        const auto* b = static_cast<const std::uint8_t*>(p);
        out.insert(out.end(), b, b + n);
    }
    void text(const std::string& s) { bytes(s.data(), s.size()); }
    std::vector<std::uint8_t> out;
};

// Fails instead of reading past the end. at_ never exceeds the size of in_, so the subtractions
// cannot wrap. The buffer is only referred to and must outlive the reader.
class Reader {
public:
    explicit Reader(const std::vector<std::uint8_t>& in) : in_(in) {}
    bool number(std::uint64_t& v) {
        if (in_.size() - at_ < 8) return false;
        v = 0;
        for (int i = 0; i < 8; ++i) v |= std::uint64_t(in_[at_ + std::size_t(i)]) << (8 * i);
        at_ += 8;
        return true;
    }
    bool bytes(std::vector<std::uint8_t>& out) {
        std::uint64_t n = 0;
        // n is compared with what is left, since at_ + n could overflow for a huge n.
        if (!number(n) || n > in_.size() - at_) return false;
        out.assign(in_.begin() + std::ptrdiff_t(at_), in_.begin() + std::ptrdiff_t(at_ + n));
        at_ += std::size_t(n);
        return true;
    }
    bool text(std::string& s) {
        std::vector<std::uint8_t> b;
        if (!bytes(b)) return false;
        s.assign(b.begin(), b.end());
        return true;
    }
    bool atEnd() const { return at_ == in_.size(); }

private:
    const std::vector<std::uint8_t>& in_;
    std::size_t at_ = 0;
};

std::vector<std::uint8_t> encode(const ImportResult& r) {
    Writer w;
    w.number(r.ok ? 1 : 0);
    w.text(r.error);
    w.text(r.summary);
    w.number(r.notes.size());
    for (const std::string& n : r.notes) w.text(n);
    w.bytes(r.scene.data(), r.scene.size());
    w.number(r.textures.size());
    for (const OutputFile& f : r.textures) {
        w.text(f.name);
        w.bytes(f.bytes.data(), f.bytes.size());
    }
    return std::move(w.out);
}

// Follows encode's order field by field. Bytes left over count as failure, and after a failure r
// may be half filled.
bool decode(const std::vector<std::uint8_t>& in, ImportResult& r) {
    Reader rd(in);
    std::uint64_t ok = 0, notes = 0, textures = 0;
    if (!rd.number(ok) || !rd.text(r.error) || !rd.text(r.summary) || !rd.number(notes)) return false;
    for (std::uint64_t i = 0; i < notes; ++i) {
        std::string n;
        if (!rd.text(n)) return false;
        r.notes.push_back(std::move(n));
    }
    if (!rd.bytes(r.scene) || !rd.number(textures)) return false;
    for (std::uint64_t i = 0; i < textures; ++i) {
        OutputFile f;
        if (!rd.text(f.name) || !rd.bytes(f.bytes)) return false;
        r.textures.push_back(std::move(f));
    }
    r.ok = ok == 1;
    return rd.atEnd();
}

// The pointers are borrowed: runOnLargeStack joins the thread before what they point to can go
// away.
struct Job {
    const std::function<ImportResult()>* run = nullptr;
    const std::string* sourcePath = nullptr;
    ImportResult result;
};

void* runJob(void* p) {
    Job& job = *static_cast<Job*>(p);
    // An exception that leaves a thread's start function would end the process, so these become
    // error results. bad_alloc derives from std::exception and has to be caught first.
    try {
        job.result = (*job.run)();
    } catch (const std::bad_alloc&) {
        job.result = ImportResult{};
        job.result.error = "cannot import " + *job.sourcePath + ": it needs more memory than there is";
    } catch (const std::exception& e) {
        job.result = ImportResult{};
        job.result.error = "cannot import " + *job.sourcePath + ": " + e.what();
    }
    return nullptr;
}

ImportResult runOnLargeStack(const std::function<ImportResult()>& run, const std::string& sourcePath) {
    Job job{&run, &sourcePath, {}};
    pthread_attr_t attr;
    pthread_t thread;
    bool started = pthread_attr_init(&attr) == 0 && pthread_attr_setstacksize(&attr, kImportStackBytes) == 0 &&
                   pthread_create(&thread, &attr, runJob, &job) == 0;
    pthread_attr_destroy(&attr);
    // Without a thread the job still runs, on whatever stack the caller has.
    if (started)
        pthread_join(thread, nullptr);
    else
        runJob(&job);
    return std::move(job.result);
}

bool writeAll(int fd, const std::uint8_t* p, std::size_t n) {
    while (n) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= std::size_t(w);
    }
    return true;
}

// Sets the soft limit only, capped at the hard one: with a hard limit of 600 CPU seconds, 900
// becomes 600. If either call fails, the import goes on with the limit it had.
void limit(int resource, rlim_t value) {
    rlimit r{};
    if (getrlimit(resource, &r) != 0) return;
    r.rlim_cur = r.rlim_max == RLIM_INFINITY ? value : std::min(value, r.rlim_max);
    setrlimit(resource, &r);
}

// Also called for status 0, when the child ended normally but its bytes did not decode.
std::string whyTheChildEnded(int status) {
    if (WIFEXITED(status)) return "the reader ended without a result (status " + std::to_string(WEXITSTATUS(status)) + ")";
    if (!WIFSIGNALED(status)) return "the reader ended without a result";
    const int sig = WTERMSIG(status);
    if (sig == SIGXCPU) return "reading it took more than " + std::to_string(kImportCpuSeconds / 60) + " minutes";
    if (sig == SIGKILL) return "the reader was killed (out of memory?)";
    return std::string("Assimp's reader crashed on it (") + strsignal(sig) +
           "); the file is damaged, or uses something this build's Assimp cannot read";
}

}  // namespace

ImportResult runIsolated(const std::function<ImportResult()>& job, const std::string& sourcePath) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return runOnLargeStack(job, sourcePath);
    // Emptied before the fork, so that the child does not start with a copy of text the parent has
    // yet to print.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return runOnLargeStack(job, sourcePath);
    }
    if (pid == 0) {
        close(fds[0]);
        limit(RLIMIT_CPU, kImportCpuSeconds);
        // AddressSanitizer reserves far more address space than this for its shadow memory, so a
        // sanitized build goes without the limit.
        if (!kSanitized) limit(RLIMIT_AS, kImportMemoryBytes);
        const std::vector<std::uint8_t> out = encode(runOnLargeStack(job, sourcePath));
        // _exit skips the exit handlers and static destructors, which are the parent's to run.
        _exit(writeAll(fds[1], out.data(), out.size()) ? 0 : 1);
    }
    // As long as the parent held this end open, read would never report the end of the pipe and
    // the loop below would not finish.
    close(fds[1]);
    std::vector<std::uint8_t> in;
    std::uint8_t buffer[1 << 16];
    // Reading comes before waitpid: a result larger than the pipe's buffer would otherwise leave
    // the child stuck in write and the parent waiting for it.
    while (true) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        in.insert(in.end(), buffer, buffer + n);
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ImportResult r;
    // An import that failed in good order also returns here, with ok false and its own error. Only
    // a child that gave no usable result goes on to the lines below.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && decode(in, r)) return r;
    r = ImportResult{};
    r.error = "cannot import " + sourcePath + ": " + whyTheChildEnded(status);
    return r;
}

ImportResult importInChildProcess(std::shared_ptr<const std::vector<std::uint8_t>> bytes, const ImportDesc& desc) {
    // Capturing by reference holds because runIsolated returns only when the job is over. The
    // forked child sees the source's bytes through its copy of the parent's memory, so they need
    // not go through the pipe.
    return runIsolated([&] { return importScene(bytes, desc); }, desc.sourcePath);
}

}  // namespace kelm::assets::import
