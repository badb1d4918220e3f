#pragma once
// Keeps the OpenGL driver's shared objects loaded until the process ends.
//
// The GL loader dlopens the vendor library and its DRI/Gallium driver (with
// LLVM) when the first context is made, and dlcloses them when the last one
// goes. Memory those libraries keep for good is then reported at exit with
// frames in "<unknown module>", which no library-name leak suppression can
// match. Pinning the modules keeps their frames symbolised. Call it right
// after a context has been made current; calling it again is harmless.
namespace kelm {

// Number of modules newly pinned by this call.
int pinGlDriverModules();

}  // namespace kelm
