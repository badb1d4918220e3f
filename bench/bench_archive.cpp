// Extracting every member of a 100-member, 50 MB data archive one by one
// through protected access (as the demo's loading does), against `7z x` of the
// same archive, and the one-off key derivation.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive_writer.h"
#include "archive/rar5_crypto.h"
#include "archive/archive_reader.h"
#include "archive/protected_access.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMembers = 100;
constexpr std::size_t kMemberSize = 500 * 1024;

// A scratch run directory holding data/data.rar, made once for all benchmarks.
struct Fixture {
    fs::path root;
    std::vector<std::string> names;
    bool ok = false;

    Fixture() {
        std::string pattern = (fs::temp_directory_path() / "kelm-bench-archive-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) return;
        root = pattern;
        fs::create_directories(root / "data");
        kelm::ArchiveWriteOptions options;
        options.password = kelm::archivePassword();
        options.seed = 1;
        kelm::ArchiveWriter writer;
        if (!writer.open((root / kelm::kDataArchivePath).string(), options)) return;
        std::vector<std::uint8_t> bytes(kMemberSize);
        std::uint32_t state = 12345;
        for (int i = 0; i < kMembers; ++i) {
            for (auto& b : bytes) {
                state = state * 1664525u + 1013904223u;
                b = static_cast<std::uint8_t>(state >> 24);
            }
            names.push_back("data/member_" + std::to_string(i) + ".bin");
            if (!writer.add(names.back(), bytes.data(), bytes.size())) return;
        }
        ok = writer.finish();
    }
    ~Fixture() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// The access lines go to standard error; keep them off the benchmark's output.
struct QuietStderr {
    int saved = ::dup(2);
    QuietStderr() {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);
        ::close(null);
    }
    ~QuietStderr() {
        ::dup2(saved, 2);
        ::close(saved);
    }
};

void BM_ProtectedAccessEveryMember(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError("could not build the archive");
        return;
    }
    const fs::path previous = fs::current_path();
    fs::current_path(f.root);
    QuietStderr quiet;
    for (auto _ : state) {
        for (const std::string& name : f.names) {
            const kelm::ProtectedAccessResult r = kelm::protectedAccess(name, "rb");
            if (!r.extracted) {
                state.SkipWithError("a member was not extracted");
                break;
            }
            fs::remove(name);
        }
    }
    fs::current_path(previous);
    state.SetBytesProcessed(state.iterations() * kMembers * static_cast<std::int64_t>(kMemberSize));
}
BENCHMARK(BM_ProtectedAccessEveryMember)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_SevenZipExtractAll(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError("could not build the archive");
        return;
    }
    const fs::path out = f.root / "7z-out";
    // The password goes on the command line of this benchmark's child only.
    const std::string command = "7z x -y -p" + kelm::archivePassword() + " -o" + out.string() + " " +
                                (f.root / kelm::kDataArchivePath).string() + " >/dev/null 2>&1";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("7z x failed (is p7zip-full installed?)");
            break;
        }
        state.PauseTiming();
        fs::remove_all(out);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kMembers * static_cast<std::int64_t>(kMemberSize));
}
BENCHMARK(BM_SevenZipExtractAll)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// What the first member of a run pays once; later members find the key cached.
void BM_KeyDerivation(benchmark::State& state) {
    std::uint8_t salt[16] = {};
    for (auto _ : state) {
        ++salt[0];
        benchmark::DoNotOptimize(kelm::rar5::deriveKeysUncached("k3lmPack", salt, 15));
    }
}
BENCHMARK(BM_KeyDerivation)->Unit(benchmark::kMillisecond);

}  // namespace
