/*
 * Decides which file changes count and hands them to the users that show the file. A path goes
 * from the watcher into settler_, and once quiet settle() compares it with the state kept in
 * watched_. It is then reloaded at once, held in preparing_ until its users are ready, or put into
 * deferred_ for the next poll. Outcomes pass through take(), which collects messages in said_ and
 * may queue a further load. start() has to come before poll(), because it fills watched_ and the
 * settings text that later edits are compared with.
 */
#include "reload/data_reloader.h"

#include <strings.h>

#include <algorithm>
#include <iterator>

#include "app/reload_listener.h"
#include "settings/settings_sections.h"
#include "watch/data_path.h"

namespace kelm {

namespace {

constexpr const char* kTellPrefix = "Reload: ";

}  // namespace

// The root is taken from an invented file, "/x" below the data folder, so that it gets the same
// spelling as real paths and can be matched as their prefix. The description is copied, but what
// its pointers name is not owned and must outlive the reloader.
DataReloader::DataReloader(const DataReloaderDesc& desc)
    : desc_(desc),
      settingsKey_(watchedDataPath(desc.settingsPath, desc.dataFolder)),
      rootKey_(folderOfDataPath(watchedDataPath(desc.dataFolder + "/x", desc.dataFolder))),
      settler_(desc.quietMs) {}

void DataReloader::start() {
    if (desc_.settings) {
        std::string why;
        // This text is the baseline for the first edit; without it every section would look
        // changed. close() follows even a failed open, which may already have extracted a copy.
        settingsRead_ = desc_.settings->open(settingsText_, why);
        desc_.settings->close();
    }
    refreshWatched();
    say("watching " + std::to_string(watched_.size()) + (watched_.size() == 1 ? " data file in " : " data files in ") +
            std::to_string(folders_.size()) + (folders_.size() == 1 ? " folder" : " folders") +
            " (--no-watch turns it off)",
        false);
    // Said on standard error only: the notice line has better things to show.
    for (const auto& line : said_) desc_.listener->reloadSaid(kTellPrefix + line.first + "\n");
    said_.clear();
}

// Builds a new map beside the old one, so a file that no user lists any more drops out, while the
// rest keep their history.
void DataReloader::refreshWatched() {
    std::map<std::string, Watched> next;
    // The bare lookup creates an entry without users: settings changes are handed out by section,
    // not through this list.
    if (desc_.settings && !settingsKey_.empty()) next[settingsKey_];
    std::vector<std::string> paths;
    for (DataFileUser* user : desc_.users) {
        paths.clear();
        user->dataFiles(paths);
        for (const std::string& path : paths) {
            const std::string key = watchedDataPath(path, desc_.dataFolder);
            if (key.empty()) {
                // The insert succeeds only the first time, so repeated refreshes do not repeat the
                // message.
                if (unwatchable_.insert(path).second)
                    say(path + " lies outside " + desc_.dataFolder + "/: changes to it are not taken while the demo runs",
                        false);
                continue;
            }
            Watched& w = next[key];
            bool listed = false;
            // One user naming a path twice must not reload it twice. Two spellings of the same
            // file are both kept, since each is passed back to the user as it was given.
            for (const auto& u : w.users) listed = listed || (u.first == user && u.second == path);
            if (!listed) w.users.emplace_back(user, path);
        }
    }
    // A file seen before keeps the state it was read in; a new one is taken
    // as it lies now, which is how its user has just read it.
    for (auto& [key, w] : next) {
        const auto old = watched_.find(key);
        if (old != watched_.end()) {
            // Taking the present state here would hide a change that is still waiting to settle.
            w.state = old->second.state;
            w.archiveBytes = old->second.archiveBytes;
        } else {
            w.state = desc_.watcher->stateOf(key);
            w.archiveBytes = holdsArchiveBytes(key, w.state);
        }
    }
    // A file in a folder that cannot be watched is not watched either.
    for (auto it = next.begin(); it != next.end();)
        it = it->first == settingsKey_ || watchFolderOf(it->first) ? std::next(it) : next.erase(it);
    watched_ = std::move(next);
}

// The folder and every folder above it up to the data folder: a folder that
// is a link is not followed, and neither is anything below it.
bool DataReloader::watchFolderOf(const std::string& path) {
    const std::string folder = folderOfDataPath(path);
    if (rootKey_.empty() || folder.compare(0, rootKey_.size(), rootKey_) != 0) return false;
    std::size_t end = rootKey_.size();
    for (;;) {
        // With the root "data" and the folder "data/scenes/a", the steps are "data", "data/scenes"
        // and "data/scenes/a". The first step that fails ends the walk, so nothing below it is
        // watched.
        const std::string step = folder.substr(0, end);
        if (unwatchable_.count(step)) return false;
        if (!folders_.count(step)) {
            std::string why;
            if (!desc_.watcher->watchFolder(step, why)) {
                // Remembered for good: later refreshes drop files below this folder without trying
                // again or repeating the message.
                unwatchable_.insert(step);
                say(step + ": " + why + "; changes to its files are not taken while the demo runs", true);
                return false;
            }
            folders_.insert(step);
        }
        if (end >= folder.size()) return true;
        end = folder.find('/', end + 1);
        if (end == std::string::npos) end = folder.size();
    }
}

bool DataReloader::poll() {
    if (!desc_.watcher->changesWaiting() && settler_.empty() && deferred_.empty() && preparing_.empty())
        return false;
    bool shownChanged = false;
    // What the last frame's notice announced.
    if (!deferred_.empty()) {
        // The jobs are moved out first because take() may append to deferred_ while they run. What
        // it adds waits for the next poll, so a chain of loads advances one step per frame.
        std::vector<Deferred> jobs = std::move(deferred_);
        deferred_.clear();
        for (const Deferred& job : jobs) shownChanged = reloadForUsers(job) || shownChanged;
    }
    const std::uint64_t now = desc_.watcher->nowMs();
    if (desc_.watcher->changesWaiting()) {
        bool lost = false;
        changed_.clear();
        desc_.watcher->takeChanges(changed_, lost);
        for (const std::string& path : changed_)
            if (watched_.count(path)) settler_.note(path, now);
        // Some changes never arrived: any file may have changed.
        if (lost)
            for (const auto& entry : watched_) settler_.note(entry.first, now);
    }
    settled_.clear();
    settler_.takeSettled(now, settled_);
    // The call stands left of the ||, here and in the loops like it, so that it still runs once
    // shownChanged is true.
    for (const std::string& path : settled_) shownChanged = settle(path) || shownChanged;
    for (std::size_t i = 0; i < preparing_.size();) {
        if (!preparedByAll(preparing_[i])) {
            ++i;
            continue;
        }
        // The index stays put after an erase, as the next path has moved into this place. The path
        // is moved out beforehand because the reload needs it.
        const std::string path = std::move(preparing_[i]);
        preparing_.erase(preparing_.begin() + static_cast<std::ptrdiff_t>(i));
        shownChanged = reloadForUsers(Deferred{path, nullptr, {}}) || shownChanged;
    }
    // A reloaded file may name other files than before, so the users are asked again.
    if (shownChanged) refreshWatched();
    flushSaid();
    return shownChanged;
}

bool DataReloader::settle(const std::string& path) {
    const auto found = watched_.find(path);
    if (found == watched_.end()) return false;
    Watched& w = found->second;
    const FileState state = desc_.watcher->stateOf(path);
    if (state.sameAs(w.state)) return false;
    // Stored before the outcome is known: a file that fails to load is not tried again until it
    // changes once more.
    w.state = state;
    const bool archiveBefore = w.archiveBytes;
    w.archiveBytes = holdsArchiveBytes(path, state);
    // Both the old and the new bytes are the archive's, for example when an extracted copy appears
    // where no file lay. The new state is already noted, so the next comparison starts from it.
    if (archiveBefore && w.archiveBytes) return false;
    if (state.kind == FileState::Kind::Other) {
        say(path + ": " + state.why + "; not read, what was shown stays", true);
        return false;
    }
    if (path == settingsKey_) return reloadSettings();
    bool preparing = false;
    for (const auto& [user, userPath] : w.users) preparing = user->startPreparing(userPath) || preparing;
    if (preparing) {
        // A file that changes again during its preparation is already in the list; a second entry
        // would reload it twice.
        if (std::find(preparing_.begin(), preparing_.end(), path) == preparing_.end()) preparing_.push_back(path);
        return false;
    }
    for (const auto& [user, userPath] : w.users) {
        // One slow user puts off the whole path for all its users, so that the notice can be shown
        // before the frame that stalls.
        if (user->slowToReload(userPath)) {
            say("reading " + path + " again", false);
            deferred_.push_back(Deferred{path, nullptr, {}});
            return false;
        }
    }
    return reloadForUsers(Deferred{path, nullptr, {}});
}

bool DataReloader::preparedByAll(const std::string& path) const {
    const auto found = watched_.find(path);
    // A path no longer watched counts as ready, so it leaves preparing_ instead of staying there
    // forever; reloadForUsers() then does nothing with it.
    if (found == watched_.end()) return true;
    for (const auto& [user, userPath] : found->second.users)
        if (!user->prepared(userPath)) return false;
    return true;
}

bool DataReloader::holdsArchiveBytes(const std::string& path, const FileState& state) {
    if (state.kind == FileState::Kind::Missing) return true;
    // The byte comparison comes last, as it reads the whole file and the member.
    return state.kind == FileState::Kind::Regular && desc_.archive && desc_.archive->holdsArchiveCopy(path);
}

bool DataReloader::reloadForUsers(const Deferred& job) {
    bool shownChanged = false;
    // A follow-up load belongs to the one user that asked for it and need not be a watched path.
    if (job.user) return take(*job.user, job.user->reloadDataFile(job.userPath, *desc_.textures));
    const auto found = watched_.find(job.path);
    if (found == watched_.end()) return false;
    // A copy: a user's reload may change what is watched.
    const std::vector<std::pair<DataFileUser*, std::string>> users = found->second.users;
    for (const auto& [user, userPath] : users)
        shownChanged = take(*user, user->reloadDataFile(userPath, *desc_.textures)) || shownChanged;
    return shownChanged;
}

bool DataReloader::reloadSettings() {
    std::string text, why;
    if (!desc_.settings->open(text, why)) {
        desc_.settings->close();
        say(settingsKey_ + ": " + why + "; the settings stay as they were", true);
        return false;
    }
    // If the settings were never read, the old text counts as empty and each section of the new
    // one as changed.
    const std::vector<std::string> changed =
        changedSections(settingsSectionsOf(settingsRead_ ? settingsText_ : std::string()), settingsSectionsOf(text));
    settingsText_ = std::move(text);
    settingsRead_ = true;
    bool shownChanged = false;
    for (const std::string& section : changed) {
        bool taken = false;
        for (DataFileUser* user : desc_.users) {
            const char* own = user->settingsSection();
            // Section names match without regard to case, and several users may share one section.
            if (!own || strcasecmp(own, section.c_str()) != 0) continue;
            taken = true;
            shownChanged = take(*user, user->applySettings(*desc_.textures)) || shownChanged;
        }
        if (!taken) say(settingsKey_ + ": [" + section + "] changed; it is read at the next start", false);
    }
    // Closed only after the users have applied their sections, because they read the file
    // themselves and it may be an extracted copy.
    desc_.settings->close();
    return shownChanged;
}

bool DataReloader::take(DataFileUser& user, const ReloadOutcome& outcome) {
    // What the reload wrote itself is as it was read.
    for (const std::string& path : outcome.wrote) {
        const auto found = watched_.find(watchedDataPath(path, desc_.dataFolder));
        if (found == watched_.end()) continue;
        // Without this, a file saved during a reload would come back as a change and be loaded
        // again.
        found->second.state = desc_.watcher->stateOf(found->first);
        found->second.archiveBytes = holdsArchiveBytes(found->first, found->second.state);
    }
    if (!outcome.line.empty()) say(outcome.line, outcome.kind == ReloadOutcome::Kind::Failed);
    if (!outcome.loadNext.empty()) deferred_.push_back(Deferred{{}, &user, outcome.loadNext});
    return outcome.kind == ReloadOutcome::Kind::Reloaded;
}

void DataReloader::say(const std::string& line, bool failed) { said_.emplace_back(line, failed); }

// Each line goes out by itself, but the notice gets them joined, as "a; b", and is marked failed
// when one of them failed.
void DataReloader::flushSaid() {
    if (said_.empty()) return;
    std::string text;
    bool failed = false;
    for (const auto& [line, bad] : said_) {
        desc_.listener->reloadSaid(kTellPrefix + line + "\n");
        text += (text.empty() ? "" : "; ") + line;
        failed = failed || bad;
    }
    desc_.listener->reloadNotice(text, failed);
    said_.clear();
}

}  // namespace kelm
