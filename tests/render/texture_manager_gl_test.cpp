// The texture manager over real files in a temporary data folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "archive/archive_reader.h"
#include "archive/archive_writer.h"
#include "archive/protected_access.h"
#include "platform/debug_output.h"
#include "platform/png_writer.h"
#include "platform/run_failures.h"
#include "render/texture_manager.h"
#include "tests/support/case_name.h"
#include "tests/support/data_archive.h"
#include "tests/support/gl_context.h"
#include "tests/support/work_dir.h"

namespace kelm {
namespace {

// Requests images by name from a texture manager and checks the cache, the pixels OpenGL holds,
// the debug lines and the files left on disk. Tests write loose images or an archive into a
// temporary folder, ask a manager for a texture and read it back through OpenGL. The fixture
// gathers debug output in one string, and counting its "Loading Texture" lines tells a real load
// from a cache hit. Helpers build PNG and Targa bytes by hand where the PNG writer does not serve.
// Managers are local to the tests, so they are destroyed while the fixture's OpenGL context still
// exists.
std::size_t countOf(const std::string& haystack, const std::string& needle) {
    std::size_t count = 0;
    // The search resumes one character after a hit, so overlapping hits count as well: "aa" is
    // found twice in "aaa". An empty needle would count size + 1.
    for (std::size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++count;
    return count;
}

// Binds the texture and leaves it bound with a pack alignment of 1, which keeps odd-width rows
// free of padding. The 64 spare bytes give room for a longer answer than expected and are cut off
// before the comparison.
std::vector<std::uint8_t> textureBytes(const Texture& texture, GLenum format, std::size_t size) {
    std::vector<std::uint8_t> out(size + 64, 0xEE);
    glBindTexture(GL_TEXTURE_2D, texture.textureName());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, out.data());
    out.resize(size);
    return out;
}

// Steps of 29 modulo 256 give 256 different bytes before the first repeat. The seed shifts the
// start, so two images with different small seeds differ at every position, which tells the loose
// and the archived version of a file apart.
std::vector<std::uint8_t> pattern(std::size_t size, int seed = 0) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + 11 + i * 29);
    return bytes;
}

// PNG stores its numbers with the highest byte first, so the shift runs from 24 down to 0: 258
// becomes 00 00 01 02.
void putU32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// The length counts the data alone, but the checksum covers the type and the data, which is why
// both are joined in body first. The type must have four characters. Empty data is fine, as for
// IEND: length 0 and the checksum of the type.
void putChunk(std::string& out, const char* type, const std::string& data) {
    putU32(out, static_cast<std::uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    out += body;
    putU32(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// An RGB PNG with 16 bits per sample; every sample is given as its high byte
// repeated (0xABAB), which narrows to 0xAB however the decoder rounds.
std::string png16(int width, int height, const std::vector<std::uint8_t>& highBytes) {
    // Image data before compression: one filter byte per row, then two bytes per sample. A 3 x 2
    // image gives rows of 1 + 18 bytes, 38 in all. highBytes must hold width * height * 3 values.
    std::string raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back('\0');  // no filter
        for (int i = 0; i < width * 3; ++i) {
            const char b = static_cast<char>(highBytes[std::size_t(y) * width * 3 + i]);
            raw += {b, b};
        }
    }
    // compressBound gives the largest size that compress may need; compress then overwrites
    // packedSize with the size used, and the string is cut to it so that no stray bytes enter the
    // IDAT chunk.
    uLongf packedSize = compressBound(raw.size());
    std::string packed(packedSize, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
             raw.size());
    packed.resize(packedSize);
    std::string header;
    putU32(header, static_cast<std::uint32_t>(width));
    putU32(header, static_cast<std::uint32_t>(height));
    // The last three zeros choose the standard compression, the standard filter method and no
    // interlacing. With the two sizes before them the header has the 13 bytes that IHDR requires.
    header += {16, 2, 0, 0, 0};  // depth 16, RGB
    std::string file = "\x89PNG\r\n\x1a\n";
    putChunk(file, "IHDR", header);
    putChunk(file, "IDAT", packed);
    putChunk(file, "IEND", "");
    return file;
}

class TextureManagerTest : public ::testing::Test {
protected:
    test::ScopedWorkDir dir;
    test::GlTestContext gl;
    std::string debug;

    void SetUp() override {
        ASSERT_TRUE(gl.ok());
        // The listener holds a pointer to this fixture, so TearDown must take it away before the
        // fixture is destroyed; otherwise later debug output would write into a dead string.
        setDebugOutputListener([this](const char* text) { debug += text; });
    }
    void TearDown() override { setDebugOutputListener(nullptr); }

    // An ASSERT in a helper leaves the helper alone: the test is marked as failed but carries on
    // after the call.
    void png(const std::string& relative, int width, int height, int channels, const std::vector<std::uint8_t>& px) {
        ASSERT_TRUE(writePng((dir.path() / relative).string(), width, height, channels, px.data()));
    }
    // Encodes to memory, for images that go into an archive rather than on disk. It returns a
    // value, and GoogleTest's ASSERT macros work in void functions only, hence the EXPECT.
    static std::string pngBytes(int width, int height, int channels, const std::vector<std::uint8_t>& px) {
        std::vector<std::uint8_t> out;
        EXPECT_TRUE(encodePng(width, height, channels, px.data(), out));
        return std::string(out.begin(), out.end());
    }
    bool exists(const std::string& relative) const { return std::filesystem::exists(dir.path() / relative); }
};

// The second request differs from the defaults in every setting it names. An unchanged RGB format
// and an empty pixel copy show that the cached texture was neither reloaded nor altered.
TEST_F(TextureManagerTest, SecondRequestIsServedFromTheCacheWhateverItsSettings) {
    png("data/lens0.png", 4, 2, 3, pattern(4 * 2 * 3));
    TextureManager manager;
    Texture* first = manager.getTexture("lens0.png");
    ASSERT_NE(first, nullptr);
    Texture* second = manager.getTexture("lens0.png", {.mipmaps = true,
                                                          .wrapS = Wrap::ClampToEdge,
                                                          .wrapT = Wrap::ClampToEdge,
                                                          .filter = Filter::Nearest,
                                                          .keepPixels = true,
                                                          .bgrOrder = true});
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->format(), static_cast<GLenum>(GL_RGB));
    EXPECT_TRUE(second->pixels().empty());
    EXPECT_EQ(countOf(debug, "Loading Texture: lens0.png\n"), 1u);
    EXPECT_EQ(countOf(debug, "Loading Texture: "), 1u);
}

// The loading call's settings.
struct SettingsCase {
    const char* label;
    // Fields that a case leaves out keep their defaults, so a case names just what it changes.
    TextureDesc desc;
    // What OpenGL and the texture then hold.
    GLint minFilter, magFilter, heldWrapS, heldWrapT;
    GLint level1Width;  // 0 without mipmaps
    GLenum format;
    std::size_t keptBytes;
};

TEST_F(TextureManagerTest, LoadingSettingsReachTheTexture) {
    const SettingsCase cases[] = {
        {"defaults", {}, GL_LINEAR, GL_LINEAR, GL_REPEAT, GL_REPEAT, 0, GL_RGB, 0},
        {"clamped s, nearest, pixels", {.wrapS = Wrap::ClampToEdge, .filter = Filter::Nearest, .keepPixels = true},
         GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE, GL_REPEAT, 0, GL_RGB, 4 * 2 * 3},
        // With mipmaps the filter is not used.
        {"mipmaps, clamped t, BGR",
         {.mipmaps = true, .wrapT = Wrap::ClampToEdge, .filter = Filter::Nearest, .bgrOrder = true},
         GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR, GL_REPEAT, GL_CLAMP_TO_EDGE, 2, GL_BGR, 0},
    };
    png("data/a.png", 4, 2, 3, pattern(4 * 2 * 3));
    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(c.label);
        // A new manager for each case: with a shared one, a.png would come from the cache after
        // the first case and the later settings would have no effect.
        TextureManager textures;
        Texture* t = textures.getTexture("a.png", c.desc);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->format(), c.format);
        EXPECT_EQ(t->pixels().size(), c.keptBytes);
        glBindTexture(GL_TEXTURE_2D, t->textureName());
        GLint value = -1;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
        EXPECT_EQ(value, c.minFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &value);
        EXPECT_EQ(value, c.magFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &value);
        EXPECT_EQ(value, c.heldWrapS);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &value);
        EXPECT_EQ(value, c.heldWrapT);
        // The image is 4 wide, so level 1 is 2 wide when mipmaps were built; 0 means that the
        // level does not exist.
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &value);
        EXPECT_EQ(value, c.level1Width);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Needs a file system that tells letter case apart, or the second image would overwrite the first.
// The two differ in width and channels, so the width of 2 shows that the upper-case file was
// really read.
TEST_F(TextureManagerTest, NameInOtherLetterCaseIsAnotherTexture) {
    png("data/lens0.png", 4, 2, 3, pattern(4 * 2 * 3));
    png("data/LENS0.png", 2, 2, 4, pattern(2 * 2 * 4));
    TextureManager manager;
    Texture* lower = manager.getTexture("lens0.png");
    Texture* upper = manager.getTexture("LENS0.png");
    ASSERT_NE(lower, nullptr);
    ASSERT_NE(upper, nullptr);
    EXPECT_NE(lower, upper);
    EXPECT_EQ(upper->width(), 2u);
    EXPECT_EQ(countOf(debug, "Loading Texture: "), 2u);
    EXPECT_EQ(countOf(debug, "Loading Texture: LENS0.png\n"), 1u);
}

// A failed load is not remembered: the debug count rises to 2 on the second request, and once the
// file is there the third request succeeds without any reset.
TEST_F(TextureManagerTest, MissingFileReturnsNullAndIsTriedAgainLater) {
    TextureManager manager;
    EXPECT_EQ(manager.getTexture("later.png"), nullptr);
    EXPECT_NE(debug.find("Protected Access: data/later.png --- ERROR\n"), std::string::npos);
    EXPECT_EQ(manager.getTexture("later.png"), nullptr);
    EXPECT_EQ(countOf(debug, "Loading Texture: later.png\n"), 2u);

    png("data/later.png", 2, 2, 3, pattern(2 * 2 * 3));
    Texture* texture = manager.getTexture("later.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width(), 2u);
    EXPECT_EQ(countOf(debug, "Loading Texture: later.png\n"), 3u);
}

// One file has a valid PNG signature and then nonsense, the other has no image signature at all.
// Both give null, and both remain, since deletion is for copies taken out of an archive.
TEST_F(TextureManagerTest, UndecodableFileReturnsNullAndStaysOnDisk) {
    dir.write("data/broken.png", "\x89PNG\r\n\x1a\nthis is not an image");
    dir.write("data/text.jpg", "plain words");
    TextureManager manager;
    EXPECT_EQ(manager.getTexture("broken.png"), nullptr);
    EXPECT_EQ(manager.getTexture("text.jpg"), nullptr);
    EXPECT_EQ(manager.getTexture("broken.png"), nullptr);
    EXPECT_EQ(countOf(debug, "Loading Texture: broken.png\n"), 2u);
    EXPECT_TRUE(exists("data/broken.png"));
    EXPECT_TRUE(exists("data/text.jpg"));
}

// Optional excuses absence and nothing else: an absent optional image is silent, while one that is
// present but damaged, or is no regular file, counts as a failure just like a required image that
// is missing.
TEST_F(TextureManagerTest, MissingOrDamagedImagesAreFailuresOfTheRunUnlessOptionalAndAbsent) {
    dir.write("data/broken.png.light", "not an image either");
    // A FIFO without a writer blocks whoever opens it for reading, so null is returned in time
    // only if the kind of file is checked before opening.
    ASSERT_EQ(::mkfifo((dir.path() / "data/pipe.png").c_str(), 0644), 0);
    struct Case {
        const char* name;
        bool optional;
        const char* said;  // the failure line, or empty when there is none
    } cases[] = {
        {"absent.png", false, "data/absent.png: not on disk, and there is no data/data.rar\n"},
        {"absent.png.light", true, ""},
        {"broken.png.light", true, "data/broken.png.light: not an image that can be decoded\n"},
        {"pipe.png", true, "data/pipe.png: a FIFO (named pipe), not a regular file; refused\n"},
    };
    TextureManager manager;
    ::alarm(20);  // the image library opening the FIFO would wait for ever
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The failure record outlives a single request, so it is emptied before each case to make
        // the expected count 0 or 1. It is emptied again after the loop, because these failures
        // were provoked and should not remain in the record.
        clearFileFailures();
        debug.clear();
        Texture* t = c.optional ? manager.getOptionalTexture(c.name, {.mipmaps = true}) : manager.getTexture(c.name);
        EXPECT_EQ(t, nullptr);
        // An empty text stands for no failure, so its first character decides between 0 and 1.
        EXPECT_EQ(fileFailureCount(), c.said[0] ? 1u : 0u);
        // What is said beside the debug lines.
        std::string warnings;
        // Walks the captured text line by line. The substring includes the newline, so what is
        // left can be compared directly with said.
        for (std::size_t at = 0, end; at < debug.size(); at = end + 1) {
            end = debug.find('\n', at);
            const std::string line = debug.substr(at, end - at + 1);
            // rfind with position 0 can match at the start only, so it works as a "starts with"
            // test.
            if (line.rfind("Loading Texture: ", 0) != 0 && line.rfind("Protected Access: ", 0) != 0) warnings += line;
        }
        EXPECT_EQ(warnings, c.said);
    }
    ::alarm(0);
    clearFileFailures();
}

TEST_F(TextureManagerTest, LooseFileIsNotDeletedAfterLoading) {
    png("data/loose.png", 2, 2, 3, pattern(2 * 2 * 3));
    TextureManager manager;
    ASSERT_NE(manager.getTexture("loose.png"), nullptr);
    EXPECT_TRUE(exists("data/loose.png"));
}

// An image found in the archive is first written to disk under its own name, loaded from there and
// then removed. The kept pixels prove that the load worked although the file is gone.
TEST_F(TextureManagerTest, ArchivedImageIsLoadedAndItsExtractedCopyDeleted) {
    const auto pixels = pattern(3 * 2 * 4, 9);
    test::writeDataArchive({{"data/archived.png", pngBytes(3, 2, 4, pixels)}, {"data/garbage.png", "\x01\x02\x03\x04\x05"}});
    TextureManager manager;
    Texture* texture = manager.getTexture("archived.png", {.keepPixels = true});
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->pixels(), pixels);
    EXPECT_FALSE(exists("data/archived.png"));
    EXPECT_NE(debug.find("Protected Access: data/archived.png --- VALID\n"), std::string::npos);

    // A member that does not decode is deleted just the same.
    EXPECT_EQ(manager.getTexture("garbage.png"), nullptr);
    EXPECT_FALSE(exists("data/garbage.png"));
}

TEST_F(TextureManagerTest, ImagesDecodedAheadLoadAsIfDecodedOnRequest) {
    // The same requests with and without the second thread: the same textures,
    // the same debug lines in the same order, the same files left behind.
    std::string tga(18, '\0');  // 2 x 1, 24 bits, origin bottom left
    // Header byte 2 is the image type, 2 for uncompressed colour. Bytes 12 and 14 are the low
    // bytes of width and height, and byte 16 is the bits per pixel. The zeros elsewhere mean no
    // colour map, no image id and a bottom-left origin.
    tga[2] = 2;
    tga[12] = 2;
    tga[14] = 1;
    tga[16] = 24;
    tga += std::string("\x01\x02\x03\x04\x05\x06", 6);
    const std::vector<test::ArchiveMember> members = {
        {"data/a.png", pngBytes(3, 2, 4, pattern(3 * 2 * 4, 1))},
        {"data/stone.png.light", pngBytes(2, 2, 3, pattern(2 * 2 * 3, 2))},
        {"data/frame.tga", tga},
        {"data/garbage.png", "\x01\x02\x03\x04\x05"},
        {"data/both.png", pngBytes(4, 4, 3, pattern(4 * 4 * 3, 3))},
        {"data/gone.png", pngBytes(4, 4, 3, pattern(4 * 4 * 3, 4))},
        {"data/scene.kelm", "\x09\x09\x09"},
    };
    // missing.png is in neither the archive nor the folder, so a plain failure is also compared
    // between the two runs. scene.kelm is in the archive but is not asked for.
    const std::vector<std::string> names = {"a.png", "stone.png.light", "frame.tga", "garbage.png",
                                            "both.png", "gone.png", "missing.png"};
    // What one run produced. A null texture is recorded as empty pixels and width 0, which keeps
    // the lists in step with names.
    struct Result {
        std::string debug;
        std::vector<std::vector<std::uint8_t>> pixels;
        std::vector<std::uint32_t> widths;
        std::size_t prefetched = 0;
    };
    // Sets up the same files, requests the same names and cleans up again, so that the two runs
    // differ in nothing but the work done ahead.
    const auto run = [&](bool ahead) {
        test::writeDataArchive(members);
        png("data/both.png", 2, 2, 4, pattern(2 * 2 * 4, 5));
        png("data/gone.png", 2, 2, 4, pattern(2 * 2 * 4, 6));
        TextureManager manager;
        debug.clear();
        if (ahead) {
            manager.startPrefetch();
            // The files must change after the thread has read them, not during it. Without this
            // wait the outcome would depend on timing.
            manager.prefetch().waitUntilIdle();
            // Changed after the thread read them: the loose file grows, the other is
            // removed, so the archive's copy is what lies there when asked for.
            png("data/both.png", 3, 3, 4, pattern(3 * 3 * 4, 7));
            std::filesystem::remove(dir.path() / "data/gone.png");
        } else {
            // The same changes without a thread, so both runs face identical files by the time of
            // the first request.
            png("data/both.png", 3, 3, 4, pattern(3 * 3 * 4, 7));
            std::filesystem::remove(dir.path() / "data/gone.png");
            debug.clear();
        }
        Result r;
        for (const std::string& name : names) {
            Texture* t = manager.getTexture(name, {.keepPixels = true});
            r.pixels.push_back(t ? t->pixels() : std::vector<std::uint8_t>{});
            r.widths.push_back(t ? t->width() : 0);
        }
        // Counts the requests that were served with an image decoded ahead; read before
        // stopPrefetch.
        r.prefetched = manager.prefetchedTextures();
        manager.stopPrefetch();
        // In the run with the thread, debug was not cleared after the waiting, so a line written
        // while decoding ahead would be in this copy and make the two logs differ.
        r.debug = debug;
        // The loose file and the archive are removed so that the next run builds its folder anew.
        std::filesystem::remove(dir.path() / "data/both.png");
        std::filesystem::remove(dir.path() / kDataArchivePath);
        return r;
    };
    const Result onRequest = run(false);
    const Result ahead = run(true);
    // The other four cannot count: garbage.png does not decode, both.png and gone.png changed
    // after they were read, and missing.png does not exist.
    EXPECT_EQ(ahead.prefetched, 3u) << "a.png, stone.png.light and frame.tga came from the thread";
    EXPECT_EQ(ahead.pixels, onRequest.pixels);
    // In the order of names: garbage.png and missing.png give 0, both.png gives 3 from the newer
    // loose file rather than 2 from the older one, and gone.png gives 4 from the archive.
    EXPECT_EQ(ahead.widths, (std::vector<std::uint32_t>{3, 2, 2, 0, 3, 4, 0}));
    EXPECT_EQ(ahead.debug, onRequest.debug);
    EXPECT_EQ(countOf(ahead.debug, "Loading Texture: "), names.size());
    // both.png is not in this list because it was a loose file, which loading leaves alone; the
    // run removed it itself.
    for (const char* extracted : {"data/a.png", "data/stone.png.light", "data/frame.tga", "data/garbage.png",
                                  "data/gone.png"})
        EXPECT_FALSE(exists(extracted)) << extracted;
}

// The archived image is 4 x 4 RGB and the loose one 2 x 2 RGBA, so width and format both reveal
// which was used.
TEST_F(TextureManagerTest, FileOnDiskWinsOverTheArchiveAndStays) {
    test::writeDataArchive({{"data/both.png", pngBytes(4, 4, 3, pattern(4 * 4 * 3))}});
    png("data/both.png", 2, 2, 4, pattern(2 * 2 * 4));
    TextureManager manager;
    Texture* texture = manager.getTexture("both.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width(), 2u);
    EXPECT_EQ(texture->format(), static_cast<GLenum>(GL_RGBA));
    EXPECT_TRUE(exists("data/both.png"));
}

TEST_F(TextureManagerTest, KeptPixelsOfAnRgbaImageAreWhatOpenGlReceivedTopRowFirst) {
    // Three columns, two rows; every byte differs, so any reordering shows.
    const auto topRowFirst = pattern(3 * 2 * 4, 5);
    png("data/rgba.png", 3, 2, 4, topRowFirst);
    TextureManager manager;
    Texture* texture = manager.getTexture("rgba.png", {.keepPixels = true});
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->format(), static_cast<GLenum>(GL_RGBA));
    EXPECT_EQ(texture->width(), 3u);
    EXPECT_EQ(texture->height(), 2u);
    EXPECT_EQ(texture->pixels(), topRowFirst);
    // The copy and OpenGL's own bytes are each compared with the source, so a row flip in either
    // one would be caught.
    EXPECT_EQ(textureBytes(*texture, GL_RGBA, topRowFirst.size()), topRowFirst);
}

// Grey images are widened so OpenGL gets whole RGB(A) pixels; colour images
// pass as decoded, BGR order only relabels them.
struct ChannelCase {
    // Channels in the file, not in the texture: 1 becomes RGB and 2 becomes RGBA.
    int channels;
    bool bgr;
    GLenum format;
};

void PrintTo(const ChannelCase& c, std::ostream* os) { *os << c.channels << " channels" << (c.bgr ? ", BGR" : ""); }

class TextureChannelsTest : public TextureManagerTest, public ::testing::WithParamInterface<ChannelCase> {};

// Works out the expected bytes independently of the loader. Grey is repeated three times and alpha
// is kept: the two-channel pixel {13, 42} becomes {13, 13, 13, 42}. The input must hold whole
// pixels, since in[i + 1] is read without a check.
std::vector<std::uint8_t> widened(const std::vector<std::uint8_t>& in, int channels) {
    if (channels >= 3) return in;
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < in.size(); i += channels) {
        out.insert(out.end(), {in[i], in[i], in[i]});
        if (channels == 2) out.push_back(in[i + 1]);
    }
    return out;
}

// The texture is read back in the format it was uploaded with, so the BGR cases expect the source
// bytes unchanged. The channel count also serves as seed, giving each image size its own bytes.
TEST_P(TextureChannelsTest, FormatAndBytesFollowTheImage) {
    const ChannelCase c = GetParam();
    const int width = 5, height = 3;  // odd width: unaligned rows
    const auto source = pattern(std::size_t(width) * height * c.channels, c.channels);
    png("data/image.png", width, height, c.channels, source);
    TextureManager manager;
    Texture* texture = manager.getTexture("image.png", {.keepPixels = true, .bgrOrder = c.bgr});
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->format(), c.format);
    const auto expected = widened(source, c.channels);
    EXPECT_EQ(textureBytes(*texture, c.format, expected.size()), expected);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Some channel counts occur twice, so the "Bgr" ending is what keeps the test names unique.
INSTANTIATE_TEST_SUITE_P(Images, TextureChannelsTest,
                         ::testing::Values(ChannelCase{1, false, GL_RGB}, ChannelCase{2, false, GL_RGBA},
                                           ChannelCase{3, false, GL_RGB}, ChannelCase{4, false, GL_RGBA},
                                           ChannelCase{3, true, GL_BGR}, ChannelCase{4, true, GL_BGRA},
                                           ChannelCase{1, true, GL_BGR}),
                         [](const auto& i) {
                             return test::caseName(i.param.channels, "Channels", i.param.bgr ? "Bgr" : "");
                         });

TEST_F(TextureManagerTest, SixteenBitSamplesAreNarrowedToBytes) {
    const auto high = pattern(3 * 2 * 3, 3);
    // Written by hand as the file needs 16-bit samples, while the fixture's png helper takes 8-bit
    // ones.
    dir.write("data/deep.png", png16(3, 2, high));
    TextureManager manager;
    Texture* texture = manager.getTexture("deep.png", {.keepPixels = true});
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->format(), static_cast<GLenum>(GL_RGB));
    EXPECT_EQ(texture->pixels(), high);
    EXPECT_EQ(textureBytes(*texture, GL_RGB, high.size()), high);
}

TEST_F(TextureManagerTest, BottomLeftTargaArrivesBottomRowFirstInBgrOrder) {
    // 2 x 2, 24 bits, uncompressed, origin bottom left: rows stored bottom first, BGR.
    std::string tga(18, '\0');
    tga[2] = 2;
    tga[12] = 2;
    tga[14] = 2;
    tga[16] = 24;
    // Stored as blue, green, red, so {0, 0, 255} is a red pixel.
    const std::uint8_t bottomRowBgr[] = {0, 0, 255, 0, 255, 0};  // red, green
    const std::uint8_t topRowBgr[] = {255, 0, 0, 255, 255, 255};  // blue, white
    tga.append(reinterpret_cast<const char*>(bottomRowBgr), 6);
    tga.append(reinterpret_cast<const char*>(topRowBgr), 6);
    dir.write("data/frame.tga", tga);

    TextureManager manager;
    Texture* texture = manager.getTexture("frame.tga", {.bgrOrder = true});
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->format(), static_cast<GLenum>(GL_BGR));
    // Reading in RGB although the upload was BGR makes OpenGL reorder the channels, so this checks
    // the real colours and not just the same bytes coming back. Red and green come first because
    // the bottom row stays first.
    const std::vector<std::uint8_t> rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    EXPECT_EQ(textureBytes(*texture, GL_RGB, rgb.size()), rgb);
}

TEST_F(TextureManagerTest, TypeComesFromContentWhenTheExtensionIsNotAnImageType) {
    // The last extension is .light, so the decoder has to recognise the PNG by its first bytes.
    png("data/stone.png.light", 2, 2, 4, pattern(2 * 2 * 4));
    TextureManager manager;
    Texture* texture = manager.getTexture("stone.png.light");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->format(), static_cast<GLenum>(GL_RGBA));
}

TEST_F(TextureManagerTest, NamesMayLeaveTheDataFolder) {
    png("editor/button-linear.png", 3, 3, 3, pattern(3 * 3 * 3));
    TextureManager manager;
    // The name is resolved from the data folder, so ".." leads to its sibling, and the doubled
    // slashes act as single ones. The debug line below shows the name exactly as it was requested.
    Texture* texture = manager.getTexture("..//editor//button-linear.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width(), 3u);
    EXPECT_EQ(countOf(debug, "Loading Texture: ..//editor//button-linear.png\n"), 1u);
    EXPECT_TRUE(exists("editor/button-linear.png"));
}

// The format and fill byte of whichever built-in texture is requested first: all zeros with alpha
// for clear, all 255 without alpha for white.
struct BuiltInCase {
    bool clearFirst;
    GLenum format;
    std::uint8_t byte;
};

void PrintTo(const BuiltInCase& c, std::ostream* os) { *os << (c.clearFirst ? "clear first" : "white first"); }

class BuiltInTextureTest : public TextureManagerTest, public ::testing::WithParamInterface<BuiltInCase> {};

// Both built-ins share one cache entry called "white", so the first request decides what the
// second gets. After whiteTexture, clearTexture returns the opaque white image, and the other way
// round.
TEST_P(BuiltInTextureTest, WhicheverIsAskedForFirstServesBoth) {
    const BuiltInCase c = GetParam();
    TextureManager manager;
    Texture* first = c.clearFirst ? manager.clearTexture() : manager.whiteTexture();
    Texture* second = c.clearFirst ? manager.whiteTexture() : manager.clearTexture();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->format(), c.format);
    EXPECT_EQ(first->width(), 32u);
    EXPECT_EQ(first->height(), 32u);
    // 4096 bytes for RGBA and 3072 for RGB; the whole image must consist of the one byte.
    const std::size_t size = 32 * 32 * (c.format == GL_RGBA ? 4 : 3);
    EXPECT_EQ(textureBytes(*first, c.format, size), std::vector<std::uint8_t>(size, c.byte));
    glBindTexture(GL_TEXTURE_2D, first->textureName());
    GLint wrap = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);
    // The shared name is an ordinary cache entry.
    EXPECT_EQ(manager.getTexture("white"), first);
    // Built-ins are made in memory, so neither they nor the lookup by name write a loading line.
    EXPECT_EQ(countOf(debug, "Loading Texture: "), 0u);
}

INSTANTIATE_TEST_SUITE_P(Order, BuiltInTextureTest,
                         ::testing::Values(BuiltInCase{true, GL_RGBA, 0}, BuiltInCase{false, GL_RGB, 255}),
                         [](const auto& i) { return std::string(i.param.clearFirst ? "ClearFirst" : "WhiteFirst"); });

// The OpenGL names are copied before clearAll, as the Texture pointers must not be used after it.
TEST_F(TextureManagerTest, ClearAllDeletesEveryTextureAndForgetsTheNames) {
    png("data/a.png", 2, 2, 3, pattern(2 * 2 * 3));
    TextureManager manager;
    Texture* loaded = manager.getTexture("a.png");
    ASSERT_NE(loaded, nullptr);
    const GLuint loadedName = loaded->textureName();
    const GLuint whiteName = manager.whiteTexture()->textureName();
    manager.clearAll();
    EXPECT_EQ(glIsTexture(loadedName), GL_FALSE);
    EXPECT_EQ(glIsTexture(whiteName), GL_FALSE);
    ASSERT_NE(manager.getTexture("a.png"), nullptr);
    EXPECT_EQ(countOf(debug, "Loading Texture: a.png\n"), 2u);
    // The white texture was requested before clearAll. Getting RGBA now proves that the shared
    // entry was forgotten; a leftover one would still be RGB.
    EXPECT_EQ(manager.clearTexture()->format(), static_cast<GLenum>(GL_RGBA));
}

// The inner block ends the manager's life while the OpenGL context goes on, so the name can still
// be queried. The check for GL_TRUE inside makes the later GL_FALSE meaningful.
TEST_F(TextureManagerTest, DestroyingTheManagerDeletesItsTextures) {
    png("data/a.png", 2, 2, 3, pattern(2 * 2 * 3));
    GLuint name = 0;
    {
        TextureManager manager;
        Texture* texture = manager.getTexture("a.png");
        ASSERT_NE(texture, nullptr);
        name = texture->textureName();
        EXPECT_EQ(glIsTexture(name), GL_TRUE);
    }
    EXPECT_EQ(glIsTexture(name), GL_FALSE);
}

}  // namespace
}  // namespace kelm
