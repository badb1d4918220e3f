/*
 * Runs the program once per piece as child processes and sums their frame counts into one progress
 * line. renderPiecesInJobs is a single loop: a pass checks for a stop signal, starts at most one
 * process, polls the pipes and collects the processes whose two pipes have both ended. One pipe
 * carries progress lines, the other standard error, whose tail is quoted if the piece fails. The
 * first failure or signal ends the loop; what still runs is then terminated, and finished pieces
 * are deleted unless they are to be kept.
 */
#include "app/video_render_jobs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "video/piece_plan.h"
#include "video/progress_line.h"
#include "video/stop_signals.h"

extern char** environ;

namespace kelm {

namespace {

// The descriptor on which a piece's process tells its frames done.
constexpr int kProgressFd = 3;
constexpr std::size_t kKeptErrorBytes = 4096;

// The read ends are plain numbers without an owner: copying a Job into the running list closes
// nothing, so drain or the final clean-up has to close them.
struct Job {
    int piece = 0;
    pid_t pid = -1;
    int progress = -1;  // read ends; -1 once closed
    int errors = -1;
    std::string progressText;
    std::string errorText;
    std::uint64_t done = 0;
    bool loaded = false;  // it said "total": past loading, drawing
};

// The link gives an absolute path, which still holds after the child changes folder. readlink adds
// no terminator, hence the byte kept back.
std::string programPath() {
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "kelm";
    path[n] = '\0';
    return path;
}

// Starts the program on one piece, its progress on kProgressFd and its
// standard error into pipes of ours.
bool start(Job& job, const PieceCommand& command, int pieces, std::string& error) {
    const std::vector<std::string>& arguments = command.arguments;
    int progress[2], errors[2];
    // O_CLOEXEC keeps these ends out of pieces started later. A write end inherited by another
    // piece would hold this pipe open after its own process exits.
    if (::pipe2(progress, O_CLOEXEC) != 0) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    if (::pipe2(errors, O_CLOEXEC) != 0) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        ::close(progress[0]);
        ::close(progress[1]);
        return false;
    }
    const std::string program = programPath();
    std::vector<std::string> args = {program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    for (const std::string& a : {std::string("--pieces"), std::to_string(pieces), std::string("--piece"),
                                 std::to_string(job.piece)})
        args.push_back(a);
    // These pointers reach into args, which must therefore not change before the spawn.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = {"KELM_PROGRESS_FD=" + std::to_string(kProgressFd)};
    // An inherited KELM_PROGRESS_FD is dropped so that the child finds only the one set above; 17
    // is the length of the name with its equals sign.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "KELM_PROGRESS_FD=", 17) != 0) env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicates don't carry the close-on-exec flag, so they stay open in the new program
    // while the originals close.
    posix_spawn_file_actions_adddup2(&actions, progress[1], kProgressFd);
    posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
    if (!command.folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, command.folder.c_str());
    const int rc = posix_spawn(&job.pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    // Our copies of the write ends go whether or not the spawn worked: while one stayed open, read
    // would not report the end of the pipe.
    posix_spawn_file_actions_destroy(&actions);
    ::close(progress[1]);
    ::close(errors[1]);
    if (rc != 0) {
        error = "cannot start " + program + ": " + std::strerror(rc);
        ::close(progress[0]);
        ::close(errors[0]);
        return false;
    }
    job.progress = progress[0];
    job.errors = errors[0];
    return true;
}

// Takes what is there to read; false at the end of the pipe.
bool drain(int& fd, std::string& into, std::size_t keep) {
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) return true;
    if (n <= 0) {
        ::close(fd);
        // Set through the reference, so the job itself shows -1, which the loop takes as ended.
        fd = -1;
        return false;
    }
    into.append(buffer, static_cast<std::size_t>(n));
    // The newest bytes stay: with 4000 held and 300 read, the oldest 204 go.
    if (into.size() > keep) into.erase(0, into.size() - keep);
    return true;
}

// The lines "total N" (the whole render's frames) and "N" (frames done).
void readProgress(Job& job, std::uint64_t& total) {
    std::size_t end;
    // Given the lines "total 240" and "12" and then a bare "3", total becomes 240 and done 12,
    // while the 3 waits for the rest of its line. Each count replaces the last; it is not added.
    while ((end = job.progressText.find('\n')) != std::string::npos) {
        const std::string line = job.progressText.substr(0, end);
        job.progressText.erase(0, end + 1);
        if (line.rfind("total ", 0) == 0) {
            total = std::strtoull(line.c_str() + 6, nullptr, 10);
            job.loaded = true;
        } else
            job.done = std::strtoull(line.c_str(), nullptr, 10);
    }
}

// The last lines a failed piece wrote, indented under the report.
std::string lastLines(const std::string& text, int count) {
    std::size_t at = text.size();
    while (at > 0 && text[at - 1] == '\n') --at;
    std::size_t from = at;
    // With a count of 2 and the lines a, b and c, from steps back over two line breaks to the one
    // before b, leaving b and c. The test for from > 0 keeps from - 1 from wrapping.
    for (int n = 0; n < count && from > 0; ++n) {
        from = text.rfind('\n', from - 1);
        if (from == std::string::npos) {
            from = 0;
            break;
        }
    }
    std::string out;
    for (std::size_t i = from; i < at; ++i) {
        if (i == from && text[i] == '\n') continue;
        if (out.empty() || out.back() == '\n') out += "  ";
        out += text[i] == '\r' ? '\n' : text[i];
    }
    return out;
}

const char* signalName(int signal) {
    return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : signal == SIGHUP ? "SIGHUP" : "a signal";
}

}  // namespace

std::vector<std::string> pieceArguments(int argc, const char* const* argv) {
    std::vector<std::string> out;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Both take a value, which the extra step skips: "x --jobs 4 y" leaves "x y". start adds
        // --pieces again with its own --piece.
        if (a == "--jobs" || a == "--pieces") {
            ++i;
            continue;
        }
        if (a == "--keep-pieces") continue;
        out.push_back(a);
    }
    return out;
}

bool renderPiecesInJobs(const RenderRequest& request, int jobs, const PieceCommand& command, bool keepPieces) {
    StopSignals signals;
    ProgressLine progress(stderr, "render");
    const auto started = std::chrono::steady_clock::now();
    std::vector<Job> running;
    std::vector<int> finished;
    std::uint64_t total = 0;
    std::uint64_t doneBefore = 0;  // frames of the pieces finished
    int next = 1;
    std::string failure;
    while (failure.empty() && (next <= request.pieces || !running.empty())) {
        if (const int signal = StopSignals::received()) {
            failure = std::string("stopped by ") + signalName(signal);
            break;
        }
        // One process loads at a time: they share the run folder, whose
        // archive members each extracts while it loads.
        const bool loading = !running.empty() && !running.back().loaded;
        // The closing break limits a pass to one start, since loading was worked out before it and
        // doesn't take in the new job.
        while (!loading && static_cast<int>(running.size()) < jobs && next <= request.pieces) {
            Job job;
            job.piece = next++;
            std::string error;
            if (!start(job, command, request.pieces, error)) {
                failure = error;
                break;
            }
            running.push_back(job);
            break;
        }
        std::vector<pollfd> fds;
        for (const Job& job : running) {
            if (job.progress >= 0) fds.push_back({job.progress, POLLIN, 0});
            if (job.errors >= 0) fds.push_back({job.errors, POLLIN, 0});
        }
        // The timeout brings the loop back to the signal check and the progress line even when the
        // pieces are silent. revents begin at 0, so an interrupted poll leads to no read.
        if (!fds.empty()) ::poll(fds.data(), fds.size(), 250);
        for (const pollfd& p : fds) {
            if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
            for (Job& job : running) {
                if (job.progress == p.fd) {
                    drain(job.progress, job.progressText, kKeptErrorBytes);
                    readProgress(job, total);
                } else if (job.errors == p.fd) {
                    drain(job.errors, job.errorText, kKeptErrorBytes);
                }
            }
        }
        // Waiting until both pipes have ended means the error text is in full, up to the kept
        // tail, before a failure quotes it.
        for (auto it = running.begin(); it != running.end();) {
            if (it->progress >= 0 || it->errors >= 0) {
                ++it;
                continue;
            }
            int status = 0;
            while (::waitpid(it->pid, &status, 0) < 0 && errno == EINTR) {
            }
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
                // Moved here because the job is about to leave the list; otherwise the sum would
                // drop. A finished 120 and a running 30 show as 150.
                doneBefore += it->done;
                finished.push_back(it->piece);
            } else if (failure.empty()) {
                const std::string how = WIFEXITED(status) ? "ended with status " + std::to_string(WEXITSTATUS(status))
                                                          : std::string("was killed by signal ") +
                                                                std::to_string(WTERMSIG(status));
                failure = "piece " + std::to_string(it->piece) + " of " + std::to_string(request.pieces) + " " + how +
                          "; it said:\n" + lastLines(it->errorText, 4);
            }
            it = running.erase(it);
        }
        std::uint64_t done = doneBefore;
        for (const Job& job : running) done += job.done;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (total > 0) progress.update(done, total, seconds);
    }
    // Whatever still runs is stopped and waited for.
    for (Job& job : running) ::kill(job.pid, SIGTERM);
    // All were signalled before the first wait, so they wind down side by side.
    for (Job& job : running) {
        int status = 0;
        while (::waitpid(job.pid, &status, 0) < 0 && errno == EINTR) {
        }
        // One that completed before it was told to stop made its piece.
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) finished.push_back(job.piece);
        if (job.progress >= 0) ::close(job.progress);
        if (job.errors >= 0) ::close(job.errors);
    }
    if (failure.empty()) {
        progress.finish(doneBefore, std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        return true;
    }
    // On success the pieces stay on disk for the join.
    if (!keepPieces)
        for (int piece : finished) ::unlink(piecePath(request.path, piece, request.pieces).c_str());
    std::fprintf(stderr, "render: %s\nrender: %s was not written\n", failure.c_str(), request.path.c_str());
    return false;
}

}  // namespace kelm
