#pragma once
// Fixture of the day-event, export and note tests: the booking fixture's data
// directory with a user (number 17, employee number 17) and the subjects 4711
// "Assembly" and 4712 "Wartung", the export settings pointed into the
// directory, and the error log caught.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "../bookings/bookings_env.h"

#include "app/entries.h"
#include "app/mainvars.h"
#include "platform/xbase/rtl.h"
#include "clock/clockexport.h"
#include "clock/dayevents.h"
#include "common/textfiles.h"
#include "tables/dirs.h"

namespace pyx::test {

inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline bool fileThere(const std::string& path) { return std::filesystem::exists(path); }

// Another workstation: a process of its own that opens the file and keeps
// other writers out (as the export's own open does) until released.
class FileLockerProcess {
public:
    explicit FileLockerProcess(const std::string& path) {
        int toChild[2], toParent[2];
        if (::pipe(toChild) != 0 || ::pipe(toParent) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(toChild[1]);
            ::close(toParent[0]);
            const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0666);
            char ok = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? '1' : '0';
            (void)!::write(toParent[1], &ok, 1);
            char c;
            (void)!::read(toChild[0], &c, 1);
            ::_exit(0);
        }
        ::close(toChild[0]);
        ::close(toParent[1]);
        release_ = toChild[1];
        char ok = '0';
        if (::read(toParent[0], &ok, 1) == 1) locked_ = ok == '1';
        ::close(toParent[0]);
    }
    ~FileLockerProcess() { release(); }
    bool locked() const { return locked_; }
    void release() {
        if (pid_ <= 0) return;
        char c = 'x';
        (void)!::write(release_, &c, 1);
        ::close(release_);
        int st = 0;
        ::waitpid(pid_, &st, 0);
        pid_ = 0;
    }

private:
    pid_t pid_ = 0;
    int release_ = -1;
    bool locked_ = false;
};

class ClockIoTest : public BookingsTest {
protected:
    void SetUp() override {
        BookingsTest::SetUp();
        registerDayEvents();
        openUD({{"ANNA", 17}});
        dbe::DBSELECTAREA("UD");
        onUser("ANNA");
        ASSERT_TRUE(dbe::RLOCK());
        dbe::fieldPut("DNNR", xb::Value(17));
        dbe::DBCOMMIT();
        dbe::DBUNLOCK();
        addUser("BERT", 5, "Bert", "Adler");
        onUser("ANNA");
        openBZ({{4711, "Assembly"}, {4712, "Wartung"}});
        onSubject(4711);
        c_UsrP = dir;
        Ti_EZX = true;
        EZX_Separator = ";";
        EZX_Terminator = "\r\n";
        EZX_Dateiname = dir + "Zeit.TXT";
        EZX_Bedingung = ".t.";
        aEZXDef = app::defaultExportFields();
        setFileErrorLog([this](const std::string& m) { logged.push_back(m); });
    }
    void TearDown() override {
        setFileErrorLog({});
        BookingsTest::TearDown();
    }
    void onSubject(double nr) {
        dbe::WorkArea* a = dbe::workspace().findAlias("BZ");
        ASSERT_NE(a, nullptr);
        a->ordSetFocus(1);
        ASSERT_TRUE(a->seek(xb::Value(nr)));
    }
    std::string exportFile() const { return dir + "Zeit.TXT"; }
    std::string pendingFile() const { return dir + "ZeitTmp.TXT"; }
    const xb::Date day = ymd(2025, 1, 15);
    std::vector<std::string> logged;
};

}  // namespace pyx::test
