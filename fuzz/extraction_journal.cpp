// Reads arbitrary bytes as an extraction journal: the reader must reject damage
// whole, never read outside its buffer, and what it accepts must stay inside
// the run folder and read back the same once written again.
#include <cstdint>
#include <string>
#include <vector>

#include "archive/extraction_journal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<kelm::JournalRecord> records;
    std::string problem;
    if (!kelm::parseExtractionJournal(data, size, records, problem)) {
        if (!records.empty() || problem.empty()) __builtin_trap();
        return 0;
    }
    std::string again = kelm::kJournalFirstLine;
    for (const kelm::JournalRecord& r : records) {
        if (!kelm::staysInsideRunFolder(r.path)) __builtin_trap();
        again += kelm::encodeJournalRecord(r);
    }
    std::vector<kelm::JournalRecord> reread;
    if (!kelm::parseExtractionJournal(reinterpret_cast<const std::uint8_t*>(again.data()), again.size(), reread,
                                      problem) ||
        reread.size() != records.size())
        __builtin_trap();
    for (std::size_t i = 0; i < records.size(); ++i)
        if (reread[i].kind != records[i].kind || reread[i].path != records[i].path ||
            reread[i].mark != records[i].mark || !(reread[i].identity == records[i].identity))
            __builtin_trap();
    kelm::outstandingFiles(records);
    return 0;
}
