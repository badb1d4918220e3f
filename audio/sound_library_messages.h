#pragma once
// ALSA's own library writes its errors straight to standard error: on a
// machine without a sound card, eight lines about card 0 and the default PCM
// each time SDL looks for a device. They tell a user nothing the program does
// not say itself ("Music: no audio device ..."), so they go to the debug
// output instead, shown with --verbose. Call before SDL opens its audio
// subsystem; without ALSA's library on the machine it does nothing.
namespace kelm {

void routeSoundLibraryMessages();

}  // namespace kelm
