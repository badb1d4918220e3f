// Runs the real kelm-assets (with the real kelm-sync and kelm-pack) into a
// temporary run directory and checks what the demo and the editor will open.
#include <IL/il.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "anim/controller_set.h"
#include "scene/scene_file.h"
#include "scene/mesh_cache.h"
#include "scene/mesh_obj.h"
#include "logo_trace/logo_trace.h"
#include "platform/debug_output.h"
#include "tests/scene/scene_bytes.h"
#include "tests/support/work_dir.h"

namespace fs = std::filesystem;
using kelm::test::binaryPath;
using kelm::test::sourcePath;

namespace {

// The exit code stays -1 when the command could not be started or its shell was ended by a signal,
// so a comparison with 0, 1 or 2 fails in both cases without a separate check.
struct Outcome {
    int exitCode = -1;
    std::string output;  // stdout and stderr together
};

// Hands the command to a shell, which is why callers can put "cd dir && " in front of it. Paths
// are joined in without quotes, so they must hold no blanks or shell characters. The call returns
// after the command has ended and its output has been read to the end.
Outcome run(const std::string& command) {
    Outcome r;
    // The redirection binds to the last command of an "a && b" line, so messages of a failing cd
    // go to the test's own stderr, while the && keeps the tool from running in the wrong
    // directory.
    std::FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    // The pipe is drained before pclose waits: a tool that prints more than a pipe holds would
    // otherwise block on writing while the test blocks on waiting. The scene-info test with 50000
    // objects prints that much.
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.output.append(buf.data(), n);
    int status = ::pclose(p);
    // The wait status carries an exit code only when the shell ended by itself. A tool that exits
    // with 1 gives 1 here; a tool killed below a shell that lives on comes back as 128 plus the
    // signal number, not as -1.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// A file that cannot be opened reads as an empty string, with no error. The stamp check in
// SetUpTestSuite relies on that, and tests that compare two files must rule out that both are
// empty.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// mkdtemp creates the directory and overwrites the six X in place, so it needs the string's own
// writable buffer. Failure gives an empty path, which the caller has to test.
fs::path makeTempDir() {
    std::string pattern = (fs::temp_directory_path() / "kelm-assets-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return {};
    return pattern;
}

const std::string kAssets = binaryPath("bin/kelm-assets");
const std::string kSync = binaryPath("bin/kelm-sync");
const std::string kPack = binaryPath("bin/kelm-pack");

// The sync source is a parameter so that a test can pass a broken one; the two helper tools come
// from the same build tree as kelm-assets. A test that needs a wrong tool path writes its command
// out itself.
std::string assetsCommand(const fs::path& out, const std::string& syncSource) {
    return kAssets + " --out " + out.string() + " --sync-source " + syncSource + " --kelm-sync " + kSync +
           " --kelm-pack " + kPack;
}

// The archive must hold these names and no others. The list also drives further tests: a ".png"
// added here is held to the layer picture rules (1280 by 720, partly clear) unless it starts with
// "data/scene_" or is singled out there, and a ".light" entry counts as the light map of the
// texture it is named after.
const std::vector<std::string>& expectedMembers() {
    // One static vector, returned by reference, so that begin() and end() taken from two separate
    // calls belong to the same container.
    static const std::vector<std::string> m = {
        "data/demo.ini",           "data/demosynch.dat",
        "data/loadingscreen.png",  "data/distortion.png",      "data/overlay-depthscene.png",
        "data/SphereOverlay_v003.png", "data/CREDITS_KUVO.png", "data/CREDITS_ZEMBLA.png",
        "data/CREDITS_TARVEN.png", "data/CREDITS_ALL.png",     "data/overlay-logo1.png",
        "data/overlay-logo2.png",  "data/overlay-logo3.png",   "data/overlay-logo4.png",
        "data/overlay-logo5.png",  "data/overlay-logo6.png",   "data/overlay_arena_1.png",
        "data/overlay_arena_2.png", "data/overlay_arena_3.png", "data/LASTSzeneOVERLAY.png",
        "data/logo2.kelm", "data/statues.kelm", "data/logo.kelm", "data/v3x8.kelm", "data/credits.kelm",
        "data/arena.kelm", "data/greetz.kelm", "data/endzeit.kelm",
        "data/scene_tiles.png", "data/scene_tiles.png.light", "data/scene_tiles.png.normal",
        "data/scene_flagstone.png", "data/scene_flagstone.png.light", "data/scene_flagstone.png.normal",
        "data/scene_stone.png", "data/scene_stone.png.light", "data/scene_metal.png", "data/scene_metal.png.light",
        "data/scene_marble.png", "data/scene_marble.png.light", "data/scene_panel.png", "data/scene_panel.png.light",
        "data/scene_glow.png", "data/scene_glow.png.light", "data/scene_glass.png", "data/scene_logo.png",
        "data/distoring.jpg",      "data/1012.jpg",            "data/fogout.jpg",
        "data/godray.jpg",         "data/partikel-center.jpg", "data/strudel.jpg",
        "data/waterball.obj",      "data/waterball.mesh",
        "data/vexlor-logo-lines2.png", "data/vexlor-logo-lines-main.png", "data/vexlor-logo.png",
        "data/vexlor-logo-glow.png", "data/vexlor-logo-overlay.png", "data/vexlor-logo-blur.jpg",
        "data/overlaySmaller.png", "data/simple-particle.jpg", "data/lens0.jpg", "data/lens1.jpg",
        "data/lens2.jpg", "data/lens3.jpg", "data/rausch.tga", "data/rausch2.tga", "data/swoosh.jpg",
        "data/noise.jpg", "data/skybox3.jpg", "data/skyboxground.jpg"};
    return m;
}

const std::vector<std::string>& buttonNames() {
    static const std::vector<std::string> b = {
        "button-linear.png",       "button-smoothstep.png",   "button-exponential.png",
        "button-minexponential.png", "button-man-valval.png", "button-man-valzero.png",
        "button-man-valone.png",   "button-man-zeroval.png",  "button-man-oneval.png",
        "button-man-oneone.png",   "button-man-zerozero.png", "button-play.png",
        "button-pause.png",        "button-record.png"};
    return b;
}

// When ok is false the sizes are 0 and rgba is empty, so tests assert ok before they index pixels.
struct Picture {
    bool ok = false;
    int width = 0, height = 0, format = 0;
    std::vector<std::uint8_t> rgba;  // converted to RGBA
};

// The copy is converted to RGBA whatever the file stores, so one index rule serves PNG, JPEG and
// TGA: channel c of pixel i is rgba[i * 4 + c].
Picture loadPicture(const std::string& path) {
    Picture p;
    ilInit();
    ILuint id = 0;
    ilGenImages(1, &id);
    ilBindImage(id);
    if (ilLoadImage(path.c_str())) {
        p.ok = true;
        p.width = ilGetInteger(IL_IMAGE_WIDTH);
        p.height = ilGetInteger(IL_IMAGE_HEIGHT);
        p.format = ilGetInteger(IL_IMAGE_FORMAT);
        // ilCopyPixels writes into memory the caller provides, so the buffer has to reach its full
        // size first: 1024 by 256 pixels take 1048576 bytes.
        p.rgba.resize(std::size_t(p.width) * p.height * 4);
        ilCopyPixels(0, 0, 0, p.width, p.height, 1, IL_RGBA, IL_UNSIGNED_BYTE, p.rgba.data());
    }
    ilDeleteImages(1, &id);
    return p;
}

// Share of pixels whose alpha is below 16 and above 239.
std::pair<double, double> alphaShares(const Picture& p) {
    // Alpha values from 16 to 239 count for neither share, so the two need not add up to 1. An
    // empty picture would divide zero by zero, so callers check that it loaded.
    std::size_t clear = 0, solid = 0, n = p.rgba.size() / 4;
    for (std::size_t i = 0; i < n; ++i) {
        clear += p.rgba[i * 4 + 3] < 16;
        solid += p.rgba[i * 4 + 3] > 239;
    }
    return {double(clear) / double(n), double(solid) / double(n)};
}

// These pictures are 1024 pixels wide, not 1280 by 720, and would fail the layer test's size
// check. The first condition matches a part of the name, so it takes in the line, glow, overlay
// and blur variants too.
bool isLogoSectionImage(const std::string& member) {
    return member.find("vexlor-logo") != std::string::npos || member == "data/overlaySmaller.png";
}

// SetUpTestSuite leaves one of three states behind: a reason to skip, a failed build or a usable
// run directory, and SetUp turns it into a skip, a failure or a go-ahead for each test. Tests read
// the shared run directory without changing it; what they extract or build goes below root_, which
// belongs to this process alone.
class KelmAssets : public ::testing::Test {
protected:
    // ctest runs every test in a process of its own, so the run directory is
    // built once into the build tree and reused while the tools and the sync
    // source are unchanged (a lock keeps parallel tests from racing).
    static void SetUpTestSuite() {
        // A missing tool leads to skips, not failures. The reason is stored for SetUp to report,
        // and root_ is still empty at this point, so the teardown has nothing to remove.
        for (const std::string& tool : {kAssets, kSync, kPack})
            if (!fs::exists(tool)) {
                skipReason_ = "not built yet: " + tool;
                return;
            }
        root_ = makeTempDir();
        // A fatal assertion ends this function early. first_.exitCode then still holds -1, so
        // SetUp fails the tests instead of letting them run on a half-made fixture.
        ASSERT_FALSE(root_.empty());
        extracted_ = root_ / "extracted";
        fs::create_directories(extracted_);

        // A fixed path in the build tree, unlike root_, so that a later process finds what an
        // earlier one built.
        shared_ = binaryPath("test-work/kelm-assets");
        fs::create_directories(shared_);
        const std::string syncSource = sourcePath("tools/kelm-assets/data_pack/demosynch.txt");
        // One line of path, size and modification time for each input. Relinking kelm-pack changes
        // its time, hence the stamp, and the run directory is built anew. An input added to the
        // build command belongs in this list too, or an outdated directory would be reused.
        std::string stamp;
        for (const std::string& f : {kAssets, kSync, kPack, syncSource})
            stamp += f + " " + std::to_string(fs::file_size(f)) + " " +
                     std::to_string(fs::last_write_time(f).time_since_epoch().count()) + "\n";
        // The lock file lies beside "run", not inside it: the rebuild deletes that folder, and a
        // deleted lock file would let a later process create and lock a different one while the
        // first is still building.
        const int lock = ::open((shared_ / "lock").c_str(), O_CREAT | O_RDWR, 0644);
        ASSERT_GE(lock, 0);
        ::flock(lock, LOCK_EX);
        // This check has to come after the lock is held: a process that waited for another one's
        // build then reads the finished stamp and skips its own. The archive is looked for as
        // well, in case the run directory was deleted and the stamp left.
        if (readFile(shared_ / "stamp") != stamp || !fs::exists(shared_ / "run" / "data" / "data.rar")) {
            std::error_code ec;
            fs::remove_all(shared_ / "run", ec);
            // The old stamp goes before the build starts, so a build that is cut short leaves none
            // and the next process starts over.
            fs::remove(shared_ / "stamp", ec);
            first_ = run(assetsCommand(shared_ / "run", syncSource));
            // Written only after success, so a failed build is tried again by the next process.
            // The temporary stream closes at the end of the statement, which puts the stamp on
            // disk before the lock is released.
            if (first_.exitCode == 0) std::ofstream(shared_ / "stamp") << stamp;
        } else {
            // Reuse has to look like a successful build to SetUp, which tests this code and would
            // otherwise see the initial -1.
            first_.exitCode = 0;
        }
        ::flock(lock, LOCK_UN);
        ::close(lock);
    }
    // The scratch folder goes with the suite; the shared run directory stays for the next.
    static void TearDownTestSuite() {
        // With an error code the removal does not throw, so a file that cannot be deleted does not
        // turn a passed suite into an error.
        std::error_code ec;
        if (!root_.empty()) fs::remove_all(root_, ec);
        root_.clear();
    }
    void SetUp() override {
        if (!skipReason_.empty()) GTEST_SKIP() << skipReason_;
        ASSERT_EQ(first_.exitCode, 0) << first_.output;
    }
    static fs::path runDir() { return shared_ / "run"; }
    static fs::path archive() { return runDir() / "data" / "data.rar"; }
    // Extracts a member with kelm-pack into a scratch folder.
    static fs::path extract(const std::string& member) {
        // The folder part is dropped, so "data/noise.jpg" lands in extracted_/noise.jpg. Members
        // must therefore differ in their file names, and extracting one again goes to the same
        // path.
        fs::path out = extracted_ / fs::path(member).filename();
        Outcome r = run(kPack + " extract " + archive().string() + " " + member + " -o " + out.string());
        // EXPECT, since a fatal assertion cannot be used in a function that returns a value. After
        // a failure the path is still returned, and the caller's own read or load check reports
        // the rest.
        EXPECT_EQ(r.exitCode, 0) << r.output;
        return out;
    }

    // Static because SetUpTestSuite runs before any fixture object exists and gtest makes a new
    // object for each test.
    static inline std::string skipReason_;
    static inline fs::path root_, extracted_, shared_;
    static inline Outcome first_;
};

TEST_F(KelmAssets, ArchiveHoldsExactlyTheDemosFiles) {
    Outcome list = run(kPack + " list " + archive().string());
    ASSERT_EQ(list.exitCode, 0) << list.output;
    std::set<std::string> names;
    std::istringstream lines(list.output);
    // The name ends at the first tab. A line without a tab is taken whole, so an unexpected
    // message in the merged output shows up as a strange member name and fails the comparison.
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) names.insert(line.substr(0, line.find('\t')));
    EXPECT_EQ(names, std::set<std::string>(expectedMembers().begin(), expectedMembers().end()));
    Outcome test = run(kPack + " test " + archive().string());
    EXPECT_EQ(test.exitCode, 0) << test.output;
}

TEST_F(KelmAssets, NoLooseCopyOfAMemberIsLeftBeside) {
    // Both folders are compared as complete listings, so a leftover file fails the test just as a
    // missing one does.
    std::set<std::string> inData, inRun;
    for (const auto& e : fs::directory_iterator(runDir() / "data")) inData.insert(e.path().filename().string());
    for (const auto& e : fs::directory_iterator(runDir())) inRun.insert(e.path().filename().string());
    EXPECT_EQ(inData, (std::set<std::string>{"data.rar", "dialog.png", "icon.png", "music.ogg"}));
    EXPECT_EQ(inRun, (std::set<std::string>{"data", "editor"}));
}

TEST_F(KelmAssets, LooseArtworkAndButtonsLoadWithTheirSizes) {
    struct Expect {
        std::string path;
        int width, height;
    };
    std::vector<Expect> expect = {{"data/dialog.png", 306, 154}, {"data/icon.png", 32, 32}};
    for (const std::string& b : buttonNames()) expect.push_back({"editor/" + b, 64, 64});
    for (const Expect& e : expect) {
        Picture p = loadPicture((runDir() / e.path).string());
        ASSERT_TRUE(p.ok) << e.path;
        EXPECT_EQ(p.width, e.width) << e.path;
        EXPECT_EQ(p.height, e.height) << e.path;
    }
    // Buttons have see-through corners; different buttons are different pictures.
    std::set<std::string> distinct;
    for (const std::string& b : buttonNames()) {
        Picture p = loadPicture((runDir() / "editor" / b).string());
        EXPECT_LT(p.rgba[3], 16) << b;
        // The raw pixels serve as the set's key: two buttons with the same picture collapse into
        // one entry and the count falls below the number of names.
        distinct.insert(std::string(p.rgba.begin(), p.rgba.end()));
    }
    EXPECT_EQ(distinct.size(), buttonNames().size());
}

TEST_F(KelmAssets, LayerImagesHaveSeeThroughAndSolidParts) {
    for (const std::string& m : expectedMembers()) {
        // The length test comes first because size() - 4 would wrap round for a shorter name.
        // Names such as "data/scene_tiles.png.light" end differently and are passed over here.
        if (m.size() < 4 || m.substr(m.size() - 4) != ".png") continue;
        if (m.rfind("data/scene_", 0) == 0) continue;  // scene material textures, not layer pictures
        if (isLogoSectionImage(m)) continue;  // checked on their own below
        Picture p = loadPicture(extract(m).string());
        ASSERT_TRUE(p.ok) << m;
        if (m == "data/distortion.png") {
            EXPECT_EQ(p.width, 256);
            EXPECT_EQ(p.height, 256);
            double sum = 0;
            int lo = 255, hi = 0;
            // Red and green are summed, two samples for each four bytes, hence the division by
            // half the byte count: 262144 bytes give 131072 samples. The range is taken from red;
            // a flat grey picture would pass the average but fail the range.
            for (std::size_t i = 0; i < p.rgba.size(); i += 4) {
                sum += p.rgba[i] + p.rgba[i + 1];
                lo = std::min<int>(lo, p.rgba[i]);
                hi = std::max<int>(hi, p.rgba[i]);
            }
            // Centred on mid-grey (no shift on average), but with real ripples.
            EXPECT_NEAR(sum / double(p.rgba.size() / 2), 128.0, 12.0);
            EXPECT_GT(hi - lo, 100);
            continue;
        }
        if (m == "data/loadingscreen.png") {
            EXPECT_EQ(p.width, 512);
            EXPECT_EQ(p.height, 512);
            // The bar behind the picture (x 16..316, y 211..371) shows through the
            // lettering: some of that band is clear, most of it solid.
            int clear = 0, solid = 0;
            for (int y = 211; y < 371; ++y)
                for (int x = 16; x < 316; ++x) {
                    std::uint8_t a = p.rgba[(std::size_t(y) * 512 + x) * 4 + 3];
                    clear += a < 16;
                    solid += a > 239;
                }
            // The band has 300 * 160 = 48000 pixels. More than a fifth of them, 9600, must be
            // clear and more than 9600 solid; soft edges count for neither.
            EXPECT_GT(clear, 300 * 160 / 5) << "too little of the bar shows";
            EXPECT_GT(solid, 300 * 160 / 5);
            continue;
        }
        EXPECT_EQ(p.width, 1280) << m;
        EXPECT_EQ(p.height, 720) << m;
        auto [clear, solid] = alphaShares(p);
        (void)solid;
        // Of 921600 pixels more than 18432 must be nearly transparent. A picture without an alpha
        // channel is converted to full opacity and fails here.
        EXPECT_GT(clear, 0.02) << m << " hides the scene under it";
        // Something is drawn: at least a few per cent are mostly opaque.
        std::size_t ink = 0;
        for (std::size_t i = 3; i < p.rgba.size(); i += 4) ink += p.rgba[i] > 128;
        // The bound of 0.002 comes to about 1843 pixels of 921600, so a picture with a single line
        // of lettering still passes while an empty one does not.
        EXPECT_GT(double(ink) / double(p.rgba.size() / 4), 0.002) << m;
    }
}

TEST_F(KelmAssets, EditorSoundtrackIsACanonical16BitStereoWav) {
    const fs::path wav = runDir() / "editor" / "soundtrack.wav";
    SF_INFO info{};
    SNDFILE* f = sf_open(wav.string().c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(info.samplerate, 44100);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    EXPECT_EQ(info.frames, sf_count_t(240) * 44100);
    sf_close(f);
    // The editor reads the header as 44 fixed bytes with the samples right after.
    const std::string bytes = readFile(wav);
    ASSERT_GE(bytes.size(), 44u);
    // Reads four bytes, lowest first. Each goes through uint8_t because char may be signed: 44100
    // is stored as 44 AC 00 00 in hexadecimal, and AC taken as a negative char would fill the
    // upper bits with ones.
    auto u32 = [&](std::size_t at) {
        return std::uint32_t(std::uint8_t(bytes[at])) | std::uint32_t(std::uint8_t(bytes[at + 1])) << 8 |
               std::uint32_t(std::uint8_t(bytes[at + 2])) << 16 | std::uint32_t(std::uint8_t(bytes[at + 3])) << 24;
    };
    EXPECT_EQ(u32(24), 44100u);
    // Bytes for one frame: two channels of two bytes each.
    EXPECT_EQ(std::uint8_t(bytes[32]), 4);
    EXPECT_EQ(bytes.substr(36, 4), "data");
    // The declared data size must reach exactly to the end of the file, so no other chunk may
    // follow the samples. For 240 seconds it is 10584000 frames of 4 bytes, 42336000.
    EXPECT_EQ(u32(40), bytes.size() - 44);
}

// Root mean square of both channels over [from, to) seconds.
double rms(const std::vector<float>& s, double from, double to) {
    // The time is cut to a whole frame before it is doubled, so the range starts on a left sample:
    // 60 s gives 2646000 frames and index 5292000. The end is clamped to the data, and an empty
    // range yields 0 instead of a division by zero.
    std::size_t a = std::size_t(from * 44100) * 2, b = std::min(s.size(), std::size_t(to * 44100) * 2);
    double sum = 0;
    for (std::size_t i = a; i < b; ++i) sum += double(s[i]) * s[i];
    return b > a ? std::sqrt(sum / double(b - a)) : 0.0;
}

// Returns interleaved samples, left before right, or an empty vector when the file cannot be
// opened. The block has room for two channels, so the file must be stereo for the read to fit.
std::vector<float> decodeAll(const std::string& path, SF_INFO& info) {
    std::vector<float> out;
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return out;
    // sf_readf_float counts frames, not samples: 65536 frames fill the block, and the last,
    // shorter read adds only its own n * 2 values.
    std::vector<float> block(65536 * 2);
    sf_count_t n;
    while ((n = sf_readf_float(f, block.data(), 65536)) > 0) out.insert(out.end(), block.begin(), block.begin() + n * 2);
    sf_close(f);
    return out;
}

// Energy of the first difference of both channels over [from, to) seconds:
// cymbals and hats, the sound of a section's entry.
double brightness(const std::vector<float>& s, double from, double to) {
    // Starts one frame late because the loop looks back two samples, to the same channel of the
    // frame before; from 0 s the first index is 2. Steps between neighbouring frames grow with
    // frequency, so a bass note adds little and a cymbal a lot.
    std::size_t a = std::size_t(from * 44100) * 2 + 2, b = std::min(s.size(), std::size_t(to * 44100) * 2);
    double sum = 0;
    for (std::size_t i = a; i < b; ++i) sum += double(s[i] - s[i - 2]) * (s[i] - s[i - 2]);
    return b > a ? std::sqrt(sum / double(b - a)) : 0.0;
}

// Where a quiet part gives way to drums, the entry's crash sits on the
// schedule's boundary, not on the nearest whole bar (a beat early at 26.005 s).
TEST_F(KelmAssets, SoundtrackSectionsEnterOnTheScheduleBoundaries) {
    SF_INFO info{};
    const std::vector<float> wav = decodeAll((runDir() / "editor" / "soundtrack.wav").string(), info);
    ASSERT_EQ(wav.size(), std::size_t(240) * 44100 * 2);
    for (double boundary : {26.005, 89.651, 103.849, 134.445}) {
        // Two windows of equal length, for 26.005 s from 25.885 to 25.995 and from 26.005 to
        // 26.115. The 10 ms left out keep a slightly early attack from counting as the quiet part.
        const double before = brightness(wav, boundary - 0.12, boundary - 0.01);
        const double after = brightness(wav, boundary, boundary + 0.11);
        EXPECT_GT(after, 1.4 * before) << boundary << " s: " << before << " before, " << after << " after";
    }
}

// A section of the soundtrack starts on the sixteenth nearest its schedule
// boundary (one sixteenth is 1.60057 s / 16), so the sound changes up to half
// a sixteenth away from the picture. Every accent the curves put at a section
// change (a pulse: "zerozero" into its key) sits where the sound changes.
TEST_F(KelmAssets, SectionAccentsSitOnTheSixteenthWhereTheSoundChanges) {
    SF_INFO info{};
    const std::vector<float> wav = decodeAll((runDir() / "editor" / "soundtrack.wav").string(), info);
    ASSERT_EQ(wav.size(), std::size_t(240) * 44100 * 2);
    const fs::path dat = extract("data/demosynch.dat");
    kelm::ControllerSet set;
    ASSERT_TRUE(set.readSyncFile(dat.string()));

    struct Change {
        double boundary;  // the schedule's
        double sound;     // its sixteenth, worked out by hand
    };
    // A sixteenth is 0.100036 s. The boundary 51.254 s lies at 512.36 sixteenths; the nearest is
    // number 512, at 51.218 s, so the sound changes 36 ms before the picture there.
    const Change changes[] = {{26.005, 26.009}, {51.254, 51.218},  {89.651, 89.632},
                              {103.849, 103.837}, {128.0, 128.046}, {134.445, 134.448},
                              {163.245, 163.258}, {192.027, 192.068}, {220.0, 219.978}};
    for (const Change& c : changes) {
        // The entry's drums start on the sixteenth: a sharp rise right at it.
        EXPECT_GT(brightness(wav, c.sound, c.sound + 0.005), 1.3 * brightness(wav, c.sound - 0.005, c.sound))
            << c.sound << " s";
        int accents = 0;
        for (unsigned i = 0; i < set.count(); ++i) {
            const kelm::Controller& curve = set.find(set.nameAt(i));
            // Key k is looked at together with the segment that leads into it, number k - 1, so
            // the first key has none and is left out.
            for (unsigned k = 1; k < curve.keyCount(); ++k) {
                const std::uint32_t ends = curve.segmentMode(k - 1).endpoints;
                const double t = curve.keyTime(k);
                // Half a sixteenth is 0.050 s, so a window of 0.06 s round the boundary takes in
                // the sixteenth wherever rounding put it. Other keys, and pulses that end at zero,
                // are no accents of this change.
                if (ends != kelm::zerozero || curve.keyValue(k) <= 0.0f || std::abs(t - c.boundary) > 0.06) continue;
                ++accents;
                // The times in the table are rounded to milliseconds and can be off by 0.0005 s. A
                // key left on the schedule's boundary, such as 51.254 instead of 51.218, is far
                // outside this tolerance.
                EXPECT_NEAR(t, c.sound, 0.0006) << curve.name() << " at the change of " << c.boundary << " s";
            }
        }
        // Without this count a change with no accents at all would pass, as the loop above would
        // have compared nothing.
        EXPECT_GT(accents, 0) << "no accent at " << c.boundary << " s";
    }
}

TEST_F(KelmAssets, MusicIsFourMinutesOfOggVorbisThatFadesOut) {
    SF_INFO info{};
    const std::vector<float> music = decodeAll((runDir() / "data" / "music.ogg").string(), info);
    ASSERT_FALSE(music.empty()) << sf_strerror(nullptr);
    EXPECT_EQ(info.format, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    EXPECT_EQ(info.samplerate, 44100);
    EXPECT_EQ(info.channels, 2);
    // The vector holds two samples for each frame, hence the halving. The tolerance of 0.05 s is
    // 2205 frames; the WAVE copy below has to match to the frame.
    EXPECT_NEAR(double(music.size() / 2) / 44100.0, 240.0, 0.05);
    // Loud where the drums play, silent at the very end.
    EXPECT_GT(rms(music, 60, 80), 0.08);
    EXPECT_GT(rms(music, 200, 210), 0.08);
    EXPECT_LT(rms(music, 239.8, 240), 0.005);

    // The editor's copy is the same music.
    SF_INFO wavInfo{};
    const std::vector<float> wav = decodeAll((runDir() / "editor" / "soundtrack.wav").string(), wavInfo);
    ASSERT_EQ(wav.size(), std::size_t(240) * 44100 * 2);
    // Loudness over five seconds is compared, not the samples: Vorbis is lossy, so the decoded
    // values differ even when the music is the same.
    for (double t : {30.0, 100.0, 170.0}) EXPECT_NEAR(rms(music, t, t + 5), rms(wav, t, t + 5), 0.02) << t;
}

TEST_F(KelmAssets, MusicChangesAtTheScheduleBoundaries) {
    SF_INFO info{};
    const std::vector<float> wav = decodeAll((runDir() / "editor" / "soundtrack.wav").string(), info);
    ASSERT_FALSE(wav.empty());
    // The drums stop for the underwater part (128 to 134.4 s) and come in with the logo at 51.25 s.
    EXPECT_LT(rms(wav, 129, 133), 0.6 * rms(wav, 122, 127));
    // Both checks are ratios between two stretches of the same file, so a change of the overall
    // level does not upset them.
    EXPECT_GT(rms(wav, 52, 56), 1.3 * rms(wav, 2, 14));
}

TEST_F(KelmAssets, SettingsNameTheMusicAndEverySceneSection) {
    const std::string ini = readFile(extract("data/demo.ini"));
    std::map<std::string, std::map<std::string, std::string>> sections;
    std::string current;
    std::istringstream lines(ini);
    for (std::string line; std::getline(lines, line);) {
        // A header sets the section for the lines below it: in "[MUSIC]" the bracket is at index
        // 6, so five characters are taken from index 1. Other lines are split at their first "=",
        // and a value may contain further ones.
        if (!line.empty() && line[0] == '[') current = line.substr(1, line.find(']') - 1);
        else if (line.find('=') != std::string::npos)
            sections[current][line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
    }
    EXPECT_EQ(sections["MUSIC"]["SOUNDTRACK"], "data/music.ogg");
    for (const char* s : {"V3X8", "credits", "LOGO", "ARENA", "GREETZ", "ENDZEIT"}) {
        // The section is looked up with count first, since indexing the map would create a missing
        // one. The fatal form stops before the lines below do exactly that.
        ASSERT_TRUE(sections.count(s)) << s;
        for (const char* k : {"SCENE", "SKYBOX", "AMBIENT_COLOR", "DEPTH_FOG_COLOR", "DEPTH_FOG_START",
                              "DEPTH_FOG_END", "LIGHT_INTENSITY", "SPECULAR_INTENSITY", "ALPHA_TEST", "BACKGROUND"})
            EXPECT_TRUE(sections[s].count(k)) << s << " " << k;
        EXPECT_NE(sections[s]["SCENE"].find(".kelm"), std::string::npos) << s;
    }
    // The star field and the swoosh lie in lower slots under these scenes: a
    // clear would hide them.
    for (const char* s : {"LOGO", "credits"}) EXPECT_EQ(sections[s]["BACKGROUND"], "") << s;
}

// How much louder the 30 ms after t are than the 30 ms before: above 1 on
// a drum hit.
double onset(const std::vector<float>& s, double t) { return rms(s, t, t + 0.03) / rms(s, t - 0.035, t - 0.005); }

// The editor's beat grid from the settings, on the soundtrack's kicks from the
// first drum section to the last: a quarter beat off, it finds none.
TEST_F(KelmAssets, TheEditorsBeatGridLiesOnTheSoundtracksKicks) {
    const std::string ini = readFile(extract("data/demo.ini"));
    const std::size_t at = ini.find("[EDITOR]\n");
    ASSERT_NE(at, std::string::npos) << ini;
    // Starting values that cannot pass the assertions below, so a missing BPM or OFFSET line is
    // reported instead of being used as a number.
    double bpm = 0, offset = -1;
    std::istringstream lines(ini.substr(at));
    for (std::string line; std::getline(lines, line);) {
        // rfind with position 0 tests for a prefix, and 4 and 7 are the lengths of "BPM=" and
        // "OFFSET=". The scan goes on to the end of the settings, so a later line with the same
        // key would win.
        if (line.rfind("BPM=", 0) == 0) bpm = std::stod(line.substr(4));
        if (line.rfind("OFFSET=", 0) == 0) offset = std::stod(line.substr(7));
    }
    ASSERT_GT(bpm, 100.0);
    ASSERT_GE(offset, 0.0);
    SF_INFO info{};
    const std::vector<float> wav = decodeAll((runDir() / "editor" / "soundtrack.wav").string(), info);
    ASSERT_FALSE(wav.empty());
    const double beat = 60.0 / bpm;
    // Sections with a kick on every beat: the logo's, the greetings' and the end's.
    for (const auto& [from, to] : {std::pair{52.0, 88.0}, std::pair{164.0, 190.0}, std::pair{193.0, 218.0}}) {
        SCOPED_TRACE(std::to_string(from) + " to " + std::to_string(to) + " s");
        double onBeat = 0, offBeat = 0;
        int n = 0;
        // Begins at the first grid beat not before the section. With 150 beats a minute and an
        // offset of 0.5 s, (52 - 0.5) / 0.4 = 128.75 rounds up to 129, at 52.1 s. Times are
        // computed from k, not summed up, so rounding errors do not build up along the section.
        for (double k = std::ceil((from - offset) / beat); offset + k * beat < to; k += 1.0, ++n) {
            // Logarithms are summed so that the result is a geometric mean: a beat four times
            // louder and one four times quieter cancel out to 1, whereas a plain average of the
            // ratios would give about 2.1.
            onBeat += std::log(onset(wav, offset + k * beat));
            offBeat += std::log(onset(wav, offset + (k + 0.25) * beat));
        }
        // The sums are divided by n below, and a handful of beats would prove little. The shortest
        // section, 25 s, has about 62 beats at 150 a minute.
        ASSERT_GT(n, 40);
        EXPECT_GT(std::exp(onBeat / n), 2.0) << "louder right after the grid's beats";
        EXPECT_LT(std::exp(offBeat / n), 1.3) << "and not a quarter beat later";
    }
}

TEST_F(KelmAssets, SyncCurvesFadeFromBlackToBlackAndFlashOnSectionChanges) {
    const fs::path dat = extract("data/demosynch.dat");
    kelm::ControllerSet set;
    ASSERT_TRUE(set.readSyncFile(dat.string()));
    std::set<std::string> names;
    for (unsigned i = 0; i < set.count(); ++i) names.insert(set.nameAt(i));
    for (const char* n :
         {"Overlay: Fade Out", "Postprocessor: blur factor", "Postprocessor: red color modulation",
          "Postprocessor: green color modulation", "Postprocessor: blue color modulation",
          "Postprocessor: invert colors", "Postprocessor: saturation", "Postprocessor: brightness",
          "Postprocessor: darkness", "Postprocessor: rgb distortion", "Postprocessor: pixel distortion",
          "Postprocessor: pixel distortion anim", "Postprocessor: fade to black", "Postprocessor: fade to white",
          "Postprocessor: post fadeout", "Postprocessor: base fadein", "Postprocessor: lowpixel post"})
        EXPECT_TRUE(names.count(n)) << n;
    // evaluate stores its result in the controller and value reads it back, so the two calls
    // belong together in this order, on a reference to the controller in the set.
    auto at = [&](const char* name, float t) {
        kelm::Controller& c = set.find(name);
        c.evaluate(t);
        return c.value();
    };
    EXPECT_FLOAT_EQ(at("Postprocessor: fade to black", 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(at("Postprocessor: fade to black", 60.0f), 0.0f);
    EXPECT_FLOAT_EQ(at("Postprocessor: fade to black", 240.0f), 1.0f);
    // 51.3 s is just after the section change at 51.254 s, where the flash must still be visible;
    // at 50 s, before the change, it must be gone.
    EXPECT_GT(at("Postprocessor: fade to white", 51.3f), 0.3f);
    EXPECT_FLOAT_EQ(at("Postprocessor: fade to white", 50.0f), 0.0f);
    // Overlays shown in their ranges.
    EXPECT_FLOAT_EQ(at("Overlay: Fade Out", 40.0f), 0.0f);
    EXPECT_FLOAT_EQ(at("Overlay: Fade Out", 230.0f), 0.0f);
}

// A controller the file lacks reads 0, which hides many effects: each one the
// layers look up must be there, visible in its section and on the music's bars.
TEST_F(KelmAssets, SyncCurvesShowEveryLayersEffectAndPulseOnTheBars) {
    const fs::path dat = extract("data/demosynch.dat");
    kelm::ControllerSet set;
    ASSERT_TRUE(set.readSyncFile(dat.string()));
    // The names are checked before any value: the spans below that demand exactly 0 would hold for
    // a missing controller as well.
    std::set<std::string> names;
    for (unsigned i = 0; i < set.count(); ++i) names.insert(set.nameAt(i));
    for (const char* n : {"vexlor-logo", "vexlor-blurglow", "vexlor-overlay alpha", "vexlor-lensflar pos",
                          "starfield-transparency", "background swoosh", "noise", "Zquintrel-Fade Out",
                          "statue-camera-01", "statue-camera-02", "statue-camera-03"})
        EXPECT_TRUE(names.count(n)) << n;
    auto at = [&](const char* name, double t) {
        kelm::Controller& c = set.find(name);
        c.evaluate(static_cast<float>(t));
        return c.value();
    };

    struct Span {
        const char* controller;
        double from, to;
        float low, high;  // the value stays within [low, high] over the span
    };
    const Span spans[] = {
        {"vexlor-overlay alpha", 3.0, 38.4, 0.99f, 1.0f},
        {"starfield-transparency", 4.0, 101.0, 0.3f, 1.0f},
        {"noise", 89.7, 106.8, 0.05f, 0.3f},
        {"background swoosh", 89.651, 103.849, 0.0f, 1.0f},
        {"Zquintrel-Fade Out", 51.3, 88.0, 0.0f, 0.0f},  // LOGO and GREETZ are not darkened
        {"Zquintrel-Fade Out", 163.3, 236.0, 0.0f, 0.0f},
        {"Postprocessor: fade to black", 3.5, 127.0, 0.0f, 0.0f},
        {"Postprocessor: fade to black", 129.0, 231.0, 0.0f, 0.0f},
        {"Postprocessor: darkness", 0.0, 240.0, 0.0f, 0.02f},  // more sends dim scenes to black
        {"Postprocessor: post fadeout", 0.0, 240.0, 0.0f, 0.0f},
    };
    // Samples each span every 10 ms, up to 24000 times, so a short spike between two keys is found
    // too. The fatal assertions stop at the first bad value instead of printing thousands.
    for (const Span& s : spans)
        for (double t = s.from; t <= s.to; t += 0.01) {
            const float v = at(s.controller, t);
            ASSERT_GE(v, s.low) << s.controller << " at " << t;
            ASSERT_LE(v, s.high) << s.controller << " at " << t;
        }
    EXPECT_FLOAT_EQ(at("vexlor-logo", 30.0), 1.0f);
    EXPECT_LT(at("vexlor-logo", 16.0), at("vexlor-logo", 20.0));
    EXPECT_LT(at("background swoosh", 92.0), at("background swoosh", 100.0));

    // Every overlay entry is shown in its middle.
    for (double t : {38.6, 52.0, 54.5, 57.6, 62.5, 67.3, 72.9, 83.3, 91.8, 96.5, 100.4, 102.8, 105.4, 109.2, 111.0,
                     230.0})
        EXPECT_LT(at("Overlay: Fade Out", t), 0.2f) << t;

    // Blur is dear on a software renderer: short flashes only, apart from the
    // opening haze and the last seconds.
    double blurred = 0, stretch = 0, longest = 0;
    // A stretch grows by 0.01 s for each blurred sample and falls back to 0 at the first clear
    // one, so 150 samples in a row count as 1.5 s. The sum catches many short flashes that would
    // each pass the limit for one stretch.
    for (double t = 3.5; t < 236.0; t += 0.01) {
        const bool on = at("Postprocessor: blur factor", t) > 0.0f;
        stretch = on ? stretch + 0.01 : 0.0;
        longest = std::max(longest, stretch);
        if (on) blurred += 0.01;
    }
    EXPECT_LT(longest, 2.0);
    EXPECT_LT(blurred, 12.0);

    // The lift lands on the downbeat of the bars where the kick plays, not
    // between them.
    constexpr double kBar = 1.60057;
    for (int bar : {34, 45, 55, 66, 75, 85, 100, 105, 118, 125, 136}) {
        // Bar 34 starts at 54.419 s. The lift is read at 54.439 s, just after the downbeat, and
        // must be back at 0 by 55.220 s, the middle of the bar.
        const double downbeat = bar * kBar;
        EXPECT_GT(at("Postprocessor: brightness", downbeat + 0.02), 0.01f) << "bar " << bar;
        EXPECT_FLOAT_EQ(at("Postprocessor: brightness", downbeat + kBar / 2), 0.0f) << "bar " << bar;
    }
}

TEST_F(KelmAssets, BuildingTwiceGivesTheSameBytes) {
    // The first build may date from an earlier process, so a time or a random value that found its
    // way into the files would show up as a difference.
    const fs::path second = root_ / "second";
    Outcome r = run(assetsCommand(second, sourcePath("tools/kelm-assets/data_pack/demosynch.txt")));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::vector<std::string> files = {"data/data.rar", "data/dialog.png", "data/icon.png", "data/music.ogg",
                                      "editor/soundtrack.wav"};
    for (const std::string& b : buttonNames()) files.push_back("editor/" + b);
    for (const std::string& f : files) {
        const std::string a = readFile(runDir() / f), b = readFile(second / f);
        // Two missing files would both read as empty and compare equal, hence this check before
        // the comparison.
        EXPECT_FALSE(a.empty()) << f;
        // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both files, many megabytes of
        // them, on a difference.
        EXPECT_TRUE(a == b) << f << " differs between two builds";
    }
}

TEST_F(KelmAssets, RebuildingOverAnOldRunDirectoryRemovesStaleLooseCopies) {
    const fs::path dir = root_ / "stale";
    fs::create_directories(dir / "data");
    // Each temporary stream closes at the end of its statement, so both files are complete before
    // the build starts.
    std::ofstream(dir / "data" / "demo.ini") << "[MUSIC]\nSOUNDTRACK=old.ogg\n";
    std::ofstream(dir / "data" / "data.rar") << "not an archive";
    Outcome r = run(assetsCommand(dir, sourcePath("tools/kelm-assets/data_pack/demosynch.txt")));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(fs::exists(dir / "data" / "demo.ini"));
    EXPECT_EQ(run(kPack + " test " + (dir / "data" / "data.rar").string()).exitCode, 0);
}

TEST_F(KelmAssets, FailuresExitWithOneAndSayWhy) {
    const fs::path bad = root_ / "bad-sync.txt";
    // The key line has words where numbers belong, so the failure arises in kelm-sync and must be
    // passed on by kelm-assets under that tool's name.
    std::ofstream(bad) << "controller \"x\"\nkey one two\n";
    const fs::path out = root_ / "failed";
    Outcome r = run(assetsCommand(out, bad.string()));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("kelm-sync failed"), std::string::npos) << r.output;
    // A failed build must leave neither an archive that looks finished nor its staging folder
    // behind.
    EXPECT_FALSE(fs::exists(out / "data" / "data.rar"));
    EXPECT_FALSE(fs::exists(out / ".kelm-assets-staging"));

    Outcome missing = run(kAssets + " --out " + out.string());
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.output.find("usage"), std::string::npos);

    Outcome mistyped = run(kAssets + " scene-inf x.kelm");
    EXPECT_EQ(mistyped.exitCode, 1);
    EXPECT_NE(mistyped.output.find("unknown command \"scene-inf\"; the commands are scene-info, mesh-info, "),
              std::string::npos)
        << mistyped.output;

    // A valid sync source and kelm-sync are given here, so the nonexistent packer is the one thing
    // wrong with the command.
    Outcome noPack = run(kAssets + " --out " + out.string() + " --sync-source " +
                     sourcePath("tools/kelm-assets/data_pack/demosynch.txt") + " --kelm-sync " + kSync +
                     " --kelm-pack " + (root_ / "no-such-kelm-pack").string());
    EXPECT_EQ(noPack.exitCode, 1);
    EXPECT_NE(noPack.output.find("kelm-pack"), std::string::npos) << noPack.output;
}

TEST_F(KelmAssets, UnderwaterImagesAreJpegFiles) {
    for (const char* name : {"distoring.jpg", "1012.jpg", "fogout.jpg", "godray.jpg", "partikel-center.jpg",
                             "strudel.jpg"}) {
        const fs::path file = extract(std::string("data/") + name);
        // The image library picks the JPEG decoder by the extension.
        EXPECT_EQ(readFile(file).substr(0, 3), std::string("\xff\xd8\xff")) << name;
        Picture p = loadPicture(file.string());
        ASSERT_TRUE(p.ok) << name;
        EXPECT_GE(p.width, 64) << name;
        unsigned peak = 0;
        // The brightest green value of the picture. Some image must be there, but dark pictures
        // are fine as long as one pixel rises above 40.
        for (std::size_t i = 0; i < p.rgba.size(); i += 4) peak = std::max<unsigned>(peak, p.rgba[i + 1]);
        EXPECT_GT(peak, 40u) << name << " is black";
    }
}

TEST_F(KelmAssets, WaterBallIsARealBallAndItsCacheIsWhatTheLoaderWrites) {
    const std::string obj = readFile(extract("data/waterball.obj"));
    const std::string cache = readFile(extract("data/waterball.mesh"));
    // The OBJ text is parsed and encoded again with the library's own functions and compared byte
    // for byte, so a change in the parser or in the cache format fails here unless the packed
    // cache is built with it.
    const kelm::Mesh mesh = kelm::parseObjText(obj);
    std::vector<std::uint8_t> bytes;
    std::string problem;
    ASSERT_TRUE(kelm::encodeMeshCache(mesh, bytes, problem)) << problem;
    EXPECT_EQ(cache, std::string(bytes.begin(), bytes.end()));

    ASSERT_EQ(mesh.groups.size(), 1u);
    EXPECT_GE(mesh.groups[0].faces.size(), 200u);
    // Equal counts let one index serve position, normal and texture coordinate in the loop below.
    ASSERT_EQ(mesh.normals.size(), mesh.positions.size());
    ASSERT_EQ(mesh.texcoords.size(), mesh.positions.size());
    // The first vertex sets the radius and the others must match it. This takes the origin as the
    // centre, and so does the normal check, where position divided by radius is the outward
    // direction.
    float radius = std::sqrt(mesh.positions[0][0] * mesh.positions[0][0] + mesh.positions[0][1] * mesh.positions[0][1] +
                             mesh.positions[0][2] * mesh.positions[0][2]);
    EXPECT_GT(radius, 0.5f);
    for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
        const auto& p = mesh.positions[i];
        const auto& n = mesh.normals[i];
        const float r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        ASSERT_NEAR(r, radius, 1e-4f) << i;
        // Normals point outwards, unit length.
        for (int k = 0; k < 3; ++k) ASSERT_NEAR(n[k], p[k] / radius, 1e-4f) << i;
        ASSERT_GE(mesh.texcoords[i][0], 0.0f);
        ASSERT_LE(mesh.texcoords[i][0], 1.0f);
    }
    for (const kelm::MeshFace& f : mesh.groups[0].faces) {
        ASSERT_GE(f.cornerCount, 3u);
        for (std::uint32_t k = 0; k < f.cornerCount; ++k) {
            // Corner indices are signed, so the lower bound is tested before the cast to an
            // unsigned type for the upper one.
            ASSERT_GE(f.position[k], 0);
            ASSERT_LT(static_cast<std::size_t>(f.position[k]), mesh.positions.size());
        }
    }
}

TEST_F(KelmAssets, MeshInfoParsesWritesTheCacheThenReadsIt) {
    const fs::path dir = root_ / "mesh-info";
    fs::create_directories(dir);
    // Four positions and three faces: "top" has a quad, which stays one face, and a triangle,
    // "side" a triangle. The usemtl line stands in "top", and the expected output shows that it
    // does not carry over to "side".
    std::ofstream(dir / "rock.obj") << "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\n"
                                       "g top\nusemtl stone\nf 1/1/1 2/1/1 3/1/1 4/1/1\nf 1 2 3\n"
                                       "g side\nf 1 2 3\n";
    std::ofstream(dir / "rock.mtl") << "newmtl stone\nKd 0.5 0.25 1\nmap_Kd rock.jpg\n";
    // The tool runs inside the folder, so the names it prints are the short ones given, and the
    // cache written to "rock.mesh" lands there.
    const std::string cd = "cd " + dir.string() + " && ";

    Outcome first = run(cd + kAssets + " mesh-info rock.obj rock.mtl");
    EXPECT_EQ(first.exitCode, 0) << first.output;
    EXPECT_NE(first.output.find("rock.obj: parsed; cache written to rock.mesh"), std::string::npos) << first.output;
    EXPECT_NE(first.output.find("positions 4, normals 1, texcoords 1"), std::string::npos) << first.output;
    EXPECT_NE(first.output.find("groups 2, faces 3"), std::string::npos) << first.output;
    EXPECT_NE(first.output.find("group \"top\" material \"stone\": 2 faces"), std::string::npos) << first.output;
    EXPECT_NE(first.output.find("group \"side\" material \"\": 1 faces"), std::string::npos) << first.output;
    EXPECT_NE(first.output.find("material \"stone\" Kd 0.5 0.25 1 Ka 0 0 0 Ks 0 0 0 texture \"rock.jpg\""),
              std::string::npos)
        << first.output;
    ASSERT_TRUE(fs::exists(dir / "rock.mesh"));

    // The same command again, with the sources unchanged: the cache from the first run must now be
    // used and give the same counts.
    Outcome second = run(cd + kAssets + " mesh-info rock.obj rock.mtl");
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_NE(second.output.find("rock.obj: read from the cache rock.mesh"), std::string::npos) << second.output;
    EXPECT_NE(second.output.find("groups 2, faces 3"), std::string::npos) << second.output;

    // A broken cache is named and the OBJ parsed instead; the status stays 0.
    std::ofstream(dir / "rock.mesh", std::ios::trunc) << "garbage";
    Outcome broken = run(cd + kAssets + " mesh-info rock.obj rock.mtl");
    EXPECT_EQ(broken.exitCode, 0);
    EXPECT_NE(broken.output.find("Mesh cache: rock.mesh: "), std::string::npos) << broken.output;
    EXPECT_NE(broken.output.find("rock.obj: parsed"), std::string::npos) << broken.output;

    Outcome missing = run(cd + kAssets + " mesh-info absent.obj");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.output.find("absent.obj: cannot be read"), std::string::npos) << missing.output;
    EXPECT_FALSE(fs::exists(dir / "absent.mesh"));

    // Called without a file the command exits with 2, unlike the 1 for a file that cannot be read.
    EXPECT_EQ(run(kAssets + " mesh-info").exitCode, 2);
}

}  // namespace

namespace {

// Every scene file: its camera covers the frames its layer plays, both lights
// move, every object is drawn from the root with a material, some key hides a
// subtree and some object has vertex frames.
TEST_F(KelmAssets, SceneFilesAreAnimatedSetsForTheirWholeRange) {
    struct Row {
        const char* file;
        float lastSceneSecond;
    };
    // The length of each scene in its own seconds. For logo2.kelm it is 25.249 / 4.8 + 8.5 =
    // 13.76, and times 24 that demands at least 331 camera keys; statues.kelm with 31.646 s needs
    // 760.
    const Row rows[] = {{"logo2.kelm", 51.254f / 4.8f + 8.5f - 26.005f / 4.8f}, {"statues.kelm", 166.091f - 134.445f},
                        {"logo.kelm", 89.651f - 51.254f},  {"v3x8.kelm", 89.651f - 76.850f},
                        {"credits.kelm", 103.849f - 89.651f}, {"arena.kelm", 133.0f - 103.849f},
                        {"greetz.kelm", 240.0f - 163.245f}, {"endzeit.kelm", 240.0f - 192.027f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        const std::string bytes = readFile(extract(std::string("data/") + row.file));
        kelm::SceneContent content;
        std::string problem;
        ASSERT_TRUE(kelm::parseScene(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), content, problem))
            << problem;
        const kelm::Scene scene = kelm::linkScene(std::move(content));
        EXPECT_GE(float(scene.cameraKeyCount), row.lastSceneSecond * 24.0f);
        for (int l = 0; l < 2; ++l) {
            ASSERT_GT(scene.lightKeyCount[l], 2u);
            const kelm::LightKey& a = scene.lightKeys[l][0];
            const kelm::LightKey& b = scene.lightKeys[l][scene.lightKeyCount[l] - 1];
            // The first and the last key are compared in x and z, so a light that returns to where
            // it started would not count as moving. The key count asserted above makes both
            // indices valid.
            EXPECT_GT(std::fabs(a.position[0] - b.position[0]) + std::fabs(a.position[2] - b.position[2]), 1.0f);
        }
        std::set<const kelm::SceneObject*> reached;
        std::vector<const kelm::SceneObject*> stack = {scene.root()};
        while (!stack.empty()) {
            const kelm::SceneObject* o = stack.back();
            stack.pop_back();
            // An object already seen is not expanded again, which ends the walk even if parent
            // links form a cycle. The final count then tells whether some object cannot be reached
            // from the root.
            if (!reached.insert(o).second) continue;
            for (const kelm::SceneObject* c : o->children) stack.push_back(c);
        }
        EXPECT_EQ(reached.size(), scene.objectCount);
        bool hides = false, morphs = false, lightMapped = false;
        for (std::uint32_t i = 0; i < scene.objectCount; ++i) {
            const kelm::SceneObject& o = scene.objects[i];
            // A hidden key counts only on an object with children, because the point is that a
            // whole subtree disappears.
            for (const kelm::ObjectKey& k : o.keys) hides |= k.visible == 0 && !o.children.empty();
            morphs |= o.frameCount() > 1;
            if (o.hasGeometry()) {
                ASSERT_NE(o.material, nullptr) << o.name;
                // For the texture "scene_marble.png" the light map is
                // "data/scene_marble.png.light". Some textures, such as the glass one, have none,
                // so one lit object in each scene is enough.
                const std::string lightMap = "data/" + o.material->texture + ".light";
                lightMapped |= std::count(expectedMembers().begin(), expectedMembers().end(), lightMap) > 0;
            }
        }
        EXPECT_TRUE(hides);
        EXPECT_TRUE(morphs);
        EXPECT_TRUE(lightMapped);
    }
}

TEST_F(KelmAssets, SceneInfoShowsASceneAndNamesTheProblemOfADamagedOne) {
    // Run from inside the run directory, where this scene has no loose file and has to come out of
    // data/data.rar.
    const Outcome shown = run("cd " + runDir().string() + " && " + kAssets + " scene-info data/statues.kelm");
    EXPECT_EQ(shown.exitCode, 0) << shown.output;
    for (const char* text : {"data/statues.kelm: ", "camera: ", "light 1: ", "\"world\"", "\"idol\"",
                             "vertex frames", "hiding", "materials:", "\"marble\": texture \"scene_marble.png\""})
        EXPECT_NE(shown.output.find(text), std::string::npos) << text << "\n" << shown.output;
    EXPECT_FALSE(fs::exists(runDir() / "data" / "statues.kelm"));  // the extracted copy is gone

    const fs::path broken = root_ / "broken.kelm";
    // The explicit length keeps the zero bytes, at which a plain string literal would end. Four
    // bytes give the object count 1, lowest byte first, and three remain for an object that needs
    // more.
    std::ofstream(broken, std::ios::binary) << std::string("\x01\0\0\0abc", 7);
    const Outcome refused = run(kAssets + " scene-info " + broken.string());
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.output, "kelm-assets: Scene file " + broken.string() +
                                  ": object count 1 is more than the remaining 3 bytes can hold\n");
}

TEST_F(KelmAssets, SceneInfoWalksAChainDeeperThanTheCallStackAndNamesACycle) {
    // 50000 objects each the child of the one before, then three "loop"
    // objects: the first under "n0", the other two under "loop", so each of
    // those two is the other's child.
    constexpr std::uint32_t kDepth = 50000;
    kelm::test::SceneBytes s;
    // The count comes first and must match what follows: the chain's 50000 objects and the three
    // named "loop".
    s.u32(kDepth + 3);
    for (std::uint32_t i = 0; i < kDepth; ++i)
        s.emptyObject("n" + std::to_string(i), i == 0 ? "" : "n" + std::to_string(i - 1), "");
    s.emptyObject("loop", "n0", "").emptyObject("loop", "loop", "").emptyObject("loop", "loop", "");
    s.noMaterialsCameraLights();
    const fs::path file = root_ / "chain.kelm";
    std::ofstream(file, std::ios::binary) << s.str();

    const Outcome shown = run(kAssets + " scene-info " + file.string());
    // The listing has over 50000 lines, so a failure prints only its beginning.
    ASSERT_EQ(shown.exitCode, 0) << shown.output.substr(0, 2000);
    // Past 32 levels the indentation stops growing and the depth is written.
    const std::string deepest = std::string(66, ' ') + "[depth 49999] \"n49999\"\n";
    // An object at depth d is indented by 2 + 2 * d blanks: 4 for the first "loop" at depth 1, 66
    // at depth 32 and for everything deeper.
    EXPECT_NE(shown.output.find(deepest), std::string::npos);
    EXPECT_NE(shown.output.find("\n    \"loop\"\n      \"loop\"\n        \"loop\"\n          \"loop\" (its own ancestor: "
                                "parent names form a cycle)\n"),
              std::string::npos)
        << shown.output.substr(shown.output.size() - 400);
    EXPECT_EQ(shown.output.find("more paths than shown"), std::string::npos);
}

}  // namespace

namespace {

// Looks at the red byte alone, the first of each pixel's four, which is also where the test below
// counts its marked pixels.
std::size_t pixelsAtLevel(const Picture& p, std::uint8_t level) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < p.rgba.size(); i += 4) n += p.rgba[i] == level;
    return n;
}

}  // namespace

// The layer traces the line images at load time: every level must give one
// path that walks all of its pixels, along the edge of the logo's lettering.
TEST_F(KelmAssets, LogoLineImagesTraceIntoWholeOutlinesOfTheLettering) {
    const Picture logo = loadPicture(extract("data/vexlor-logo.png").string());
    ASSERT_TRUE(logo.ok);
    ASSERT_EQ(logo.width, 1024);
    ASSERT_EQ(logo.height, 256);
    kelm::setDebugOutputListener([](const char*) {});  // the corner lines
    struct Image {
        const char* member;
        std::vector<std::uint8_t> levels;
    };
    for (const Image& image : {Image{"data/vexlor-logo-lines2.png", {255, 250, 240, 230, 220, 210}},
                               Image{"data/vexlor-logo-lines-main.png", {255}}}) {
        const Picture p = loadPicture(extract(image.member).string());
        ASSERT_TRUE(p.ok) << image.member;
        ASSERT_EQ(p.width, 1024) << image.member;
        ASSERT_EQ(p.height, 256) << image.member;
        std::size_t marked = 0;
        for (std::size_t i = 0; i < p.rgba.size(); i += 4) marked += p.rgba[i] != 0;
        std::size_t traced = 0;
        // Holds a pointer to p's pixels, so p has to stay alive and unchanged while the levels are
        // traced.
        const kelm::LineImage lines{p.rgba.data(), p.rgba.size(), 1024, 256, 4};
        for (std::uint8_t level : image.levels) {
            const kelm::LogoPath path = kelm::tracePath(lines, level);
            ASSERT_GE(path.points.size(), 2u) << image.member << " level " << int(level);
            // Each segment's steps are its moves plus the one past its end.
            const std::size_t walked = 1 + path.stepCount - (path.points.size() - 1);
            // With three points and segments of 10 and 5 moves, stepCount is 11 + 6 = 17, and 1 +
            // 17 - 2 = 16 pixels: the start and one for each move. A gap in a line would leave
            // pixels over and break the equality.
            EXPECT_EQ(walked, pixelsAtLevel(p, level)) << image.member << " level " << int(level);
            EXPECT_GT(walked, 300u) << image.member << " level " << int(level);
            traced += walked;
        }
        // The levels together must account for each pixel that is not zero, so a stray dot at
        // another level, such as a smoothed edge, fails here.
        EXPECT_EQ(traced, marked) << image.member << " has pixels outside its paths";
        if (image.levels.size() != 6) continue;
        // Outline pixels sit on the rim of the letters: ink and background near each.
        std::size_t onRim = 0;
        // The margin of two pixels keeps the 5 by 5 window inside the picture. A marked pixel
        // within the margin is not counted as on the rim, so the final comparison with marked
        // fails for it too.
        for (int y = 2; y < 254; ++y)
            for (int x = 2; x < 1022; ++x) {
                if (p.rgba[(std::size_t(y) * 1024 + x) * 4] == 0) continue;
                bool ink = false, clear = false;
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx) {
                        const std::uint8_t a = logo.rgba[(std::size_t(y + dy) * 1024 + x + dx) * 4 + 3];
                        ink = ink || a > 200;
                        clear = clear || a < 50;
                    }
                onRim += ink && clear;
            }
        EXPECT_EQ(onRim, marked);
    }
    kelm::setDebugOutputListener(nullptr);
}

TEST_F(KelmAssets, LogoSectionTexturesLoadWithTheirSizes) {
    struct Expect {
        const char* member;
        int width, height;
    };
    for (const Expect& e : {Expect{"data/vexlor-logo-glow.png", 1024, 256}, {"data/vexlor-logo-overlay.png", 1024, 256},
                            {"data/vexlor-logo-blur.jpg", 512, 128}, {"data/overlaySmaller.png", 1024, 512},
                            {"data/lens0.jpg", 256, 256}, {"data/lens3.jpg", 256, 256},
                            {"data/simple-particle.jpg", 64, 64}, {"data/partikel-center.jpg", 64, 64},
                            {"data/rausch.tga", 512, 512}, {"data/rausch2.tga", 512, 512},
                            {"data/swoosh.jpg", 256, 256}, {"data/noise.jpg", 256, 256},
                            {"data/skybox3.jpg", 512, 512}, {"data/skyboxground.jpg", 512, 512}}) {
        const Picture p = loadPicture(extract(e.member).string());
        ASSERT_TRUE(p.ok) << e.member;
        EXPECT_EQ(p.width, e.width) << e.member;
        EXPECT_EQ(p.height, e.height) << e.member;
    }
    // Sprites are added over the picture: black rims, a bright middle.
    const Picture lens = loadPicture(extract("data/lens0.jpg").string());
    EXPECT_LT(lens.rgba[0], 8);
    // The pixel in the middle, at row 128 and column 128 of 256, against the corner checked above.
    EXPECT_GT(lens.rgba[(128 * 256 + 128) * 4], 200);
    // The blurred logo lies where the logo is: brighter in the middle row of
    // the E than above it.
    const Picture blur = loadPicture(extract("data/vexlor-logo-blur.jpg").string());
    // The blurred picture is half the logo's size each way, so column 143 is the logo's column 286
    // and row 64 its middle row. Row 5 lies near the top edge.
    EXPECT_GT(blur.rgba[(64 * 512 + 143) * 4], blur.rgba[(5 * 512 + 143) * 4] + 20);
    // Top row first, like the logo: the V is wide at the top and narrow below.
    EXPECT_GT(blur.rgba[(36 * 512 + 45) * 4], blur.rgba[(92 * 512 + 45) * 4] + 20);
}
