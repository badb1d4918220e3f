// loadMesh: the cache beside the OBJ file, from disk or the archive.
#include "scene/mesh_load.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "archive/archive_reader.h"
#include "archive/archive_writer.h"
#include "archive/protected_access.h"
#include "platform/debug_output.h"
#include "scene/mesh_cache.h"
#include "tests/support/data_archive.h"
#include "tests/support/work_dir.h"

namespace kelm {
namespace {

namespace fs = std::filesystem;

// One face with four corners, a named group and a material. Its four positions against the three
// of kTri tell the tests which source a mesh came from.
const char* const kQuad = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvn 0 0 1\ng q\nusemtl red\nf 1//1 2//1 3//1 4//1\n";
const char* const kTri = "v 0 0 0\nv 2 0 0\nv 0 2 0\nf 1 2 3\n";

class MeshLoad : public ::testing::Test {
protected:
    void SetUp() override {
        // The listener captures this fixture, so TearDown has to remove it before the fixture is
        // destroyed.
        setDebugOutputListener([this](const char* text) {
            // Access lines are routine; keep what the loader itself says.
            if (std::string(text).rfind("Protected Access: ", 0) != 0) said_ += text;
        });
    }
    void TearDown() override { setDebugOutputListener(nullptr); }

    // Gives the cache bytes the loader itself writes for this text, made in a scratch folder that
    // is gone when the call returns. The file is always called m.obj there, so comparing the
    // result with the cache of another path also shows that the bytes do not depend on the file
    // name.
    static std::string cacheOf(const char* obj, const char* mtl = "") {
        MeshLoadReport r;
        test::ScopedWorkDir scratch;
        scratch.write("m.obj", obj);
        if (*mtl) scratch.write("m.mtl", mtl);
        loadMesh("m.obj", *mtl ? "m.mtl" : "", r);
        return scratch.read("m.mesh");
    }

    test::ScopedWorkDir dir_;
    std::string said_;
};

// Only a dot in the last path component starts an extension: the dots of "../models/ball" and
// "data.d\ball" stay, and the backslash separates folders just as the slash does. Without an
// extension the new one is appended.
TEST(MeshCachePath, ReplacesTheFileNameExtension) {
    struct Case {
        const char* obj;
        const char* cache;
    } cases[] = {
        {"data/waterball.obj", "data/waterball.mesh"}, {"a.b.obj", "a.b.mesh"},  {"ball", "ball.mesh"},
        {"../models/ball", "../models/ball.mesh"},     {"data.d\\ball", "data.d\\ball.mesh"},
        {"x.", "x.mesh"},
    };
    for (const Case& c : cases) EXPECT_EQ(meshCachePath(c.obj), c.cache) << c.obj;
}

TEST_F(MeshLoad, ParseWritesTheCacheAndLaterLoadsPreferItOverTheObj) {
    dir_.write("data/quad.obj", kQuad);
    dir_.write("data/quad.mtl", "newmtl red\nKd 1 0 0\n");
    MeshLoadReport r;
    Mesh first = loadMesh("data/quad.obj", "data/quad.mtl", r);
    EXPECT_TRUE(r.objRead);
    EXPECT_TRUE(r.cacheWritten);
    ASSERT_EQ(first.groups.size(), 1u);
    ASSERT_EQ(first.materials.size(), 1u);
    ASSERT_TRUE(fs::exists("data/quad.mesh"));

    dir_.write("data/quad.obj", kTri);  // changed since: the cache still wins
    // The same report goes in again with objRead still true from the first load, so loadMesh must
    // reset the flags and not only set them.
    Mesh second = loadMesh("data/quad.obj", "data/quad.mtl", r);
    EXPECT_TRUE(r.fromCache);
    EXPECT_FALSE(r.objRead);
    // Four positions and the quad's group show that nothing of the new triangle was read.
    EXPECT_EQ(second.positions, first.positions);
    ASSERT_EQ(second.groups.size(), 1u);
    EXPECT_EQ(second.groups[0].name, "q");
    EXPECT_EQ(second.groups[0].material, "red");
    EXPECT_EQ(second.groups[0].faces[0].cornerCount, 4u);
    EXPECT_EQ(second.materials[0].diffuse, first.materials[0].diffuse);
    EXPECT_TRUE(fs::exists("data/quad.mesh"));  // it lay there before, so it stays
    EXPECT_EQ(said_, "");
}

TEST_F(MeshLoad, MissingObjGivesAnEmptyMeshAndNoCacheThatWouldHideItLater) {
    // The material file exists, so this also covers a load where only the OBJ is missing: no cache
    // may be written from the materials alone.
    dir_.write("data/none.mtl", "newmtl m\n");
    MeshLoadReport r;
    const Mesh m = loadMesh("data/none.obj", "data/none.mtl", r);
    EXPECT_TRUE(m.groups.empty());
    EXPECT_TRUE(m.positions.empty());
    EXPECT_FALSE(r.objRead);
    EXPECT_FALSE(fs::exists("data/none.mesh"));
    // The mesh its layer needs is not there: a failure of the run, said once.
    EXPECT_EQ(said_, "Mesh: data/none.obj: neither it nor its cache could be read; the mesh is empty\n");
    // Once the file is there, the next load parses it.
    dir_.write("data/none.obj", kTri);
    // Three positions mean the OBJ was parsed. Had the failed load left an empty cache, that would
    // have been preferred here.
    EXPECT_EQ(loadMesh("data/none.obj", "", r).positions.size(), 3u);
    EXPECT_TRUE(r.cacheWritten);
}

TEST_F(MeshLoad, AFifoOrALinkAtTheCachePathIsNeitherReadNorReplacedNorWrittenThrough) {
    dir_.write("data/tri.obj", kTri);
    dir_.write("elsewhere/theirs.mesh", "their file");
    ASSERT_EQ(::mkfifo("data/tri.mesh", 0644), 0);
    // A relative link target is resolved from the folder of the link, data, hence the leading
    // "..".
    fs::create_symlink("../elsewhere/theirs.mesh", "data/link.mesh");
    dir_.write("data/link.obj", kTri);
    ::alarm(20);  // reading or writing the FIFO would wait for ever
    // In both cases the mesh must still come from the OBJ: a cache path that cannot be used costs
    // only the cache, not the load.
    for (const char* obj : {"data/tri.obj", "data/link.obj"}) {
        MeshLoadReport r;
        EXPECT_EQ(loadMesh(obj, "", r).positions.size(), 3u) << obj;
        EXPECT_FALSE(r.fromCache) << obj;
        EXPECT_FALSE(r.cacheWritten) << obj;
    }
    ::alarm(0);
    EXPECT_EQ(fs::status("data/tri.mesh").type(), fs::file_type::fifo);
    // is_symlink looks at the link itself, so a link replaced by a regular file would fail here;
    // the next check shows that nothing was written through it.
    EXPECT_TRUE(fs::is_symlink("data/link.mesh"));
    EXPECT_EQ(dir_.read("elsewhere/theirs.mesh"), "their file");
}

TEST_F(MeshLoad, EmptyObjStillGetsItsTwentyByteCache) {
    dir_.write("data/empty.obj", "");
    MeshLoadReport r;
    EXPECT_TRUE(loadMesh("data/empty.obj", "", r).groups.empty());
    // An OBJ that exists but is empty counts as read and gets a cache, unlike a missing one. With
    // nothing to store, the bytes are all zero.
    EXPECT_EQ(dir_.read("data/empty.mesh"), std::string(20, '\0'));
}

TEST_F(MeshLoad, CacheFromTheArchiveIsReadAndRemoved) {
    const std::string cache = cacheOf(kQuad);
    // The cache lies only in the archive, and there is no OBJ at all, so the mesh can come from
    // nowhere else.
    test::writeDataArchive({{"data/ball.mesh", cache}});
    MeshLoadReport r;
    const Mesh m = loadMesh("data/ball.obj", "", r);
    EXPECT_TRUE(r.fromCache);
    EXPECT_TRUE(r.cacheExtracted);
    ASSERT_EQ(m.groups.size(), 1u);
    EXPECT_EQ(m.positions.size(), 4u);
    // The copy taken out of the archive is removed after reading, while a cache that lay on disk
    // before the load stays.
    EXPECT_FALSE(fs::exists("data/ball.mesh"));
}

TEST_F(MeshLoad, BrokenCacheIsReportedAndTheObjParsedAndCachedAgain) {
    dir_.write("data/quad.obj", kQuad);
    // Seven bytes end before the three counts at the start are complete, so reading fails at once.
    dir_.write("data/quad.mesh", std::string(7, '\x01'));
    MeshLoadReport r;
    const Mesh m = loadMesh("data/quad.obj", "", r);
    EXPECT_TRUE(r.cacheBroken);
    EXPECT_TRUE(r.objRead);
    ASSERT_EQ(m.groups.size(), 1u);
    EXPECT_NE(said_.find("Mesh cache: data/quad.mesh: shorter than its three counts; parsing the OBJ file instead"),
              std::string::npos)
        << said_;
    // The damaged file was replaced by a full new cache, byte for byte what a first parse writes.
    EXPECT_EQ(dir_.read("data/quad.mesh"), cacheOf(kQuad));
}

TEST_F(MeshLoad, BrokenCacheWithoutAnObjStaysUntouched) {
    // A valid cache with one byte too many: everything in it reads, and only the check for
    // leftovers at the end refuses it.
    const std::string broken = cacheOf(kQuad) + "x";
    dir_.write("data/quad.mesh", broken);
    MeshLoadReport r;
    const Mesh m = loadMesh("data/quad.obj", "", r);
    EXPECT_TRUE(r.cacheBroken);
    // Nothing of the readable part is kept. Without an OBJ there is also nothing to write a new
    // cache from, so the file stays as it was.
    EXPECT_TRUE(m.groups.empty());
    EXPECT_NE(said_.find("1 bytes after the last material"), std::string::npos) << said_;
    EXPECT_EQ(dir_.read("data/quad.mesh"), broken);
}

TEST_F(MeshLoad, BrokenCacheFromTheArchiveIsRemovedAndTheObjUsed) {
    // Broken and extracted at once: the bad copy has to go, and the parsed OBJ then takes its
    // place on disk.
    test::writeDataArchive({{"data/quad.mesh", "short"}});
    dir_.write("data/quad.obj", kTri);
    MeshLoadReport r;
    const Mesh m = loadMesh("data/quad.obj", "", r);
    EXPECT_TRUE(r.cacheBroken);
    EXPECT_TRUE(r.cacheExtracted);
    EXPECT_EQ(m.positions.size(), 3u);
    // What now lies there is the new cache of the parsed OBJ.
    EXPECT_EQ(dir_.read("data/quad.mesh"), cacheOf(kTri));
}

TEST_F(MeshLoad, NameTooLongForTheCacheKeepsTheMeshAndWritesNoCache) {
    // The face inside kTri falls into the unnamed initial group, so the group with the
    // 300-character name is the second one.
    dir_.write("data/long.obj", std::string(kTri) + "g " + std::string(300, 'n') + "\nf 1 2 3\n");
    MeshLoadReport r;
    const Mesh m = loadMesh("data/long.obj", "", r);
    ASSERT_EQ(m.groups.size(), 2u);
    EXPECT_EQ(m.groups[1].name, std::string(300, 'n'));
    // The name is neither cut nor dropped: the mesh keeps it whole, and the cache is left out
    // instead.
    EXPECT_FALSE(r.cacheWritten);
    EXPECT_FALSE(fs::exists("data/long.mesh"));
    EXPECT_NE(said_.find("Mesh cache: data/long.mesh not written: group name"), std::string::npos) << said_;
}

TEST_F(MeshLoad, MissingMtlGivesNoMaterials) {
    dir_.write("data/quad.obj", kQuad);
    MeshLoadReport r;
    // A material file that cannot be read does not fail the load; the report's mtlRead is what
    // tells it apart from a file without materials.
    EXPECT_TRUE(loadMesh("data/quad.obj", "data/absent.mtl", r).materials.empty());
    EXPECT_FALSE(r.mtlRead);
}

}  // namespace
}  // namespace kelm

namespace kelm {
namespace {

// A mesh shown already, read again because one of its files changed.
class MeshLoadAgain : public MeshLoad {
protected:
    void SetUp() override {
        // The base fixture goes first, so the listener is in place before the first load.
        MeshLoad::SetUp();
        dir_.write("data/ball.obj", kQuad);
        MeshLoadReport r;
        shown_ = loadMesh("data/ball.obj", "", r);
        // The tests below change or remove data/ball.mesh, so they need it to exist from the
        // start.
        ASSERT_TRUE(r.cacheWritten);
    }
    // changed names the file that was touched and so decides which source is read first. shown_ is
    // passed by reference and replaced only on success; problem_ is emptied so that text from an
    // earlier call cannot be taken for this one's.
    bool again(const char* changed, MeshLoadReport& r) {
        problem_.clear();
        return loadMeshAgain("data/ball.obj", "", changed, shown_, r, problem_);
    }
    Mesh shown_;
    std::string problem_;
};

TEST_F(MeshLoadAgain, AChangedObjIsParsedAndItsCacheWrittenAnewSoTheNextStartAgrees) {
    dir_.write("data/ball.obj", kTri);
    MeshLoadReport r;
    ASSERT_TRUE(again("data/ball.obj", r)) << problem_;
    EXPECT_TRUE(r.objRead);
    EXPECT_FALSE(r.fromCache) << "the cache beside it is stale";
    EXPECT_TRUE(r.cacheWritten);
    EXPECT_EQ(shown_.positions.size(), 3u);
    // A start now reads the cache: the same triangle.
    MeshLoadReport start;
    // A plain load prefers the cache, so equal positions prove that the cache was rewritten and
    // not just skipped.
    EXPECT_EQ(loadMesh("data/ball.obj", "", start).positions, shown_.positions);
    EXPECT_TRUE(start.fromCache);
}

TEST_F(MeshLoadAgain, AChangedCacheIsReadAsItLies) {
    const std::string triCache = cacheOf(kTri);
    // The OBJ still holds the quad, so three positions can only come from this cache.
    dir_.write("data/ball.mesh", triCache);
    MeshLoadReport r;
    ASSERT_TRUE(again("data/ball.mesh", r)) << problem_;
    EXPECT_TRUE(r.fromCache);
    EXPECT_FALSE(r.objRead);
    EXPECT_EQ(shown_.positions.size(), 3u);
    // Gone from the disk and not in the archive: the OBJ, as a start takes it.
    fs::remove("data/ball.mesh");
    ASSERT_TRUE(again("data/ball.mesh", r)) << problem_;
    EXPECT_TRUE(r.objRead);
    // Four positions: the quad of the OBJ, which was not changed in this test.
    EXPECT_EQ(shown_.positions.size(), 4u);
}

TEST_F(MeshLoadAgain, AFileThatDoesNotReadLeavesTheMeshShown) {
    const std::vector<MeshVector> before = shown_.positions;
    struct Case {
        const char* what;
        const char* changed;
        std::function<void(test::ScopedWorkDir&)> damage;
        const char* problem;
    } cases[] = {
        {"a damaged cache", "data/ball.mesh", [](test::ScopedWorkDir& d) { d.write("data/ball.mesh", "xy"); },
         "data/ball.mesh: "},
        {"an OBJ without faces", "data/ball.obj", [](test::ScopedWorkDir& d) { d.write("data/ball.obj", "v 0 0 0\n"); },
         "data/ball.obj: holds no faces"},
        {"an OBJ gone", "data/ball.obj", [](test::ScopedWorkDir&) { fs::remove("data/ball.obj"); },
         "data/ball.obj: cannot be read"},
    };
    // The damage adds up, as the cases share one folder: the broken cache of the first is still
    // there in the other two. Those name the OBJ as changed, and their problem text must be about
    // the OBJ, not the cache.
    for (const Case& c : cases) {
        c.damage(dir_);
        MeshLoadReport r;
        EXPECT_FALSE(again(c.changed, r)) << c.what;
        // rfind from position 0 tests for a prefix, so the text after it may vary.
        EXPECT_EQ(problem_.rfind(c.problem, 0), 0u) << c.what << ": " << problem_;
        EXPECT_EQ(shown_.positions, before) << c.what;
    }
}

}  // namespace
}  // namespace kelm
