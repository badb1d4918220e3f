#pragma once
// Where the data reloader says what it did: a line per reload for standard
// error, and the text for the notice line of the frames that follow (the
// editor shows it; without one it goes nowhere).
#include <string>

namespace kelm {

class ReloadListener {
public:
    virtual ~ReloadListener() = default;
    virtual void reloadSaid(const std::string& line) = 0;
    virtual void reloadNotice(const std::string& text, bool failed) = 0;
};

}  // namespace kelm
