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

#include "support/bookings_env.h"

#include "app/entries.h"
#include "app/mainvars.h"
#include "clock/clockexport.h"
#include "clock/dayevents.h"
#include "dialogs/textfiles.h"
#include "platform/xbase/rtl.h"
#include "support/child_holder.h"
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
class FileLockerProcess : public ChildHolder {
public:
    explicit FileLockerProcess(const std::string& path)
        : ChildHolder([&] {
              const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0666);
              return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
          }) {}
    bool locked() const { return ok(); }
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
