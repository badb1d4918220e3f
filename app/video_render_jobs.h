#pragma once
// A render in pieces on this machine: the program runs itself once per
// piece, J at a time, each process drawing and encoding its own frames, and
// one progress line sums them up. A piece that fails stops the others; a
// signal stops them all. The join is the caller's next step.
#include <string>
#include <vector>

#include "app/video_render.h"

namespace kelm {

// The command line the pieces are run with: this run's, less the options
// that make it run pieces.
std::vector<std::string> pieceArguments(int argc, const char* const* argv);

struct PieceCommand {
    std::vector<std::string> arguments;
    std::string folder;  // where this run started: the arguments' paths are from there
};

// Every piece rendered; false, with what failed said on standard error and
// the pieces made removed (unless keepPieces), otherwise.
bool renderPiecesInJobs(const RenderRequest& request, int jobs, const PieceCommand& command, bool keepPieces);

}  // namespace kelm
