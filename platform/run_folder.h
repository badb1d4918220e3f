#pragma once
// The program names its files by paths relative to the run folder, its
// working directory, and writes only there. An installed program has a second
// folder beneath it, read only: the installed data (PREFIX/share/kelm). A
// relative path that names nothing in the run folder is read from there, so a
// loose file in the run folder overrides the installed one just as loose files
// override archive members. Nothing is ever written, created or deleted there.
#include <string>

namespace kelm {

// Set once at start-up, before any thread starts; empty (the default): none.
void setInstalledDataFolder(const std::string& absoluteFolder);
const std::string& installedDataFolder();

// Where to read `path` from: the path itself when anything lies there (a link
// or a FIFO too, so that it is refused as ever), or when it is absolute or
// climbs out of the run folder; else the installed data's file of that name
// when one lies there; else the path.
std::string readablePath(const std::string& path);

}  // namespace kelm
