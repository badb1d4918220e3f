// An image file changed on disk, as the texture manager's files take it: a
// loose file is read and decoded away from the frame and then put into the
// held texture; anything else (a link, a FIFO, the archive's copy once the
// loose file has gone, an image no one holds) is left to the frame.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "reload/texture_files.h"
#include "render/texture_manager.h"
#include "tests/scene/test_scenes.h"
#include "tests/support/gl_context.h"
#include "tests/support/work_dir.h"

namespace kelm {
namespace {

namespace fs = std::filesystem;
using test::scenes::writeImage;

// The same file goes by two names here: this one, with its folder, for TextureFiles, and plain
// "a.png" for the texture manager and writeImage.
constexpr const char* kPath = "data/a.png";

// The first texel's colour, from the copy the texture keeps.
std::vector<std::uint8_t> firstTexel(const Texture& t) {
    // Three bytes are taken whatever the channel count, so an image of 0, 0, 90 with alpha 128
    // compares as {0, 0, 90}.
    return {t.pixels().begin(), t.pixels().begin() + 3};
}

void waitPrepared(const TextureFiles& files, const std::string& path) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The wait is bounded, so a decode that never finishes fails the test instead of hanging it.
    // The question is asked again below because the loop can end either way.
    while (!files.prepared(path) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(files.prepared(path)) << "not decoded within 20 s";
}

// Members are built in this order before the constructor body runs: the image is written once the
// work directory exists, and the texture is made while a context is there. On the way out the
// manager goes before both. The texture pointer is borrowed from the manager.
struct TextureFilesGl : ::testing::Test {
    TextureFilesGl() {
        writeImage("a.png", 3, 200, 0, 0);
        texture = textures.getTexture("a.png", {.keepPixels = true});
    }
    test::GlTestContext context{16, 16};
    test::ScopedWorkDir dir;
    TextureManager textures;
    Texture* texture = nullptr;
};

TEST_F(TextureFilesGl, ALooseImageIsDecodedAwayFromTheFrameAndPutInPlace) {
    struct Case {
        const char* what;
        std::function<void()> change;
        ReloadOutcome::Kind kind;
        std::string line;
        std::vector<std::uint8_t> texel;  // what the held texture shows afterwards
    };
    // Damaged and emptied files are still loose files, so they are taken on and decoded like the
    // others. The failure comes out in reloadDataFile, and the held texture stays at {200, 0, 0}.
    const Case cases[] = {
        {"replaced", [] { writeImage("a.png", 3, 0, 150, 0); }, ReloadOutcome::Kind::Reloaded,
         "read data/a.png again", {0, 150, 0}},
        {"with an alpha channel now", [] { writeImage("a.png", 4, 0, 0, 90, 128); }, ReloadOutcome::Kind::Reloaded,
         "read data/a.png again", {0, 0, 90}},
        {"damaged",
         [] {
             std::FILE* f = std::fopen(kPath, "wb");
             std::fputs("not a png", f);
             std::fclose(f);
         },
         ReloadOutcome::Kind::Failed, "data/a.png: not an image that can be decoded; the picture it had stays",
         {200, 0, 0}},
        {"emptied", [] { std::fclose(std::fopen(kPath, "wb")); }, ReloadOutcome::Kind::Failed,
         "data/a.png: not an image that can be decoded; the picture it had stays", {200, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts the held texture back to red through the direct reload, since the case before may
        // have left it green or blue.
        writeImage("a.png", 3, 200, 0, 0);
        std::string why;
        ASSERT_EQ(textures.reloadTexture("a.png", why), TextureManager::Reload::Replaced);
        TextureFiles files(textures);
        c.change();
        ASSERT_TRUE(files.startPreparing(kPath));
        waitPrepared(files, kPath);
        // The decode has finished by now, yet the texture is still red: the new picture goes in
        // with reloadDataFile below.
        EXPECT_EQ(firstTexel(*texture), (std::vector<std::uint8_t>{200, 0, 0})) << "nothing shows before the frame";
        const ReloadOutcome o = files.reloadDataFile(kPath, textures);
        EXPECT_EQ(o.kind, c.kind);
        EXPECT_EQ(o.line, c.line);
        // Code that holds a Texture pointer keeps it across a reload, so the address must not
        // change.
        EXPECT_EQ(textures.getTexture("a.png"), texture) << "the same texture, in place";
        EXPECT_EQ(firstTexel(*texture), c.texel);
    }
}

// Settled again before the last decode was taken (or while it runs).
TEST_F(TextureFilesGl, ChangedAgainBeforeItIsTakenTheLastWriteIsTaken) {
    TextureFiles files(textures);
    writeImage("a.png", 3, 0, 150, 0);
    ASSERT_TRUE(files.startPreparing(kPath));
    waitPrepared(files, kPath);
    writeImage("a.png", 3, 0, 0, 150);
    // The green result is ready but not taken. Starting again must replace it, or the reload would
    // show {0, 150, 0}.
    ASSERT_TRUE(files.startPreparing(kPath));
    waitPrepared(files, kPath);
    EXPECT_EQ(files.reloadDataFile(kPath, textures).kind, ReloadOutcome::Kind::Reloaded);
    EXPECT_EQ(firstTexel(*texture), (std::vector<std::uint8_t>{0, 0, 150}));
}

TEST_F(TextureFilesGl, WhatIsNoLooseFileOfAHeldImageIsLeftToTheFrame) {
    struct Case {
        const char* what;
        std::string path;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"a symbolic link", kPath,
         [] {
             // create_symlink fails on an existing name, so the file goes first. The link's target
             // is resolved from the link's own folder and so means data/b.png.
             fs::remove(kPath);
             writeImage("b.png", 3, 0, 150, 0);
             fs::create_symlink("b.png", kPath);
         }},
        {"a FIFO", kPath,
         [] {
             fs::remove(kPath);
             ASSERT_EQ(::mkfifo(kPath, 0600), 0);
         }},
        {"gone, so the archive's copy would be read", kPath, [] { fs::remove(kPath); }},
        {"an image no one holds", "data/b.png", [] { writeImage("b.png", 3, 0, 150, 0); }},
        {"outside the manager's folder", "elsewhere/a.png",
         [] {
             fs::create_directories("elsewhere");
             fs::copy_file(kPath, "elsewhere/a.png");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove("data/b.png");
        fs::remove_all("elsewhere");
        writeImage("a.png", 3, 200, 0, 0);
        c.make();
        TextureFiles files(textures);
        EXPECT_FALSE(files.startPreparing(c.path));
        // A path that was not taken on counts as prepared, so a caller polling for it does not
        // wait for a decode that was never started.
        EXPECT_TRUE(files.prepared(c.path));
        // Removes the link or FIFO itself. Left there, the next writeImage would write through the
        // link into b.png, or block on a FIFO that has no reader.
        fs::remove(kPath);
    }
}

}  // namespace
}  // namespace kelm
