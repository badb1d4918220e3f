/*
 * Joins the rendered pieces into one video file and adds the soundtrack. joinRenderPieces checks
 * the settings and the pieces before it creates the partial file, then opens the soundtrack at the
 * pieces' start time, has PieceJoin write the frames and commits the file. A failed step is
 * reported through fail, except an unusable soundtrack, which only makes the video silent. The
 * pieces are removed only after the commit, so a failed join can be run again.
 */
#include "app/video_render_join.h"

#include <chrono>
#include <cstdio>
#include <csignal>

#include "video/partial_file.h"
#include "video/piece_join.h"
#include "video/progress_line.h"
#include "video/soundtrack_reader.h"
#include "video/stop_signals.h"
#include "platform/debug_output.h"
#include "platform/run_failures.h"

namespace kelm {

namespace {

// Any rate will do for asking whether the container takes the sound codec.
constexpr int kProbeAudioRate = 44100;

// Returns false so that a failing step can report and leave in one statement.
bool fail(const RenderRequest& request, const std::string& why) {
    std::fprintf(stderr, "render: %s; %s was not written\n", why.c_str(), request.path.c_str());
    return false;
}

}  // namespace

bool joinRenderPieces(const RenderRequest& request, const JoinOptions& options) {
    JoinRequest join;
    join.settings.fileName = request.path;
    join.settings.width = options.width;
    join.settings.height = options.height;
    join.settings.fps = request.fps;
    join.settings.format = request.format;
    join.settings.audioRate = kProbeAudioRate;
    join.pieces = request.pieces;
    join.render = renderRecordText(request, options.width, options.height);
    std::string error;
    if (!VideoEncoder::check(join.settings, error)) return fail(request, error);
    PieceJoin pieces;
    // Comes before the soundtrack and the progress line, which take startMs() and totalFrames()
    // from pieces.
    if (!pieces.check(join, error)) return fail(request, error);
    PartialFile file;
    if (!file.create(request.path, error)) return fail(request, error);
    auto soundtrack = std::make_unique<SoundtrackReader>();
    if (!soundtrack->open(options.soundtrack, pieces.startMs(), error)) {
        // As in a whole render: a track named and not usable is a file the run needed.
        const std::string line = "render: " + error + "; the video has no sound\n";
        if (options.soundtrack.empty())
            warningOutput(line);
        else
            reportFileFailure(options.soundtrack, line);
        // write then gets a null soundtrack and the join goes on.
        soundtrack.reset();
    }
    StopSignals signals;
    ProgressLine progress(stderr, "join");
    const auto started = std::chrono::steady_clock::now();
    auto seconds = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(); };
    const std::uint64_t total = pieces.totalFrames();
    // The callback returns false once a signal has come, which tells write to stop.
    const bool ok = pieces.write(file, soundtrack.get(),
                                 [&](std::uint64_t done) {
                                     progress.update(done, total, seconds());
                                     return StopSignals::received() == 0;
                                 },
                                 error);
    // The signal replaces any error write left, and counts even if write returned true.
    if (const int signal = StopSignals::received())
        error = std::string("stopped by ") + (signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "SIGHUP");
    // The order matters: commit is reached only if write succeeded and no signal was seen.
    if (!ok || StopSignals::received() || !file.commit(error)) {
        file.discard();
        return fail(request, error);
    }
    progress.finish(total, seconds());
    if (!options.keepPieces) pieces.removePieces();
    // 240 frames at 30 frames/s are reported as 8.000 s.
    std::fprintf(stderr, "render: %llu frames (%.3f s at %d frames/s) joined from %d pieces into %s\n",
                 static_cast<unsigned long long>(total), static_cast<double>(total) / request.fps, request.fps,
                 request.pieces, request.path.c_str());
    return true;
}

}  // namespace kelm
