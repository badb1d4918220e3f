#pragma once
// The settings file as the settings readers find it: the file that lies in
// data/, or the archive's copy, extracted while it is read and removed again.
#include "reload/data_reloader.h"

namespace kelm {

class ProtectedSettingsFile final : public SettingsFileAccess {
public:
    bool open(std::string& text, std::string& why) override;
    void close() override;

private:
    bool extracted_ = false;
};

}  // namespace kelm
