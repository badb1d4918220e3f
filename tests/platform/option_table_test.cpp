/*
 * Renders one small manual as help text, as a man page and as a Markdown table, and compares the
 * output with literal text. Most tests start from smallManual, so a change there shifts the
 * expected strings in several of them. The last test covers finding an option's row by its name or
 * alias.
 */
#include "platform/option_table.h"

#include <gtest/gtest.h>

namespace kelm {
namespace {

ProgramManual smallManual() {
    ProgramManual m;
    m.name = "tool";
    m.summary = "does `one` thing";
    m.synopsis = {"tool [options] FILE", "tool --help"};
    m.description = "Reads FILE.\n\nThen:\n\n    tool -x a.txt";
    // One row fits the left column, one is too wide for it, and one has no value but an alias.
    m.options = {
        {"--fps", "N", "frames per second"},
        {"--a-rather-long-option", "VALUE", "its text starts on the next line"},
        {"--help", nullptr, "show `this` text", "-h"},
    };
    // The flag on the first section brings it into the help text; SEE ALSO lacks it and shows up
    // only in the man page.
    m.sections = {{"EXIT STATUS", "0 done; 1 failed.", true}, {"SEE ALSO", "kelm(1)"}};
    return m;
}

TEST(OptionTable, HelpListsTheTableInTwoColumns) {
    // Descriptions start at column 24. The long option takes 2 + 22 + 1 + 5 = 30 columns, so its
    // text moves to the next line. Backticks are dropped.
    const std::string expected =
        "usage: tool [options] FILE\n"
        "       tool --help\n"
        "\n"
        "Reads FILE.\n"
        "\n"
        "Then:\n"
        "\n"
        "    tool -x a.txt\n"
        "\n"
        "Options:\n"
        "  --fps N               frames per second\n"
        "  --a-rather-long-option VALUE\n"
        "                        its text starts on the next line\n"
        "  --help, -h            show this text\n"
        "\n"
        "Exit status:\n"
        "0 done; 1 failed.\n";
    EXPECT_EQ(helpText(smallManual()), expected);
}

TEST(OptionTable, HelpWrapsLongTextAtEightyColumns) {
    ProgramManual m = smallManual();
    // 10 words of 9 letters: 24 + 5 x 10 - 1 = 73 columns fit, the sixth word does not.
    m.options = {{"--x", nullptr, "aaaaaaaaa aaaaaaaaa aaaaaaaaa aaaaaaaaa aaaaaaaaa bbbbbbbbb cccc"}};
    const std::string help = helpText(m);
    const std::string lines = "  --x                   aaaaaaaaa aaaaaaaaa aaaaaaaaa aaaaaaaaa aaaaaaaaa\n"
                              "                        bbbbbbbbb cccc\n";
    EXPECT_NE(help.find(lines), std::string::npos) << help;
    // Measures each line without its newline.
    for (std::size_t start = 0, end; (end = help.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 80u) << help.substr(start, end - start);
}

TEST(OptionTable, ManPageEscapesRoff) {
    const std::string page = manPage(smallManual(), "1.2.3");
    // Fragments are searched for one by one, so a failure names the part that differs.
    struct Case {
        const char* expected;
    } cases[] = {
        {".TH TOOL 1 \"\" \"tool 1.2.3\" \"User Commands\"\n.nh\n"},
        {".SH NAME\ntool \\- does \\fBone\\fR thing\n"},
        {".SH SYNOPSIS\ntool [options] FILE\n.br\ntool \\-\\-help\n"},
        {".SH DESCRIPTION\nReads FILE.\n.PP\nThen:\n.PP\n.RS 4\n.nf\ntool \\-x a.txt\n.fi\n.RE\n"},
        {".SH OPTIONS\n.TP\n\\fB\\-\\-fps\\fR \\fIN\\fR\nframes per second\n"},
        {".TP\n\\fB\\-\\-help\\fR, \\fB\\-h\\fR\nshow \\fBthis\\fR text\n"},
        {".SH EXIT STATUS\n0 done; 1 failed.\n"},
        {".SH SEE ALSO\nkelm(1)\n"},
    };
    for (const Case& c : cases) EXPECT_NE(page.find(c.expected), std::string::npos) << c.expected << "\nin\n" << page;
}

// roff takes a line starting with a dot or an apostrophe as a request. The zero-width \& in front
// prevents that, and \e prints a backslash.
TEST(OptionTable, ManPageTextNeverStartsARequestOrAnEscape) {
    ProgramManual m = smallManual();
    m.description = "a\\b\n.not a request\n'nor this";
    const std::string page = manPage(m, "1");
    EXPECT_NE(page.find("a\\eb\n\\&.not a request\n\\&'nor this\n"), std::string::npos) << page;
}

// A bare pipe would end the table cell.
TEST(OptionTable, MarkdownRowsKeepBackticksAndEscapePipes) {
    const std::string table = markdownOptionTable({{"--fps", "N", "a | b, `c`"}, {"--help", nullptr, "this", "-h"}});
    EXPECT_EQ(table,
              "| option | meaning |\n"
              "|---|---|\n"
              "| `--fps N` | a \\| b, `c` |\n"
              "| `--help`, `-h` | this |\n");
}

TEST(OptionTable, FindsByNameOrAlias) {
    // findOption accepts any row type that has a doc member, and returns a pointer into the
    // caller's own rows.
    struct Row {
        OptionDoc doc;
    };
    const std::vector<Row> rows = {{{"--fps", "N", ""}}, {{"--help", nullptr, "", "-h"}}};
    EXPECT_EQ(findOption(rows, "--fps"), &rows[0]);
    EXPECT_EQ(findOption(rows, "-h"), &rows[1]);
    EXPECT_EQ(findOption(rows, "--help"), &rows[1]);
    // A prefix does not match, nor does the name of an option's value.
    EXPECT_EQ(findOption(rows, "--fp"), nullptr);
    EXPECT_EQ(findOption(rows, "N"), nullptr);
}

}  // namespace
}  // namespace kelm
