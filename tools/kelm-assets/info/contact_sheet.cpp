/*
 * Builds one PNG that shows a captured frame for each entry of a list. contactSheetMain parses the
 * arguments, reads the list and checks the fonts before it loads images; the first frame that
 * loads then fixes the tile size, layoutFor derives the grid and paintEntry fills it cell by cell.
 * Entries, frames and present flags are parallel vectors joined by index. Wrong arguments return
 * 2. Other failures return 1, and so does a sheet that was written with frames missing.
 */
#include "tools/kelm-assets/info/contact_sheet.h"

#include <IL/il.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/kelm-assets/data_pack/canvas.h"
#include "tools/kelm-assets/data_pack/lettering.h"

namespace kelm::assets {

namespace {

// One line of the list. number is just printed; the frame that belongs to an entry follows from
// its position in the list.
struct Entry {
    int number = 0;
    std::string name;
    unsigned startMs = 0, endMs = 0, seconds = 0;
};

// Packed RGB, width * height * 3 bytes without row padding. The content counts only when loadFrame
// returned true, as a failed load may leave a size behind.
struct Frame {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;  // rows top first
};

int usage() {
    std::fputs("usage: kelm-assets contact-sheet OUT.png --times LIST --frames DIR [--columns N]\n", stderr);
    return 2;
}

bool readEntries(const std::string& path, std::vector<Entry>& entries, std::string& error) {
    std::ifstream file(path);
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    std::string line;
    // Skipped lines are counted too, so the number in the message is the line's number in the
    // file.
    for (int number = 1; std::getline(file, line); ++number) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream in(line);
        Entry e;
        std::string rest;
        // Takes exactly five words, such as "3 dawn 12000 18500 15". A name with a space in it
        // fails, because its second word is read as START_MS, and a sixth word fails through rest.
        if (!(in >> e.number >> e.name >> e.startMs >> e.endMs >> e.seconds) || (in >> rest)) {
            error = path + " line " + std::to_string(number) + ": not \"ENTRY NAME START_MS END_MS SECONDS\"";
            return false;
        }
        entries.push_back(e);
    }
    if (entries.empty()) error = path + " lists no entry";
    return !entries.empty();
}

// Needs ilInit to have run. It works on DevIL's currently bound image, and the steps are chained
// through ok so that the image is deleted at the end on success and failure alike.
bool loadFrame(const std::string& path, Frame& frame) {
    ILuint id = 0;
    ilGenImages(1, &id);
    ilBindImage(id);
    bool ok = ilLoadImage(path.c_str()) == IL_TRUE;
    if (ok) {
        frame.width = ilGetInteger(IL_IMAGE_WIDTH);
        frame.height = ilGetInteger(IL_IMAGE_HEIGHT);
        ok = frame.width > 0 && frame.height > 0;
    }
    if (ok) {
        frame.rgb.assign(std::size_t(frame.width) * frame.height * 3, 0);
        // DevIL converts to 8-bit RGB while copying, whatever format the file had, and returns 0
        // when it fails.
        ok = ilCopyPixels(0, 0, 0, frame.width, frame.height, 1, IL_RGB, IL_UNSIGNED_BYTE, frame.rgb.data()) != 0;
        // DevIL keeps a file's own row order; the sheet wants the top first.
        if (ok && ilGetInteger(IL_IMAGE_ORIGIN) == IL_ORIGIN_LOWER_LEFT) {
            const std::size_t row = std::size_t(frame.width) * 3;
            // Swaps rows from both ends towards the middle: with 5 rows, 0 with 4 and 1 with 3,
            // while row 2 stays. Going past half would swap them back.
            for (int y = 0; y < frame.height / 2; ++y)
                std::swap_ranges(frame.rgb.begin() + row * y, frame.rgb.begin() + row * (y + 1),
                                 frame.rgb.begin() + row * (frame.height - 1 - y));
        }
    }
    ilDeleteImages(1, &id);
    return ok;
}

std::string seconds3(unsigned ms) {
    char text[32];
    // Whole-number arithmetic with padded milliseconds: 12050 gives "12.050", not "12.50".
    std::snprintf(text, sizeof text, "%u.%03u", ms / 1000, ms % 1000);
    return text;
}

struct Request {
    std::string out, timesPath, framesDir;
    int columns = 8;
};

bool parseArguments(int argc, char** argv, Request& request) {
    if (argc < 3) return false;
    // argv[1] is the subcommand's name, so the output path is argv[2] and options start at 3.
    request.out = argv[2];
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        // Each option takes a value, so a last argument without one after it is wrong whatever it
        // says.
        if (i + 1 >= argc) return false;
        if (a == "--times") {
            request.timesPath = argv[++i];
        } else if (a == "--frames") {
            request.framesDir = argv[++i];
        } else if (a == "--columns") {
            char* end = nullptr;
            const long n = std::strtol(argv[++i], &end, 10);
            // *end is not zero when something follows the digits, so "8x" is refused. The lower
            // bound matters to the layout, which divides by the number of columns.
            if (*end || n < 1 || n > 64) return false;
            request.columns = int(n);
        } else {
            return false;
        }
    }
    return !request.timesPath.empty() && !request.framesDir.empty();
}

// DIR/entry_NN.png of every entry; present[i] tells which loaded.
void loadFrames(const std::string& folder, std::size_t count, std::vector<Frame>& frames, std::vector<bool>& present) {
    frames.assign(count, Frame{});
    present.assign(count, false);
    for (std::size_t i = 0; i < count; ++i) {
        char name[32];
        // Files are numbered by position in the list, from 01; %02zu is a minimum width, so the
        // hundredth is entry_100.png. A 64-bit number has at most 20 digits, which just fits the
        // buffer.
        std::snprintf(name, sizeof name, "/entry_%02zu.png", i + 1);
        // A failed load does not stop the run; paintEntry reports it and draws a placeholder.
        present[i] = loadFrame(folder + name, frames[i]);
    }
}

// Tiles with two lines of text under each, a gap between them.
struct SheetLayout {
    // A cell holds a tile, its text and the gap after it, so width() and height() add one more gap
    // for the left and top edges. With 8 columns, entry index 9 lands in column 1 of row 1, both
    // counted from 0.
    int tileW = 0, tileH = 0, columns = 1, textSize = 0, gap = 0, rows = 0, cellW = 0, cellH = 0;
    int width() const { return columns * cellW + gap; }
    int height() const { return rows * cellH + gap; }
    int x(std::size_t i) const { return gap + int(i % std::size_t(columns)) * cellW; }
    int y(std::size_t i) const { return gap + int(i / std::size_t(columns)) * cellH; }
};

SheetLayout layoutFor(int tileW, int tileH, std::size_t entries, int columns) {
    SheetLayout l;
    l.tileW = tileW;
    l.tileH = tileH;
    l.columns = columns;
    // A 320 x 180 tile gives text size 15, gap 8 and cells of 328 x 233. The minimums keep text
    // and gaps visible for small tiles.
    l.textSize = std::max(10, tileH / 12);
    l.gap = std::max(6, tileW / 40);
    // Rounds up so that a part-filled last row gets its space: 10 entries in 8 columns make (10 +
    // 7) / 8 = 2 rows.
    l.rows = int((entries + std::size_t(columns) - 1) / std::size_t(columns));
    l.cellW = tileW + l.gap;
    l.cellH = tileH + l.textSize * 3 + l.gap;
    return l;
}

// One entry's tile: its frame, or a red one saying so; its number and name,
// capture time and range under it. False when the frame was not there.
bool paintEntry(Canvas& sheet, const SheetLayout& layout, std::size_t i, const Entry& e, const Frame& frame,
                bool present, const Lettering& bold, const Lettering& book) {
    const int x0 = layout.x(i), y0 = layout.y(i), tileW = layout.tileW, tileH = layout.tileH;
    const int textSize = layout.textSize;
    // The copy below indexes the frame with the tile's size, so a frame of another size must not
    // reach it.
    const bool fits = present && frame.width == tileW && frame.height == tileH;
    if (fits) {
        for (int y = 0; y < tileH; ++y)
            for (int x = 0; x < tileW; ++x) {
                const std::uint8_t* p = &frame.rgb[(std::size_t(y) * tileW + x) * 3];
                sheet.blend(x0 + x, y0 + y, rgb(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f));
            }
    } else {
        std::fprintf(stderr, "kelm-assets: entry %d %s: %s\n", e.number, e.name.c_str(),
                     present ? "frame of another size" : "no frame");
        for (int y = 0; y < tileH; ++y)
            for (int x = 0; x < tileW; ++x) sheet.blend(x0 + x, y0 + y, rgb(0.35f, 0.05f, 0.05f));
        const Mask m = bold.render("no frame", textSize * 2);
        sheet.paintMask(m, x0 + (tileW - m.width) / 2, y0 + (tileH - m.height) / 2, rgb(1, 1, 1));
    }
    // Both lines start with a digit, so their tops line up from tile to tile.
    const Mask title = bold.render(std::to_string(e.number) + "  " + e.name, textSize);
    sheet.paintMask(title, x0, y0 + tileH + textSize / 4, rgb(0.95f, 0.95f, 0.95f));
    const Mask when = book.render(std::to_string(e.seconds) + " s      in " + seconds3(e.startMs) + " - " +
                                      seconds3(e.endMs) + " s",
                                  textSize * 9 / 10);
    sheet.paintMask(when, x0, y0 + tileH + textSize * 3 / 2, rgb(0.62f, 0.66f, 0.72f));
    return fits;
}

}  // namespace

int contactSheetMain(int argc, char** argv) {
    Request request;
    if (!parseArguments(argc, argv, request)) return usage();
    std::vector<Entry> entries;
    std::string error;
    if (!readEntries(request.timesPath, entries, error)) {
        std::fprintf(stderr, "kelm-assets: error: %s\n", error.c_str());
        return 1;
    }
    Lettering bold("DejaVu Sans:bold"), book("DejaVu Sans");
    for (const Lettering* l : {&bold, &book})
        if (!l->ok()) {
            std::fprintf(stderr, "kelm-assets: error: fonts: %s\n", l->error().c_str());
            return 1;
        }

    ilInit();
    std::vector<Frame> frames;
    std::vector<bool> present;
    loadFrames(request.framesDir, entries.size(), frames, present);
    // The first frame there sets the tiles' size.
    std::size_t first = 0;
    while (first < entries.size() && !present[first]) ++first;
    // Without a single frame there is no size to build the layout from.
    if (first == entries.size()) {
        std::fprintf(stderr, "kelm-assets: error: no frame in %s\n", request.framesDir.c_str());
        return 1;
    }

    const SheetLayout layout = layoutFor(frames[first].width, frames[first].height, entries.size(), request.columns);
    Canvas sheet(layout.width(), layout.height());
    sheet.fill(rgb(0.07f, 0.07f, 0.08f));
    int missing = 0;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (!paintEntry(sheet, layout, i, entries[i], frames[i], present[i], bold, book)) ++missing;
    if (!sheet.writePng(request.out, 3)) {
        std::fprintf(stderr, "kelm-assets: error: cannot write %s\n", request.out.c_str());
        return 1;
    }
    std::printf("%s: %zu entries, %d x %d\n", request.out.c_str(), entries.size(), sheet.width(), sheet.height());
    // The sheet is already written here and can be looked at; the exit code still tells a calling
    // script that it is incomplete.
    if (missing > 0) {
        std::fprintf(stderr, "kelm-assets: %d of %zu entries have no frame on the sheet\n", missing, entries.size());
        return 1;
    }
    return 0;
}

}  // namespace kelm::assets
