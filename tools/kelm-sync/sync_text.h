#pragma once
// The text form of a sync file that kelm-sync reads and writes:
//   controller "NAME"
//   key TIME VALUE                     (the first key of a controller)
//   key TIME VALUE SHAPE ENDPOINTS     (every later key: the segment ending there)
// Names are quoted with \" \\ and \xHH escapes; '#' starts a comment line.
#include <cstdint>
#include <string>

#include "anim/controller_set.h"

namespace kelm::synctext {

std::string quoteName(const std::string& name);
std::string shapeText(std::uint32_t shape);
std::string endpointsText(std::uint32_t endpoints);

// Every controller of the set, one block each, in set order.
std::string dump(const ControllerSet& set);

// Fills set through find, addKey and setSegmentMode. On malformed text returns
// false with "LINE: problem" in error; the set may then hold part of the text.
bool parse(const std::string& text, ControllerSet& set, std::string& error);

}  // namespace kelm::synctext
