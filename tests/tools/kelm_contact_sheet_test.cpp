// Runs kelm-assets contact-sheet on small frames of one colour each and finds
// every tile on the sheet, in its entry's place, with its lettering under it.
#include <IL/il.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/png_writer.h"
#include "tests/support/work_dir.h"

namespace kelm {
namespace {

constexpr int kTileW = 64, kTileH = 36;

// Stays 0 x 0 with no pixels when the image could not be loaded, so a width above 0 is the sign of
// success.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;  // rows top first
    // Does no range check: x must be below width and y below height.
    const std::uint8_t* at(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
};

Picture load(const std::string& path) {
    Picture p;
    ilInit();
    ILuint id = 0;
    ilGenImages(1, &id);
    ilBindImage(id);
    if (ilLoadImage(path.c_str())) {
        p.width = ilGetInteger(IL_IMAGE_WIDTH);
        p.height = ilGetInteger(IL_IMAGE_HEIGHT);
        p.rgb.resize(static_cast<std::size_t>(p.width) * p.height * 3);
        // Asks DevIL for 8-bit RGB whatever the file holds, so the copy fills exactly the three
        // bytes per pixel reserved above.
        ilCopyPixels(0, 0, 0, p.width, p.height, 1, IL_RGB, IL_UNSIGNED_BYTE, p.rgb.data());
        // Images stored bottom row first are turned over here, because findTile and the row checks
        // take y as growing downwards.
        if (ilGetInteger(IL_IMAGE_ORIGIN) == IL_ORIGIN_LOWER_LEFT) {
            const std::size_t row = static_cast<std::size_t>(p.width) * 3;
            // Stops at half the height, since going on would swap the rows back. With 5 rows, 0
            // and 1 change places with 4 and 3, and row 2 stays.
            for (int y = 0; y < p.height / 2; ++y)
                std::swap_ranges(p.rgb.begin() + row * y, p.rgb.begin() + row * (y + 1),
                                 p.rgb.begin() + row * (p.height - 1 - y));
        }
    }
    ilDeleteImages(1, &id);
    return p;
}

// Returns void because ASSERT_TRUE needs that. A failed write ends only this function, and SetUp
// carries on.
void writeFrame(const std::string& path, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::vector<std::uint8_t> rgb(kTileW * kTileH * 3);
    for (std::size_t i = 0; i < rgb.size(); i += 3) rgb[i] = r, rgb[i + 1] = g, rgb[i + 2] = b;
    ASSERT_TRUE(writePng(path, kTileW, kTileH, 3, rgb.data()));
}

// A negative x means the tile was not found.
struct Place {
    int x = -1, y = -1;
};

// The top-left pixel of a whole kTileW x kTileH block of that colour.
Place findTile(const Picture& sheet, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    // Matches exactly, so a tile that was scaled or blended on the sheet would not be found.
    auto is = [&](int x, int y) {
        const std::uint8_t* p = sheet.at(x, y);
        return p[0] == r && p[1] == g && p[2] == b;
    };
    // Tests only the four corners of each block, which is enough for frames of one flat colour. An
    // empty picture never enters the loop, as 0 + 36 is more than 0.
    for (int y = 0; y + kTileH <= sheet.height; ++y)
        for (int x = 0; x + kTileW <= sheet.width; ++x)
            if (is(x, y) && is(x + kTileW - 1, y) && is(x, y + kTileH - 1) && is(x + kTileW - 1, y + kTileH - 1))
                return {x, y};
    return {};
}

// Light pixels (lettering) in the band just under a tile.
int lightPixelsUnder(const Picture& sheet, Place tile) {
    // Needs a tile that was found. The darkest channel must pass 150, so white or light grey
    // counts while a tile colour such as 200, 30, 30 does not, its minimum being 30.
    int count = 0;
    for (int y = tile.y + kTileH; y < std::min(sheet.height, tile.y + kTileH + 24); ++y)
        for (int x = tile.x; x < tile.x + kTileW; ++x)
            if (*std::min_element(sheet.at(x, y), sheet.at(x, y) + 3) > 150) ++count;
    return count;
}

class ContactSheet : public testing::Test {
protected:
    void SetUp() override {
        // The heading and the blank line check that the reader skips both. The entry numbers match
        // the numbers in the frame names below.
        dir.write("times.txt",
                  "# entry name start end seconds\n"
                  "1 first 0 1000 0\n"
                  "2 second 1000 2000 1\n"
                  "\n"
                  "3 third 2000 3000 2\n");
        std::filesystem::create_directories(dir.path() / "frames");
        writeFrame("frames/entry_01.png", 200, 30, 30);
        writeFrame("frames/entry_02.png", 30, 200, 30);
        writeFrame("frames/entry_03.png", 30, 30, 200);
    }
    int run(const std::string& times = "times.txt") {
        const std::string command = "'" + test::binaryPath("bin/kelm-assets") + "' contact-sheet sheet.png --times " +
                                    times + " --frames frames --columns 2 > out.txt 2> err.txt";
        const int raw = std::system(command.c_str());
        // A run ended by a signal gives -1, which matches no status the tests expect.
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    test::ScopedWorkDir dir;
};

TEST_F(ContactSheet, LaysTheEntriesOutInRowsWithTheirLettering) {
    ASSERT_EQ(run(), 0) << dir.read("err.txt");
    const Picture sheet = load("sheet.png");
    ASSERT_GT(sheet.width, 0);
    const Place first = findTile(sheet, 200, 30, 30);
    const Place second = findTile(sheet, 30, 200, 30);
    const Place third = findTile(sheet, 30, 30, 200);
    // Stops here if a tile is missing, since lightPixelsUnder would otherwise index from -1.
    ASSERT_GE(first.x, 0);
    ASSERT_GE(second.x, 0);
    ASSERT_GE(third.x, 0);
    // Two columns: the second beside the first, the third under the first.
    EXPECT_EQ(second.y, first.y);
    EXPECT_GT(second.x, first.x + kTileW - 1);
    EXPECT_EQ(third.x, first.x);
    // Leaves at least one row free between the tiles, where the first one's lettering goes.
    EXPECT_GT(third.y, first.y + kTileH);
    for (const Place& p : {first, second, third}) EXPECT_GT(lightPixelsUnder(sheet, p), 20) << p.x << "," << p.y;
}

TEST_F(ContactSheet, AMissingFrameIsShownAndReported) {
    std::filesystem::remove(dir.path() / "frames/entry_02.png");
    EXPECT_EQ(run(), 1);
    const std::string err = dir.read("err.txt");
    EXPECT_NE(err.find("entry 2 second: no frame"), std::string::npos) << err;
    // The sheet is still written, with the frames that are there.
    const Picture sheet = load("sheet.png");
    EXPECT_GE(findTile(sheet, 200, 30, 30).x, 0);
    EXPECT_GE(findTile(sheet, 30, 30, 200).x, 0);
    EXPECT_LT(findTile(sheet, 30, 200, 30).x, 0);
}

TEST_F(ContactSheet, RejectsADamagedList) {
    dir.write("bad.txt", "1 first 0 1000 0\n2 second 1000\n");
    EXPECT_EQ(run("bad.txt"), 1);
    EXPECT_NE(dir.read("err.txt").find("bad.txt line 2"), std::string::npos) << dir.read("err.txt");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "sheet.png"));
}

}  // namespace
}  // namespace kelm
