/*
 * Renders a ProgramManual as terminal help, as a roff manual page and, for its options, as a
 * Markdown table. Help and manual page share the same first step: paragraphs() splits a text and
 * literal() tells which pieces keep their layout. After that wrapped() lays prose out for the
 * terminal, while roff() escapes it for the manual page. The functions keep no state and return
 * new strings. A null `value` or `alias` leaves that part out; the other text pointers must not be
 * null.
 */
#include "platform/option_table.h"

#include <cctype>

namespace kelm {

namespace {

constexpr std::size_t kHelpWidth = 80;
constexpr std::size_t kHelpColumn = 24;  // where an option's text starts in --help

std::string withoutBackticks(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != '`') out += c;
    return out;
}

// Runs of spaces and line breaks count as one gap, so the line breaks inside a prose paragraph do
// not survive wrapping.
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::string word;
    for (char c : text) {
        if (c == ' ' || c == '\n') {
            if (!word.empty()) out.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) out.push_back(word);
    return out;
}

// Wraps `text` into lines of at most kHelpWidth columns, each indented by
// `indent`; `lead` (no longer than the indent) takes the first line's indent.
std::string wrapped(const std::string& text, std::size_t indent, const std::string& lead = "") {
    std::string out;
    // The text keeps two spaces from the lead, or starts on a line of its own.
    const bool ownLine = !lead.empty() && lead.size() + 2 > indent;
    // With an indent of 24, a lead of 22 columns is padded by two spaces and shares its line with
    // the text; one of 23 gets its own line. Testing ownLine first also keeps the unsigned
    // subtraction from wrapping when the lead is longer than the indent.
    std::string line = ownLine ? lead : lead + std::string(indent - lead.size(), ' ');
    bool empty = true;
    if (ownLine) {
        out = lead + "\n";
        line = std::string(indent, ' ');
    }
    for (const std::string& word : words(withoutBackticks(text))) {
        // A line may fill all 80 columns. `empty` lets a word that is too long for any line go out
        // whole, without a blank line before it.
        if (!empty && line.size() + 1 + word.size() > kHelpWidth) {
            out += line + "\n";
            line = std::string(indent, ' ');
            empty = true;
        }
        line += (empty ? "" : " ") + word;
        empty = false;
    }
    return out + line + "\n";
}

// The paragraphs of a text: apart by blank lines; a paragraph whose lines are
// indented by four spaces is literal.
std::vector<std::string> paragraphs(const std::string& text) {
    std::vector<std::string> out;
    std::string current;
    std::size_t start = 0;
    // The `<=` admits one last pass at the end of the text, where substr gives an empty line. Each
    // pass moves `start` beyond the line break it found, so the loop ends. "a\nb\n\nc" yields
    // "a\nb" and "c", and several blank lines in a row add no empty paragraph.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        if (line.empty()) {
            if (!current.empty()) out.push_back(current);
            current.clear();
        } else {
            current += (current.empty() ? "" : "\n") + line;
        }
        start = end + 1;
    }
    if (!current.empty()) out.push_back(current);
    return out;
}

// Only the first line's indent is looked at, and it decides for the whole paragraph.
bool literal(const std::string& paragraph) { return paragraph.rfind("    ", 0) == 0; }

// "EXIT STATUS" becomes "Exit status:"; the loop starts at 1 to leave the first letter as it is.
std::string helpTitle(const std::string& title) {
    std::string out = title;
    for (std::size_t i = 1; i < out.size(); ++i) out[i] = static_cast<char>(std::tolower(out[i]));
    return out + ":";
}

std::string helpParagraphs(const std::string& text, std::size_t indent) {
    std::string out;
    bool first = true;
    for (const std::string& p : paragraphs(text)) {
        if (!first) out += "\n";
        first = false;
        // A literal paragraph ignores `indent` and is not wrapped: it keeps its own spaces and
        // line breaks.
        out += literal(p) ? withoutBackticks(p) + "\n" : wrapped(p, indent);
    }
    return out;
}

// Roff for a run of plain text: backslashes and minus signs escaped, a
// backticked name in bold, and no line that starts with a control character.
std::string roff(const std::string& text, bool names = true) {
    // With `names` off, a backtick is copied like any other character. "`-h`" becomes "\fB\-h\fR"
    // with it on.
    std::string out;
    bool bold = false;
    for (char c : text) {
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else if (c == '`' && names) {
            out += bold ? "\\fR" : "\\fB";
            bold = !bold;
        } else {
            // Roff takes a line starting with a dot or an apostrophe as a request; the zero-width
            // "\&" before it makes it text.
            if ((c == '.' || c == '\'') && (out.empty() || out.back() == '\n')) out += "\\&";
            out += c;
        }
    }
    // An unpaired backtick would otherwise leave the text that follows in bold.
    if (bold) out += "\\fR";
    return out;
}

std::string roffParagraphs(const std::string& text) {
    std::string out;
    bool first = true;
    for (const std::string& p : paragraphs(text)) {
        if (!first) out += ".PP\n";
        first = false;
        if (literal(p)) {
            std::string lines;
            std::size_t s = 0;
            while (s <= p.size()) {
                std::size_t e = p.find('\n', s);
                if (e == std::string::npos) e = p.size();
                const std::string line = p.substr(s, e - s);
                // The four spaces are cut because .RS 4 supplies the indent, and .nf keeps the
                // line breaks. The cut is made without looking, so every line of a literal
                // paragraph has to be indented.
                lines += roff(line.size() > 4 ? line.substr(4) : "") + "\n";
                s = e + 1;
            }
            out += ".RS 4\n.nf\n" + lines + ".fi\n.RE\n";
        } else {
            out += roff(p) + "\n";
        }
    }
    return out;
}

// The tag must stay on one line, because .TP takes just the next line as the tag. Names are bold
// and the value is italic.
std::string roffOption(const OptionDoc& option) {
    std::string out = "\\fB" + roff(option.name, false) + "\\fR";
    if (option.value) out += " \\fI" + roff(option.value, false) + "\\fR";
    if (option.alias) out += ", \\fB" + roff(option.alias, false) + "\\fR";
    return out;
}

std::string upper(const std::string& text) {
    std::string out = text;
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

std::string optionSynopsis(const OptionDoc& option) {
    std::string out = option.name;
    if (option.value) out += std::string(" ") + option.value;
    if (option.alias) out += std::string(", ") + option.alias;
    return out;
}

std::string helpText(const ProgramManual& manual) {
    std::string out;
    // The seven spaces match the width of "usage: ", so further synopsis lines align under the
    // first.
    for (std::size_t i = 0; i < manual.synopsis.size(); ++i)
        out += (i == 0 ? "usage: " : "       ") + manual.synopsis[i] + "\n";
    out += "\n" + helpParagraphs(manual.description, 0);
    auto list = [&](const char* title, const std::vector<OptionDoc>& rows) {
        if (rows.empty()) return;
        out += std::string("\n") + title + "\n";
        // The two-space margin is part of the lead, so a synopsis of up to 20 characters has its
        // help text beside it.
        for (const OptionDoc& row : rows) out += wrapped(row.help, kHelpColumn, "  " + optionSynopsis(row));
    };
    list("Commands:", manual.commands);
    list("Options:", manual.options);
    for (const ManualSection& section : manual.sections)
        if (section.inHelp) out += "\n" + helpTitle(section.title) + "\n" + helpParagraphs(section.text, 0);
    return out;
}

std::string manPage(const ProgramManual& manual, const std::string& version) {
    // The date field stays empty, so the page depends only on the manual and the version.
    std::string out = ".TH " + upper(manual.name) + " 1 \"\" \"" + roff(std::string(manual.name) + " " + version, false) +
                      "\" \"User Commands\"\n";
    // Paths and option names are not broken across lines.
    out += ".nh\n";
    out += ".SH NAME\n" + roff(manual.name, false) + " \\- " + roff(manual.summary) + "\n";
    out += ".SH SYNOPSIS\n";
    // Roff would join the synopsis lines into one paragraph; .br breaks between them.
    for (std::size_t i = 0; i < manual.synopsis.size(); ++i)
        out += (i == 0 ? "" : ".br\n") + roff(manual.synopsis[i], false) + "\n";
    out += ".SH DESCRIPTION\n" + roffParagraphs(manual.description);
    auto list = [&](const char* title, const std::vector<OptionDoc>& rows) {
        if (rows.empty()) return;
        out += std::string(".SH ") + title + "\n";
        for (const OptionDoc& row : rows) out += ".TP\n" + roffOption(row) + "\n" + roff(row.help) + "\n";
    };
    list("COMMANDS", manual.commands);
    list("OPTIONS", manual.options);
    // Every section is written here, whereas helpText takes only those marked inHelp.
    for (const ManualSection& section : manual.sections)
        out += ".SH " + roff(section.title, false) + "\n" + roffParagraphs(section.text);
    return out;
}

std::string markdownOptionTable(const std::vector<OptionDoc>& options) {
    std::string out = "| option | meaning |\n|---|---|\n";
    for (const OptionDoc& row : options) {
        std::string name = std::string("`") + row.name + (row.value ? std::string(" ") + row.value : "") + "`";
        if (row.alias) name += std::string(", `") + row.alias + "`";
        std::string help;
        // A bare pipe would end the table cell, so "a|b" is written as "a\|b".
        for (char c : std::string(row.help)) help += c == '|' ? std::string("\\|") : std::string(1, c);
        out += "| " + name + " | " + help + " |\n";
    }
    return out;
}

}  // namespace kelm
