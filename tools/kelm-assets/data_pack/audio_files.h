#pragma once
// Writing the soundtrack: a canonical 44-byte-header 16-bit WAV for the
// editor's waveform and Ogg Vorbis (through libsndfile) for the music stream.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/kelm-assets/data_pack/soundtrack.h"

namespace kelm::assets {

bool writeWav16(const std::string& path, const Soundtrack& s, std::string& error);
bool writeOggVorbis(const std::string& path, const Soundtrack& s, double quality, std::string& error);

// libsndfile picks a time-based stream serial number; this sets every page's
// serial to a fixed value and recomputes the page checksums, so the file's
// bytes depend only on the sound. False (bytes untouched) if the data is not
// a sequence of whole Ogg pages.
bool setOggSerial(std::vector<std::uint8_t>& bytes, std::uint32_t serial);

}  // namespace kelm::assets
