/*
 * Drives a DataReloader through polls with a hand-set clock and scripted file states, and checks
 * which users take which file, in which frame, and what is said about it. The fixture owns the
 * fakes and one shared log; make() starts a reloader on them, a test then alters the fake watcher,
 * and framesUntil() moves the clock and polls. What start() sees is the baseline that later states
 * are compared with, so a test sets up files before it and scripts outcomes before the poll that
 * needs them. The 200 ms of quiet pass on the fake clock, without waiting.
 */
#include "reload/data_reloader.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

#include "app/reload_listener.h"
#include "render/texture_manager.h"
#include "tests/reload/fake_file_watcher.h"

namespace kelm {
namespace {

using Log = std::vector<std::string>;

// A user of data files whose answers are public members the test fills in. Calls that do work are
// written to a log shared by the users, so one comparison checks both who was called and in what
// order; the const queries log nothing.
class FakeUser final : public DataFileUser {
public:
    FakeUser(std::string name, Log& log) : name_(std::move(name)), log_(log) {}

    // Appends, so whatever the caller already holds in paths stays.
    void dataFiles(std::vector<std::string>& paths) const override {
        paths.insert(paths.end(), files.begin(), files.end());
    }
    bool slowToReload(const std::string& path) const override { return slow.count(path) != 0; }
    // False means there is nothing to prepare for this path, and prepared() then says true at
    // once. A path in prepares stays unready until the test sets ready.
    bool startPreparing(const std::string& path) override {
        if (!prepares.count(path)) return false;
        log_.push_back(name_ + " prepares " + path);
        return true;
    }
    bool prepared(const std::string& path) const override { return !prepares.count(path) || ready; }
    ReloadOutcome reloadDataFile(const std::string& path, TextureManager&) override {
        log_.push_back(name_ + " reloads " + path);
        // Without a scripted outcome the reload succeeds with the line "<name> took <path>". An
        // entry in outcomes replaces that, to make a reload fail or name a file it wrote.
        const auto found = outcomes.find(path);
        return found == outcomes.end() ? ReloadOutcome{ReloadOutcome::Kind::Reloaded, name_ + " took " + path, {}, {}}
                                       : found->second;
    }
    // The pointer reaches into section and holds until section is next changed. Null stands for a
    // user without settings, as textures is here.
    const char* settingsSection() const override { return section.empty() ? nullptr : section.c_str(); }
    ReloadOutcome applySettings(TextureManager&) override {
        log_.push_back(name_ + " applies [" + section + "]");
        return settingsOutcome;
    }

    std::vector<std::string> files;
    std::set<std::string> slow;
    std::set<std::string> prepares;  // away from the frame, until ready
    bool ready = false;
    std::map<std::string, ReloadOutcome> outcomes;
    std::string section;
    // The empty line adds nothing to what the listener hears, so tests of changed sections see
    // just the reloader's own lines.
    ReloadOutcome settingsOutcome{ReloadOutcome::Kind::Reloaded, "", {}, {}};

private:
    std::string name_;
    Log& log_;
};

// Keeps the two channels apart. The failed flag becomes a prefix of the notice, so comparing a Log
// covers it too; lines in said carry no such mark.
class FakeListener final : public ReloadListener {
public:
    void reloadSaid(const std::string& line) override { said.push_back(line); }
    void reloadNotice(const std::string& text, bool failed) override {
        notices.push_back((failed ? "FAILED " : "") + text);
    }
    Log said;
    Log notices;
};

// Settings text held in memory. Opens and closes are counted so that a test can check that they
// balance, also after an open that failed.
class FakeSettings final : public SettingsFileAccess {
public:
    bool open(std::string& out, std::string& why) override {
        ++opens;
        // A failed open fills why and leaves out as the caller passed it.
        if (!readable) {
            why = "damaged";
            return false;
        }
        out = text;
        return true;
    }
    void close() override { ++closes; }
    std::string text;
    bool readable = true;
    int opens = 0;
    int closes = 0;
};

// Answers by path from a set, without looking at bytes, so the test must fill copies before the
// poll that judges the file.
class FakeArchive final : public ArchiveCopies {
public:
    bool holdsArchiveCopy(const std::string& path) override { return copies.count(path) != 0; }
    std::set<std::string> copies;  // paths whose file now holds the archive's bytes
};

struct Reloading : ::testing::Test {
    // The lists overlap on purpose: data/stone.png has two users, data/arena.kelm is slow, and
    // [MUSIC] belongs to no user, so its changes have nobody to go to.
    Reloading() : textures("textures", log), scene("scene", log), editor("editor", log) {
        textures.files = {"data/stone.png", "data/hall/wood.png"};
        scene.files = {"data/arena.kelm", "data/stone.png"};
        scene.slow = {"data/arena.kelm"};
        scene.section = "ARENA";
        editor.files = {"data/demosynch.dat"};
        editor.section = "EDITOR";
        settings.text = "[ARENA]\nAMBIENT_COLOR=1 2 3\n[EDITOR]\nBPM=120\n[MUSIC]\nSOUNDTRACK=a.ogg\n";
    }
    DataReloader& make(bool withSettings = true) {
        DataReloaderDesc desc;
        desc.watcher = &watcher;
        desc.textures = &manager;
        desc.listener = &listener;
        desc.settings = withSettings ? &settings : nullptr;
        desc.archive = &archive;
        desc.users = {&textures, &scene, &editor};
        reloader = std::make_unique<DataReloader>(desc);
        reloader->start();
        // Drops the line about the start, so said holds what came of changes alone. Notices need
        // no clearing: the start gives none.
        listener.said.clear();
        return *reloader;
    }
    // Polls as frames would, every `stepMs`, up to `untilMs`; how many polls said the picture changed.
    int framesUntil(std::uint64_t untilMs, std::uint64_t stepMs = 16) {
        int changed = 0;
        // Stops at the last whole step. From 1000 up to 1300 in steps of 16 there are 18 polls and
        // the clock ends at 1288, where the next call goes on.
        while (watcher.now + stepMs <= untilMs) {
            watcher.now += stepMs;
            if (reloader->poll()) ++changed;
        }
        return changed;
    }

    Log log;
    test::FakeFileWatcher watcher;
    FakeListener listener;
    FakeSettings settings;
    FakeArchive archive;
    TextureManager manager;
    FakeUser textures;
    FakeUser scene;
    FakeUser editor;
    // Declared last and so destroyed first, while the watcher, listener and users it was given
    // pointers to still exist.
    std::unique_ptr<DataReloader> reloader;
};

TEST_F(Reloading, WatchesTheFoldersOfEveryShownFileAndSaysHowMany) {
    watcher.files["data/stone.png"].kind = FileState::Kind::Regular;
    FakeListener startListener;
    DataReloaderDesc desc;
    desc.watcher = &watcher;
    desc.textures = &manager;
    desc.listener = &startListener;
    desc.settings = &settings;
    desc.users = {&textures, &scene, &editor};
    DataReloader r(desc);
    r.start();
    // One watch per folder, not per file: four of the five files share data. data/stone.png counts
    // once although two users name it.
    EXPECT_EQ(watcher.log, (Log{"watch data", "watch data/hall"}));
    // demo.ini, stone, wood, arena, demosynch.
    EXPECT_EQ(r.watchedFiles(), 5u);
    EXPECT_TRUE(r.watches("data/demo.ini"));
    ASSERT_EQ(startListener.said.size(), 1u);
    EXPECT_EQ(startListener.said[0], "Reload: watching 5 data files in 2 folders (--no-watch turns it off)\n");
    EXPECT_TRUE(startListener.notices.empty()) << "the start is said on standard error only";
    EXPECT_EQ(settings.opens, 1) << "the settings as they are at the start, to compare with";
    EXPECT_EQ(settings.closes, 1);
}

TEST_F(Reloading, AFileIsReadOnceWholeAfterItHasBeenQuietFor200Ms) {
    make();
    // Written in two parts 100 ms apart: neither part alone is read.
    watcher.write("data/hall/wood.png");
    EXPECT_EQ(framesUntil(1100), 0);
    watcher.write("data/hall/wood.png");
    // The polls here end at 1288. The second write is first seen by the poll at 1112, so the quiet
    // ends at 1312 and the poll at 1320 reads. Counted from the first write, seen at 1016, the
    // poll at 1224 would have read half a file.
    EXPECT_EQ(framesUntil(1299), 0);
    EXPECT_TRUE(log.empty()) << "read before it settled";
    EXPECT_EQ(framesUntil(1400), 1);
    EXPECT_EQ(log, (Log{"textures reloads data/hall/wood.png"}));
    EXPECT_EQ(listener.said, (Log{"Reload: textures took data/hall/wood.png\n"}));
    EXPECT_EQ(listener.notices, (Log{"textures took data/hall/wood.png"}));
    EXPECT_EQ(framesUntil(3000), 0);
    EXPECT_EQ(log.size(), 1u) << "read once";
}

TEST_F(Reloading, EveryUserOfAFileTakesItTheImagesFirst) {
    make();
    watcher.write("data/stone.png");
    EXPECT_EQ(framesUntil(1300), 1);
    // Both users take the file in the same poll, which is why framesUntil() counts one change and
    // the two lines share one notice.
    EXPECT_EQ(log, (Log{"textures reloads data/stone.png", "scene reloads data/stone.png"}));
    EXPECT_EQ(listener.notices, (Log{"textures took data/stone.png; scene took data/stone.png"}));
}

TEST_F(Reloading, NothingChangedCostsNothing) {
    make();
    log.clear();
    const int reads = watcher.clockReads;
    for (int i = 0; i < 100; ++i) EXPECT_FALSE(reloader->poll());
    EXPECT_EQ(watcher.clockReads, reads) << "not even the clock is read";
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(listener.notices.empty());
    // A change to a file nobody shows (the journal of extracted copies) is nothing either.
    watcher.write("data/extracted-abcdef.journal");
    EXPECT_EQ(framesUntil(2000), 0);
    EXPECT_TRUE(log.empty());
}

TEST_F(Reloading, AFileAsItWasWhenReadIsNoChange) {
    // A loose file as it lay at the start, reported without a change.
    watcher.files["data/hall/wood.png"] = FileState{FileState::Kind::Regular, 1, 50, 10, 7, ""};
    // The state set above must be there before this call, since start() takes it as the one to
    // compare with.
    make();
    watcher.report("data/hall/wood.png");
    EXPECT_EQ(framesUntil(1300), 0);
    // The archive's copy, extracted for a reload and removed: events, no change.
    watcher.report("data/stone.png");
    // This path has no entry in watcher.files, neither at the start nor now, so both states are
    // the default one and compare equal.
    watcher.report("data/stone.png");
    EXPECT_EQ(framesUntil(2000), 0);
    EXPECT_TRUE(log.empty());
    // A loose file that came and went within the quiet time: no change either.
    watcher.write("data/arena.kelm");
    watcher.remove("data/arena.kelm");
    EXPECT_EQ(framesUntil(3000), 0);
    EXPECT_TRUE(log.empty());
}

TEST_F(Reloading, TheArchivesOwnBytesAreNoChange) {
    make();
    // Another run in the same folder extracts its copy and removes it again.
    archive.copies = {"data/stone.png"};
    // write() gives the file a new inode, so its state does differ from the start; what makes it
    // no change is that holdsArchiveCopy() says yes.
    watcher.write("data/stone.png");
    EXPECT_EQ(framesUntil(1300), 0);
    watcher.remove("data/stone.png");
    EXPECT_EQ(framesUntil(1600), 0);
    EXPECT_TRUE(log.empty());
    // A loose file of its own is a change; its removal, the archive's file back, another.
    archive.copies.clear();
    watcher.write("data/stone.png");
    EXPECT_EQ(framesUntil(1900), 1);
    watcher.remove("data/stone.png");
    EXPECT_EQ(framesUntil(2200), 1);
    EXPECT_EQ(log, (Log{"textures reloads data/stone.png", "scene reloads data/stone.png",
                        "textures reloads data/stone.png", "scene reloads data/stone.png"}));
}

TEST_F(Reloading, ALinkOrAFifoIsNeverReadAndWhatWasShownStays) {
    make();
    watcher.replaceWithOther("data/stone.png", "a symbolic link, not a regular file");
    watcher.replaceWithOther("data/arena.kelm", "a FIFO (named pipe), not a regular file");
    EXPECT_EQ(framesUntil(1300), 0);
    EXPECT_TRUE(log.empty());
    // The literals join into one string: refusals from the same poll share one notice with a
    // single FAILED in front. The slow scene file is refused without a "reading ... again" first.
    EXPECT_EQ(listener.notices,
              (Log{"FAILED data/stone.png: a symbolic link, not a regular file; not read, what was shown stays; "
                   "data/arena.kelm: a FIFO (named pipe), not a regular file; not read, what was shown stays"}));
    // A regular file there again is read.
    watcher.write("data/stone.png");
    EXPECT_EQ(framesUntil(1600), 1);
    EXPECT_EQ(log, (Log{"textures reloads data/stone.png", "scene reloads data/stone.png"}));
}

TEST_F(Reloading, PathsOutsideDataAndFoldersThatAreLinksAreNotWatched) {
    // Three of these lie outside data/, one of them only after its ".." is resolved; two lie below
    // a folder that cannot be watched. The last is data/c.png once its spelling is cleaned up, and
    // is the 1 file counted below.
    scene.files = {"../elsewhere/arena.kelm", "/tmp/x.kelm", "data/../data.kelm", "data/linked/a.png",
                   "data/linked/deeper/b.png", "./data//./c.png"};
    watcher.unwatchable["data/linked"] = "a symbolic link, not followed";
    FakeListener startListener;
    DataReloaderDesc desc;
    desc.watcher = &watcher;
    desc.textures = &manager;
    desc.listener = &startListener;
    desc.users = {&scene};
    DataReloader r(desc);
    r.start();
    EXPECT_EQ(watcher.log, (Log{"watch data", "watch data/linked"})) << "nothing below a link is tried";
    EXPECT_TRUE(r.watches("data/c.png"));
    EXPECT_FALSE(r.watches("data/../data.kelm"));
    EXPECT_EQ(startListener.said,
              (Log{"Reload: ../elsewhere/arena.kelm lies outside data/: changes to it are not taken while the demo runs\n",
                   "Reload: /tmp/x.kelm lies outside data/: changes to it are not taken while the demo runs\n",
                   "Reload: data/../data.kelm lies outside data/: changes to it are not taken while the demo runs\n",
                   // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one line, cut to fit
                   "Reload: data/linked: a symbolic link, not followed; changes to its files are not taken while the "
                   "demo runs\n",
                   "Reload: watching 1 data file in 1 folder (--no-watch turns it off)\n"}));
    EXPECT_FALSE(r.watches("data/linked/a.png"));
    // The user's own spelling reaches it.
    watcher.write("data/c.png");
    r.poll();
    // This reloader is local, so framesUntil(), which polls the fixture's, cannot be used and the
    // clock is moved by hand.
    watcher.now += 200;
    r.poll();
    EXPECT_EQ(log, (Log{"scene reloads ./data//./c.png"}));
}

TEST_F(Reloading, AFileThatDoesNotReadSaysWhyOnTheNoticeLine) {
    make();
    textures.outcomes["data/hall/wood.png"] = {ReloadOutcome::Kind::Failed,
                                              "data/hall/wood.png: not an image; the picture it had stays", {}, {}};
    watcher.write("data/hall/wood.png");
    EXPECT_EQ(framesUntil(1300), 0) << "nothing shown changed";
    EXPECT_EQ(listener.notices, (Log{"FAILED data/hall/wood.png: not an image; the picture it had stays"}));
    EXPECT_EQ(listener.said, (Log{"Reload: data/hall/wood.png: not an image; the picture it had stays\n"}));
    // Mended, it is read again.
    textures.outcomes.clear();
    watcher.write("data/hall/wood.png");
    EXPECT_EQ(framesUntil(1600), 1);
}

TEST_F(Reloading, ASlowReloadIsAnnouncedAFrameBeforeItIsDone) {
    make();
    watcher.write("data/arena.kelm");
    EXPECT_FALSE(reloader->poll());
    watcher.now += 200;
    // Exactly 200 ms is quiet enough. This poll gives the notice and returns false; reading at
    // once would hold up the frame that is to show it.
    EXPECT_FALSE(reloader->poll());
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(listener.notices, (Log{"reading data/arena.kelm again"}));
    // The next frame, with the notice on the screen.
    watcher.now += 16;
    EXPECT_TRUE(reloader->poll());
    EXPECT_EQ(log, (Log{"scene reloads data/arena.kelm"}));
    EXPECT_EQ(listener.notices.back(), "scene took data/arena.kelm");
}

TEST_F(Reloading, WhatIsPreparedAwayFromTheFrameIsTakenOnceReadyByEveryUser) {
    textures.prepares = {"data/stone.png"};
    make();
    watcher.write("data/stone.png");
    // scene needs no preparing, yet it waits as well: a file is handed to its users together, once
    // each of them is prepared.
    EXPECT_EQ(framesUntil(1300), 0);
    EXPECT_EQ(log, (Log{"textures prepares data/stone.png"}));
    EXPECT_TRUE(listener.said.empty());
    // Changed again while it is prepared: prepared again, still taken once.
    watcher.write("data/stone.png");
    EXPECT_EQ(framesUntil(1600), 0);
    EXPECT_EQ(log, (Log{"textures prepares data/stone.png", "textures prepares data/stone.png"}));
    textures.ready = true;
    watcher.now += 16;
    EXPECT_TRUE(reloader->poll());
    EXPECT_EQ(log, (Log{"textures prepares data/stone.png", "textures prepares data/stone.png",
                        "textures reloads data/stone.png", "scene reloads data/stone.png"}));
    EXPECT_EQ(listener.said, (Log{"Reload: textures took data/stone.png\n", "Reload: scene took data/stone.png\n"}));
    EXPECT_EQ(framesUntil(3000), 0) << "nothing more to take";
    EXPECT_EQ(log.size(), 4u);
}

TEST_F(Reloading, ChangedSectionsOfTheSettingsGoToTheirUsers) {
    make();
    // Section and key names in lower case and spaces around "=" still match [ARENA], whose value
    // did change. [MUSIC] and [NEW] differ too but have no user, so they are only spoken of.
    settings.text = "[arena]\nambient_color = 9 9 9\n[EDITOR]\nBPM=120\n[MUSIC]\nSOUNDTRACK=b.ogg\n[NEW]\nX=1\n";
    watcher.write("data/demo.ini");
    EXPECT_EQ(framesUntil(1300), 1);
    EXPECT_EQ(log, (Log{"scene applies [ARENA]"})) << "EDITOR did not change";
    EXPECT_EQ(listener.said, (Log{"Reload: data/demo.ini: [MUSIC] changed; it is read at the next start\n",
                                  "Reload: data/demo.ini: [NEW] changed; it is read at the next start\n"}));
    EXPECT_EQ(settings.closes, settings.opens) << "an extracted copy goes again";
    // The same text again: no section changed.
    log.clear();
    watcher.write("data/demo.ini");
    // The file has a new inode and is read again, but the comparison is by section, and none
    // differs.
    EXPECT_EQ(framesUntil(1600), 0);
    EXPECT_TRUE(log.empty());
    // A section removed is a change to it.
    settings.text = "[EDITOR]\nBPM=120\n";
    watcher.write("data/demo.ini");
    EXPECT_EQ(framesUntil(1900), 1);
    EXPECT_EQ(log, (Log{"scene applies [ARENA]"}));
}

TEST_F(Reloading, SettingsThatDoNotReadStayAsTheyWere) {
    make();
    settings.readable = false;
    watcher.write("data/demo.ini");
    EXPECT_EQ(framesUntil(1300), 0);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(listener.notices, (Log{"FAILED data/demo.ini: damaged; the settings stay as they were"}));
    EXPECT_EQ(settings.closes, settings.opens);
    // Compared with what was last read, not with the damaged file.
    settings.readable = true;
    settings.text = "[ARENA]\nAMBIENT_COLOR=1 2 3\n[EDITOR]\nBPM=100\n[MUSIC]\nSOUNDTRACK=a.ogg\n";
    watcher.write("data/demo.ini");
    EXPECT_EQ(framesUntil(1600), 1);
    // Had the failed read replaced the remembered settings, [ARENA] would count as changed as well
    // and scene would be in this log.
    EXPECT_EQ(log, (Log{"editor applies [EDITOR]"}));
}

TEST_F(Reloading, ANewSceneIsReadInTheNextFrameByItsUserOnly) {
    make();
    // The third field names a file to read next, which the reloader takes up in the following
    // poll.
    scene.settingsOutcome = {ReloadOutcome::Kind::Reloaded, "ARENA: reading data/hall.kelm", "data/hall.kelm", {}};
    settings.text = "[ARENA]\nSCENE=data/hall.kelm\n[EDITOR]\nBPM=120\n[MUSIC]\nSOUNDTRACK=a.ogg\n";
    watcher.write("data/demo.ini");
    EXPECT_FALSE(reloader->poll());
    watcher.now += 200;
    EXPECT_TRUE(reloader->poll());
    EXPECT_EQ(log, (Log{"scene applies [ARENA]"}));
    EXPECT_EQ(listener.notices.back(), "ARENA: reading data/hall.kelm");
    scene.files = {"data/hall.kelm"};
    watcher.files["data/hall.kelm"].kind = FileState::Kind::Regular;
    watcher.now += 16;
    // No change was reported for this file and only 16 ms have passed: a file named by an outcome
    // skips the quiet time.
    EXPECT_TRUE(reloader->poll());
    EXPECT_EQ(log.back(), "scene reloads data/hall.kelm");
    // The new file is watched from then on, as it lies now.
    EXPECT_TRUE(reloader->watches("data/hall.kelm"));
    // The users' files are gathered again after the reload, so the scene no longer named drops
    // out.
    EXPECT_FALSE(reloader->watches("data/arena.kelm"));
    watcher.report("data/hall.kelm");
    EXPECT_EQ(framesUntil(2000), 0) << "as it was read";
}

TEST_F(Reloading, WhatAReloadWroteItselfIsNotAChange) {
    scene.files.push_back("data/waterball.obj");
    scene.files.push_back("data/waterball.mesh");
    make();
    // The last field lists files the reload wrote itself. Their states are taken anew afterwards,
    // so the late report of the cache below finds nothing different; compared with the start, when
    // the cache was absent, it would cause a second reload.
    scene.outcomes["data/waterball.obj"] = {ReloadOutcome::Kind::Reloaded, "ball", {}, {"data/waterball.mesh"}};
    watcher.write("data/waterball.obj");
    // The reload writes the cache; its change arrives once the reload is over.
    watcher.files["data/waterball.mesh"] = FileState{FileState::Kind::Regular, 0, 77, 10, 5, ""};
    EXPECT_EQ(framesUntil(1300), 1);
    EXPECT_EQ(log, (Log{"scene reloads data/waterball.obj"}));
    watcher.report("data/waterball.mesh");
    EXPECT_EQ(framesUntil(1600), 0);
    EXPECT_EQ(log.size(), 1u);
    // A cache that someone else writes is a change.
    watcher.write("data/waterball.mesh");
    EXPECT_EQ(framesUntil(1900), 1);
    EXPECT_EQ(log.back(), "scene reloads data/waterball.mesh");
}

TEST_F(Reloading, ChangesLostOnTheWayAreLookedForInEveryFile) {
    make();
    watcher.files["data/hall/wood.png"].kind = FileState::Kind::Regular;
    watcher.files["data/hall/wood.png"].inode = 99;
    watcher.loseChanges();
    // No path was reported, only that changes were lost, so each watched file's state is compared
    // with the one remembered. The quiet time passes here as well before the file is read.
    EXPECT_EQ(framesUntil(1300), 1);
    EXPECT_EQ(log, (Log{"textures reloads data/hall/wood.png"})) << "only the file that differs";
}

}  // namespace
}  // namespace kelm
