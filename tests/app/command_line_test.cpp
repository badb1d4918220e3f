/*
 * Feeds argument lists to the command line parser and checks the options it fills in, the ones it
 * implies, and the combinations it refuses. The tests go through one helper that returns the
 * success flag, the options and the error together, each time from fresh options, so nothing
 * carries over between parses. The last two tests work from the option table instead, and hold the
 * help text and the README to it.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "tests/support/work_dir.h"

namespace kelm {
namespace {

// Fields are read after the success flag is asserted wherever an optional is dereferenced, since a
// failed parse may leave it unset.
struct Parsed {
    bool ok;
    CommandLine options;
    std::string error;
};

// Puts the program's name in front, as the parser expects at index 0, so the tests list just the
// real arguments. The list is taken by value because of that insertion; its end is given by the
// count alone, with no null pointer after it.
Parsed parse(std::vector<const char*> args) {
    args.insert(args.begin(), "kelm");
    Parsed p;
    p.ok = parseCommandLine(static_cast<int>(args.size()), args.data(), p.options, p.error);
    return p;
}

// The switch counts only right after the program's name: "foo" before it turns it into a stray
// word. Stray words and a single-dash near miss such as "-editorx" are ignored without an error,
// while the double-dash "--editor" is refused in the list of malformed options below.
TEST(CommandLine, EditorSwitchOnlyAsFirstArgumentInAnyCase) {
    struct Case {
        std::vector<const char*> args;
        bool editor;
    } cases[] = {
        {{"-editor"}, true},   {{"-EDITOR"}, true},          {{"-EdItOr"}, true},
        {{}, false},           {{"foo", "-editor"}, false},  {{"-editorx"}, false},
        {{"-editor", "--windowed"}, true},
    };
    for (const Case& c : cases) {
        Parsed p = parse(c.args);
        ASSERT_TRUE(p.ok) << p.error;
        // The empty row has no first argument to print, hence the guard.
        EXPECT_EQ(p.options.editorMode, c.editor) << (c.args.empty() ? "" : c.args[0]);
    }
}

TEST(CommandLine, NoOptionsMeansTheUsualRun) {
    Parsed p = parse({"stray", "words"});
    ASSERT_TRUE(p.ok);
    EXPECT_FALSE(p.options.noDialog);
    // Width and full screen are optionals, so that "not given" stays distinct from a given value;
    // --windowed sets full screen to a present false.
    EXPECT_FALSE(p.options.width.has_value());
    EXPECT_FALSE(p.options.fullScreen.has_value());
    EXPECT_TRUE(p.options.captureDir.empty());
    EXPECT_FALSE(p.options.benchmark);
    EXPECT_FALSE(p.options.verbose);
    EXPECT_FALSE(p.options.noWatch);
}

// The seconds accept both "30.5" and a bare "40", and the start lies before the end, as the parser
// demands.
TEST(CommandLine, LongOptions) {
    Parsed p = parse({"--width", "800", "--height", "600", "--windowed", "--no-dialog", "--start", "30.5", "--end",
                      "40"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(*p.options.width, 800);
    EXPECT_EQ(*p.options.height, 600);
    EXPECT_FALSE(*p.options.fullScreen);
    EXPECT_TRUE(p.options.noDialog);
    EXPECT_DOUBLE_EQ(*p.options.startSeconds, 30.5);
    EXPECT_DOUBLE_EQ(*p.options.endSeconds, 40.0);
    EXPECT_FALSE(p.options.verbose);
    Parsed v = parse({"-editor", "--verbose", "--no-watch"});
    ASSERT_TRUE(v.ok) << v.error;
    EXPECT_TRUE(v.options.verbose);
    EXPECT_TRUE(v.options.editorMode);
    EXPECT_TRUE(v.options.noWatch);
}

TEST(CommandLine, CaptureAndBenchmarkSkipTheDialog) {
    Parsed capture = parse({"--capture", "frames", "--fps", "25"});
    ASSERT_TRUE(capture.ok);
    EXPECT_EQ(capture.options.captureDir, "frames");
    EXPECT_EQ(capture.options.fps, 25);
    // Neither list has --no-dialog: a capture and a benchmark each turn it on by themselves.
    EXPECT_TRUE(capture.options.noDialog);
    Parsed bench = parse({"--benchmark"});
    ASSERT_TRUE(bench.ok);
    EXPECT_TRUE(bench.options.noDialog);
}

// The limits are inclusive: 1000 and -1000 are taken here, 1001 is refused below. "-12" must be
// read as the option's value although it starts with a dash, and "0" must come out as a present 0,
// unlike the empty optional of a run without the option.
TEST(CommandLine, AudioOffsetInWholeMillisecondsEitherWay) {
    struct Case {
        const char* value;
        int ms;
    } cases[] = {{"35", 35}, {"-12", -12}, {"0", 0}, {"1000", 1000}, {"-1000", -1000}};
    for (const Case& c : cases) {
        Parsed p = parse({"--audio-offset", c.value});
        ASSERT_TRUE(p.ok) << c.value << ": " << p.error;
        EXPECT_EQ(p.options.audioOffsetMs, c.ms) << c.value;
    }
    EXPECT_FALSE(parse({}).options.audioOffsetMs.has_value());
}

// Either benchmark output turns the benchmark on without --benchmark. For the samples, 0, 2 and 8
// are accepted and 4 is the default; 1, 3, 16 and -1 are among the malformed values below.
TEST(CommandLine, BenchmarkOutputsAndMultisampling) {
    Parsed p = parse({"--benchmark-json", "out.json", "--samples", "0"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_TRUE(p.options.benchmark) << "a JSON report implies the benchmark";
    EXPECT_TRUE(p.options.noDialog);
    EXPECT_EQ(p.options.benchmarkJson, "out.json");
    EXPECT_EQ(p.options.samples, 0);
    Parsed turns = parse({"--benchmark-turns", "/tmp/turns"});
    ASSERT_TRUE(turns.ok) << turns.error;
    EXPECT_TRUE(turns.options.benchmark);
    EXPECT_EQ(turns.options.benchmarkTurns, "/tmp/turns");
    EXPECT_EQ(parse({}).options.samples, 4) << "the window is 4x multisampled unless told";
    for (const char* n : {"2", "8"}) EXPECT_TRUE(parse({"--samples", n}).ok) << n;
}

// The flag is valid only beside -editor; alone it fails with a message that shows the full command
// to type.
TEST(CommandLine, CleaningLeftoversIsAnEditorCommand) {
    Parsed p = parse({"-editor", "--clean-leftovers"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_TRUE(p.options.cleanLeftovers);
    EXPECT_FALSE(parse({"-editor"}).options.cleanLeftovers);
    Parsed plain = parse({"--clean-leftovers"});
    EXPECT_FALSE(plain.ok);
    EXPECT_EQ(plain.error, "--clean-leftovers goes with -editor (kelm -editor --clean-leftovers)");
}

// The section defaults to ARENA. It may also come before the scene it belongs to, so whether
// --section has its --view-scene can be decided only once the whole line is read; the same holds
// for the options that exclude each other.
TEST(CommandLine, ViewSceneTakesAFileASectionAndSkipsTheDialog) {
    Parsed p = parse({"--view-scene", "art/hall.kelm", "--capture", "frames"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.options.viewScene, "art/hall.kelm");
    EXPECT_EQ(p.options.viewSection, "ARENA");
    EXPECT_TRUE(p.options.noDialog);
    p = parse({"--section", "GREETZ", "--view-scene", "hall.kelm"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.options.viewSection, "GREETZ");
    EXPECT_TRUE(p.options.noDialog);
    const struct Row {
        std::vector<const char*> args;
        const char* error;
    } rows[] = {
        {{"--section", "GREETZ"}, "--section goes with --view-scene"},
        {{"--view-scene", ""}, "--view-scene needs a scene file"},
        {{"--view-scene", "a.kelm", "--section", ""}, "--section needs a section name"},
        {{"-editor", "--view-scene", "a.kelm"}, "--view-scene goes with neither -editor, --benchmark nor --render"},
        {{"--view-scene", "a.kelm", "--benchmark"}, "--view-scene goes with neither -editor, --benchmark nor --render"},
        {{"--view-scene", "a.kelm", "--render", "a.mp4"},
         "--view-scene goes with neither -editor, --benchmark nor --render"},
    };
    for (const Row& row : rows) {
        const Parsed bad = parse(row.args);
        EXPECT_FALSE(bad.ok) << row.error;
        EXPECT_EQ(bad.error, row.error);
    }
}

// Covers missing values, text that is no number, values out of range and options that clash or
// lack a partner. Some limits sit one step away from an accepted value: quality 52 against 51,
// offset 1001 against 1000. A render needs even sides, so 321 and 181 fail where 320 and 180 pass.
// --end 1 with --start 2 shows that the order of the two times is checked whichever comes first.
TEST(CommandLine, MalformedOptionsAreRefusedWithAReason) {
    const std::vector<std::vector<const char*>> bad = {
        {"--width"},          {"--width", "abc"},          {"--width", "12"},     {"--height", "-5"},
        {"--fps", "0"},       {"--start", "-1"},           {"--start", "nan"},    {"--end", "1", "--start", "2"},
        {"--capture", ""},    {"--capture", "x", "--benchmark"}, {"--editor"},
        {"--render", ""},     {"--render", "a.mp4", "--capture", "x"}, {"--render", "a.mp4", "--benchmark"},
        {"--quality", "52"},  {"--quality", "-1"},         {"--render", "a.mp4", "--width", "321"},
        {"--render", "a.mp4", "--height", "181"},
        {"--audio-offset"},   {"--audio-offset", "1001"},  {"--audio-offset", "2.5"}, {"--audio-offset", "ms"},
        {"--samples", "3"},   {"--samples", "16"},         {"--samples", "-1"},   {"--samples", "1"},
        {"--samples"},        {"--benchmark-json", ""},    {"--benchmark-turns"},
        {"--capture", "x", "--benchmark-json", "b.json"},
        {"--pieces", "3", "--join"},  {"--render", "a.mp4", "--pieces", "3"},   {"--render", "a.mp4", "--piece", "2"},
        {"--render", "a.mp4", "--pieces", "2", "--piece", "3"}, {"--render", "a.mp4", "--jobs", "2", "--join"},
        {"--render", "a.mp4", "--pieces", "2", "--piece", "1", "--join"}, {"--render", "a.mp4", "--keep-pieces"},
        {"--render", "a.mp4", "--jobs", "0"}, {"--render", "a.mp4", "--pieces", "1000", "--join"},
    };
    for (const auto& args : bad) {
        Parsed p = parse(args);
        // Every list has at least one argument, so the first can name the failing row.
        EXPECT_FALSE(p.ok) << args[0];
        EXPECT_FALSE(p.error.empty()) << args[0];
    }
}

TEST(CommandLine, RenderTakesAFileAQualityAndSkipsTheDialog) {
    Parsed p = parse({"--render", "out/demo.mp4", "--fps", "60", "--quality", "23", "--width", "320", "--height", "180"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.options.renderPath, "out/demo.mp4");
    EXPECT_EQ(p.options.fps, 60);
    // Quality is an optional: compared with a number it must be both present and equal, and the
    // plain render below must leave it empty.
    EXPECT_EQ(p.options.videoFormat.quality, 23);
    EXPECT_TRUE(p.options.noDialog);
    Parsed plain = parse({"--render", "demo.mkv"});
    ASSERT_TRUE(plain.ok) << plain.error;
    EXPECT_FALSE(plain.options.videoFormat.quality) << "unset: the encoder's default applies";
    // Both ends of the quality's range are taken.
    for (const char* q : {"0", "51"}) {
        Parsed edge = parse({"--render", "demo.mp4", "--quality", q});
        ASSERT_TRUE(edge.ok) << q << ": " << edge.error;
        EXPECT_EQ(edge.options.videoFormat.quality, std::atoi(q));
    }
}

// With --jobs 3 alone the render gets 3 pieces; an explicit --pieces 12 overrides that and leaves
// 12 pieces for the 3 jobs. --keep-pieces is accepted here but refused for a render that has
// neither jobs nor pieces.
TEST(CommandLine, AJobsRenderHasAsManyPiecesAsJobsUnlessTold) {
    Parsed p = parse({"--render", "a.mp4", "--jobs", "3"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.options.pieces, 3);
    Parsed q = parse({"--render", "a.mp4", "--jobs", "3", "--pieces", "12", "--keep-pieces"});
    ASSERT_TRUE(q.ok) << q.error;
    EXPECT_EQ(q.options.pieces, 12);
    EXPECT_TRUE(q.options.keepPieces);
}

TEST(CommandLine, RenderTakesCodecsAndTheirKnobsByName) {
    Parsed p = parse({"--render", "a.mkv", "--video-codec", "ffv1", "--pixel-format", "yuv420p10", "--audio-codec",
                      "opus", "--audio-bitrate", "96", "--preset", "slow"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.options.videoFormat.videoCodec, VideoCodec::Ffv1);
    EXPECT_EQ(p.options.videoFormat.pixelFormat, PixelFormat::Yuv420p10);
    EXPECT_EQ(p.options.videoFormat.audioCodec, AudioCodec::Opus);
    EXPECT_EQ(p.options.videoFormat.audioBitrateKbps, 96);
    EXPECT_EQ(p.options.videoFormat.preset, "slow");
    // Left out: the defaults.
    Parsed plain = parse({"--render", "a.mp4"});
    EXPECT_EQ(plain.options.videoFormat.videoCodec, VideoCodec::H264);
    EXPECT_FALSE(plain.options.videoFormat.pixelFormat);
    EXPECT_EQ(plain.options.videoFormat.audioCodec, AudioCodec::Aac);
    EXPECT_FALSE(plain.options.videoFormat.audioBitrateKbps);
    struct Bad {
        std::vector<const char*> args;
        const char* reason;
    } bad[] = {
        {{"--video-codec", "vp9"}, "--video-codec takes h264|h265|ffv1|prores, not \"vp9\""},
        {{"--pixel-format", "rgb24"}, "--pixel-format takes yuv420p|yuv444p|yuv420p10|yuv422p10|yuv444p10"},
        {{"--audio-codec", "mp3"}, "--audio-codec takes aac|opus|flac|pcm, not \"mp3\""},
        {{"--audio-bitrate", "31"}, "from 32 to 510"},
        {{"--audio-bitrate", "511"}, "from 32 to 510"},
        {{"--preset"}, "--preset needs a value"},
    };
    // These rows have no --render, yet the error must be about the value itself. Only a part of
    // the message is compared, so the two bitrates just outside the range, 31 and 511, can share
    // one expected text.
    for (const Bad& b : bad) {
        Parsed r = parse(b.args);
        EXPECT_FALSE(r.ok) << b.args[0];
        EXPECT_NE(r.error.find(b.reason), std::string::npos) << r.error;
    }
    EXPECT_EQ(plain.options.fps, 30);
}

TEST(CommandLine, HelpAndItsAliasAndUnknownOptions) {
    for (const char* arg : {"--help", "-h"}) {
        // Help is recognised after another option too, and counts as a successful parse that the
        // caller must look for in the options.
        Parsed p = parse({"--windowed", arg});
        ASSERT_TRUE(p.ok) << arg;
        EXPECT_TRUE(p.options.help) << arg;
    }
    Parsed unknown = parse({"--widht", "800"});
    EXPECT_FALSE(unknown.ok);
    EXPECT_EQ(unknown.error, "unknown option --widht");
    Parsed missing = parse({"--fps"});
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.error, "--fps needs a value");
}

TEST(CommandLine, HelpListsEveryOptionOfTheTable) {
    const std::string help = usageText();
    EXPECT_EQ(help.rfind("usage: kelm [-editor] [options]\n", 0), 0u) << help;
    for (const CommandLineOption& option : commandLineOptions()) {
        // The line break and two spaces tie the match to the start of a row, so an option merely
        // mentioned in another's description does not count.
        const std::string lead = "\n  " + optionSynopsis(option.doc);
        const std::size_t at = help.find(lead);
        ASSERT_NE(at, std::string::npos) << option.doc.name;
        // The synopsis must end there: a longer option that begins with the same text would show
        // another character, such as a dash, and fail.
        const char after = help[at + lead.size()];
        EXPECT_TRUE(after == ' ' || after == '\n') << option.doc.name;
    }
}

// The README's table of the program's options is the one the code writes:
// "| option | meaning |" and the rows under it.
TEST(CommandLine, ReadmeTableIsTheTableOfTheCode) {
    std::ifstream readme(test::sourcePath("README.md"));
    ASSERT_TRUE(readme) << "no README.md";
    std::string line, table;
    bool inTable = false;
    while (std::getline(readme, line)) {
        // Collects the header and the unbroken run of lines starting with "|" after it, putting
        // back the line break that getline removes. Without the exact header the table stays
        // empty, and the comparison fails with the expected text printed, ready to paste.
        if (line == "| option | meaning |") inTable = true;
        if (inTable && line.rfind('|', 0) != 0) break;
        if (inTable) table += line + "\n";
    }
    std::vector<OptionDoc> docs;
    for (const CommandLineOption& option : commandLineOptions()) docs.push_back(option.doc);
    const std::string expected = markdownOptionTable(docs);
    EXPECT_EQ(table, expected) << "README.md's table of options should read:\n" << expected;
}

}  // namespace
}  // namespace kelm
