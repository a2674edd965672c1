// The terminal import's backups and markers as files in a directory: which
// backups a run takes up and in what order, which it leaves to another run,
// the names a file moves to, and the lock that lets one import run at a time.
#include "admin/izbackups.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/xbase/dates.h"
#include "support/child_holder.h"
#include "support/temp_dir.h"

namespace pyx {
namespace {

namespace fs = std::filesystem;

class ImportBackups : public ::testing::Test {
protected:
    void SetUp() override {
        dir = test::makeTempDir("pyx_izbk");
        ASSERT_FALSE(dir.empty());
        // Names are appended to dir as plain text, so it must end in a slash. Without it the files
        // would land beside the directory, where TearDown does not remove them.
        dir += "/";
    }
    void TearDown() override { fs::remove_all(dir); }
    void put(const std::string& name, const std::string& text = "x") { std::ofstream(dir + name) << text; }
    std::vector<std::string> names(const std::vector<std::string>& paths) {
        std::vector<std::string> out;
        for (const auto& p : paths) out.push_back(fs::path(p).filename().string());
        return out;
    }
    std::string dir;
};

TEST_F(ImportBackups, UnfinishedBackupsAreTakenUpOldestFirstAndOthersLeftAlone) {
    struct Case {
        const char* name;
        std::vector<std::string> files;     // made in the directory
        std::vector<std::string> taken;     // the backups the run takes up, in order
        std::vector<std::string> dropped;   // markers gone afterwards
    };
    const std::vector<Case> cases = {
        {"older day and number first",
         {"IZ250310.002", "IZ250310.002.RUN", "IZ250309.001", "IZ250309.001.RUN", "IZ250310.001",
          "IZ250310.001.RUN"},
         {"IZ250309.001", "IZ250310.001", "IZ250310.002"},
         {}},
        {"a backup whose run ended (no marker) is not read again", {"IZ250309.001", "IZ250310.001", "IZ250310.001.RUN"},
         {"IZ250310.001"}, {}},
        {"a marker without its backup (a run ended before the move) is dropped", {"IZ250309.001.RUN"}, {},
         {"IZ250309.001.RUN"}},
        {"names that are no backups are not touched", {"IZ2503.RUN", "XY250309.001.RUN", "IZ25030A.001.RUN"}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one directory. A backup and marker left from the case before would be
        // taken up as well and spoil the expected list.
        for (auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
        for (const auto& f : c.files) put(f);
        admin::iz::HeldMarkers held;
        const admin::iz::Unfinished u = admin::iz::unfinishedBackups(dir + "MELDUNG.BDE", held);
        EXPECT_FALSE(u.busy);
        EXPECT_TRUE(u.refused.empty()) << u.refused;
        EXPECT_EQ(names(u.backups), c.taken);
        // A file not listed as dropped must still be there, so this also shows that the search
        // deletes neither backups nor names it does not know.
        for (const auto& f : c.files) {
            const bool gone = std::find(c.dropped.begin(), c.dropped.end(), f) != c.dropped.end();
            EXPECT_EQ(fs::exists(dir + f), !gone) << f;
        }
    }
}

// A marker another run holds: that run is taking its backup up, so this
// one must not book a newer file before it.
TEST_F(ImportBackups, AMarkerAnotherRunHoldsMakesTheRunBusy) {
    put("IZ250309.001");
    put("IZ250309.001.RUN");
    const std::string marker = dir + "IZ250309.001.RUN";
    test::ChildHolder other([&] {
        // The descriptor is left open because a flock lock ends with its open file: closing it
        // here would free the marker before the check. LOCK_NB makes the lambda return false at
        // once, instead of waiting, if the lock cannot be had.
        const int fd = ::open(marker.c_str(), O_RDONLY);
        return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    });
    ASSERT_TRUE(other.ok());
    admin::iz::HeldMarkers held;
    EXPECT_TRUE(admin::iz::unfinishedBackups(dir + "MELDUNG.BDE", held).busy);
    other.release();
    admin::iz::HeldMarkers again;
    // The files are the same as in the busy call, so what made that run busy was the lock and not
    // the marker's presence. A marker nobody holds stands for a run that broke off, and its backup
    // is taken up.
    const admin::iz::Unfinished u = admin::iz::unfinishedBackups(dir + "MELDUNG.BDE", again);
    EXPECT_FALSE(u.busy);
    EXPECT_EQ(names(u.backups), std::vector<std::string>{"IZ250309.001"});
}

TEST_F(ImportBackups, TheFileMovesToTheFirstFreeNameWithItsMarkerAndTheEndRemovesTheMarker) {
    struct Case {
        const char* name;
        std::vector<std::string> there;
        std::string backup;
    };
    // In the second case number 001 is taken by a backup and 002 only by a marker, so the file
    // goes to 003. A marker alone is enough to make a number unusable.
    const std::vector<Case> cases = {
        {"the day's first", {}, "IZ250310.001"},
        {"past a backup and a marker left without one", {"IZ250310.001", "IZ250310.002.RUN"}, "IZ250310.003"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
        for (const auto& f : c.there) put(f, "older");
        put("MELDUNG.BDE", "lines");
        admin::iz::HeldMarkers held;
        const admin::iz::Moved m = admin::iz::moveToBackup(dir + "MELDUNG.BDE", xb::makeDate(2025, 3, 10), held);
        EXPECT_TRUE(m.cause.empty()) << m.cause;
        EXPECT_EQ(fs::path(m.backup).filename().string(), c.backup);
        EXPECT_FALSE(fs::exists(dir + "MELDUNG.BDE"));
        EXPECT_TRUE(fs::exists(dir + c.backup + ".RUN"));
        // The older files must keep their text: a move or a new marker that overwrote one would
        // show here.
        for (const auto& f : c.there) {
            std::ifstream in(dir + f);
            std::string kept;
            in >> kept;
            EXPECT_EQ(kept, "older") << f;
        }
        admin::iz::endBackup(m.backup, false);
        EXPECT_FALSE(fs::exists(dir + c.backup + ".RUN"));
        EXPECT_TRUE(fs::exists(dir + c.backup));
    }
    // The last case moved MELDUNG.BDE away, so this call finds no file to move. It must answer
    // with an empty backup name and a cause that names the file.
    admin::iz::HeldMarkers held;
    const admin::iz::Moved none = admin::iz::moveToBackup(dir + "MELDUNG.BDE", xb::makeDate(2025, 3, 10), held);
    EXPECT_TRUE(none.backup.empty());
    EXPECT_NE(none.cause.find("MELDUNG.BDE"), std::string::npos) << none.cause;
}

TEST_F(ImportBackups, OneImportLockPerDataDirectoryAtATime) {
    {
        // Both locks are alive in this block, so the second is refused even within the same
        // process. The end of the block destroys them, and the lock taken afterwards shows that
        // the destructor lets go.
        const admin::iz::ImportLock first(dir);
        ASSERT_EQ(first.state(), admin::iz::ImportLock::State::Held) << first.cause();
        const admin::iz::ImportLock second(dir);
        EXPECT_EQ(second.state(), admin::iz::ImportLock::State::Busy);
    }
    const admin::iz::ImportLock after(dir);
    EXPECT_EQ(after.state(), admin::iz::ImportLock::State::Held);
}

}  // namespace
}  // namespace pyx
