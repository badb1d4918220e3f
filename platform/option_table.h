#pragma once
// A program's command line as one table: each option's name, the name of its
// value and what it does. The program's parser looks options up in it, and
// its --help text, its manual page and the README's table of options are all
// written from it, so that none of them can drift from what the parser takes.
//
// Texts are plain sentences; a word in backticks (`data/demo.ini`) is a name
// to type as it stands: kept in the README, in bold on the manual page, and
// without the backticks in --help.
#include <string>
#include <vector>

namespace kelm {

struct OptionDoc {
    const char* name = "";        // "--width"; for a command its word ("create")
    const char* value = nullptr;  // the value's name ("N"), null for a switch; a command's arguments
    const char* help = "";        // what it does
    const char* alias = nullptr;  // another name for the same option ("-h"), or null
};

struct ManualSection {
    const char* title = "";  // "FILES"
    // Paragraphs apart by blank lines; a line indented by four spaces is shown
    // as it stands (a command to type).
    const char* text = "";
    bool inHelp = false;  // also at the end of --help
};

struct ProgramManual {
    const char* name = "";     // "kelm"
    const char* summary = "";  // the manual page's one line under NAME
    std::vector<std::string> synopsis;  // "kelm [-editor] [options]", one way to call it a line
    const char* description = "";
    std::vector<OptionDoc> commands;  // for a program of subcommands
    std::vector<OptionDoc> options;
    std::vector<ManualSection> sections;  // after the options: FILES, ENVIRONMENT, EXIT STATUS ...
};

// "--width N", "--help, -h"
std::string optionSynopsis(const OptionDoc& option);

// What --help prints: the synopsis, the commands, the options and the
// sections marked for it, wrapped to 80 columns.
std::string helpText(const ProgramManual& manual);

// The manual page in roff (man(7)) for section 1.
std::string manPage(const ProgramManual& manual, const std::string& version);

// The README's table: "| option | meaning |", then one row per option.
std::string markdownOptionTable(const std::vector<OptionDoc>& options);

// The option named `arg` (by name or alias) in rows whose `doc` is an
// OptionDoc; null when none is.
template <class Row>
const Row* findOption(const std::vector<Row>& rows, const std::string& arg) {
    for (const Row& row : rows)
        if (arg == row.doc.name || (row.doc.alias && arg == row.doc.alias)) return &row;
    return nullptr;
}

}  // namespace kelm
