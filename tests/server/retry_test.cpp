// The retry question of a lock held by another workstation, with the real
// box on the screen (offscreen): the same title, text and buttons, a Yes
// that fails brings the box back, a Yes once the holder has let go takes
// the lock; on a data directory and on a server session alike.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <filesystem>

#include "app/dbesys.h"
#include "app/pgsession.h"
#include "app/registerall.h"
#include "platform/dbe/dbe.h"
#include "platform/dbe/files.h"
#include "platform/gui/app.h"
#include "platform/xbase/codepage.h"
#include "server/server_env.h"
#include "tables/access.h"
#include "tables/globals.h"
#include "tables/prompt.h"

namespace pyx {
namespace {

namespace fs = std::filesystem;

enum class Hold { Record, File };

// Another workstation, in a process of its own, holding a lock on the table
// until it is told to let go.
class Holder {
public:
    Holder(const std::string& table, const std::string& location, Hold hold) {
        if (::pipe(up_) != 0 || ::pipe(down_) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(up_[0]);
            ::close(down_[1]);
            dbe::Workspace w;
            dbe::WorkspaceSwitch sw(w);
            std::shared_ptr<ServerSession> s;
            if (!location.empty()) s = app::openServerSession(app::connectionString(location));
            char ok = '0';
            try {
                dbe::DBUSEAREA(true, "", table, "", true, false);
                dbe::DBGOTO(1);
                if (hold == Hold::Record ? dbe::RLOCK() : dbe::FLOCK()) ok = '1';
            } catch (...) {
            }
            (void)!::write(up_[1], &ok, 1);
            char c;
            (void)!::read(down_[0], &c, 1);
            dbe::DBUNLOCK();
            (void)!::write(up_[1], "2", 1);
            (void)!::read(down_[0], &c, 1);
            ::_exit(0);
        }
        ::close(up_[1]);
        ::close(down_[0]);
        char c = 0;
        held_ = ::read(up_[0], &c, 1) == 1 && c == '1';
    }
    ~Holder() {
        if (pid_ <= 0) return;
        ::close(down_[1]);
        ::close(up_[0]);
        ::waitpid(pid_, nullptr, 0);
    }
    bool held() const { return held_; }
    // Lets go and waits until it has.
    bool release() {
        char c = 0;
        return ::write(down_[1], "r", 1) == 1 && ::read(up_[0], &c, 1) == 1 && c == '2';
    }

private:
    int up_[2] = {-1, -1}, down_[2] = {-1, -1};
    pid_t pid_ = -1;
    bool held_ = false;
};

struct Shown {
    std::string title, text;
    bool yesNo = false;
    bool warning = false;
};

class RetryBox : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        gui::ensureApplication();
        app::installProgramHooks();  // the program's own box for the question
        prev = dbe::setWorkspace(&ws);
        exclusiv = false;
        if (GetParam()) {
            ASSERT_FALSE(servertest::clusterLocation().empty()) << "no test cluster (run through ctest)";
            location = servertest::clusterLocation();
            server = servertest::attach();
            ASSERT_TRUE(server);
            dir = location + "/";
        } else {
            local = fs::temp_directory_path() / ("pyx_retry_" + std::to_string(::getpid()));
            fs::remove_all(local);
            fs::create_directories(local);
            dir = local.string() + "/";
        }
        table = dir + "RETRYT.DBF";
        dbe::eraseTableFile(table);
        dbe::DBCREATE(table, dbe::Structure{{"WHO", 'C', 8, 0}});
        dbe::DBUSEAREA(true, "", table, "", true, false);
        for (int i = 0; i < 3; ++i) {
            dbe::DBAPPEND();
            dbe::fieldPut("WHO", xb::Value("row" + std::to_string(i)));
        }
        DBCU();
        dbe::DBGOTO(1);
    }
    void TearDown() override {
        dbe::DBCLOSEALL();
        dbe::setWorkspace(prev);
        servertest::detach(server);
        if (!local.empty()) fs::remove_all(local);
    }

    // Runs LOCKED(mode) with the box answered Yes each time it shows; the
    // holder lets go after the box has come the second time.
    bool answerYes(const std::string& mode, Holder& holder, std::vector<Shown>& shown) {
        QTimer timer;
        bool busy = false;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (busy) return;
            QMessageBox* box = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) box = b;
            if (!box || box->property("seen").toBool()) return;
            box->setProperty("seen", true);
            busy = true;
            Shown s;
            s.title = box->windowTitle().toStdString();
            s.text = box->text().toStdString();
            s.yesNo = box->button(QMessageBox::Yes) && box->button(QMessageBox::No);
            s.warning = box->icon() == QMessageBox::Warning;
            shown.push_back(s);
            if (shown.size() == 2) holder.release();
            QAbstractButton* yes = box->button(QMessageBox::Yes);
            if (shown.size() > 3 || !yes)
                box->button(QMessageBox::No) ? box->button(QMessageBox::No)->click() : box->reject();
            else
                yes->click();
            busy = false;
        });
        timer.start(20);
        return LOCKED(mode);
    }

    bool locked(int64_t recno) { return dbe::workspace().area().isLocked(recno); }

    std::string location, dir, table;
    fs::path local;
    std::shared_ptr<dbe::pg::Server> server;
    dbe::Workspace ws;
    dbe::Workspace* prev = nullptr;
};

TEST_P(RetryBox, ALockHeldElsewhereAsksAgainUntilTheHolderHasLetGo) {
    struct Case {
        const char* mode;
        Hold hold;
        const char* title;
    } cases[] = {
        {"R", Hold::Record, "Datenzugriff nicht gelungen! (R)"},
        {"f", Hold::Record, "Datenzugriff nicht gelungen! (F)"},
        {"A", Hold::File, "Datenzugriff nicht gelungen! (A)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        dbe::DBGOTO(1);
        Holder holder(table, location, c.hold);
        ASSERT_TRUE(holder.held());
        // The timed retry gives up while the other holds the lock.
        EXPECT_FALSE(std::string(c.mode) == "A" ? ADD_REC(0.5) : REC_LOCK(0.5));
        std::vector<Shown> shown;
        EXPECT_TRUE(answerYes(c.mode, holder, shown));
        ASSERT_EQ(shown.size(), 2u);  // the first Yes met the lock still held
        for (const Shown& s : shown) {
            EXPECT_EQ(s.title, c.title);
            EXPECT_EQ(s.text, xb::cp850ToUtf8("Soll der Zugriff erneut versucht werden?"));
            EXPECT_TRUE(s.yesNo);
            EXPECT_TRUE(s.warning);
        }
        if (std::string(c.mode) == "A") {
            EXPECT_EQ(dbe::LASTREC(), 4);
            EXPECT_EQ(dbe::RECNO(), 4);
            EXPECT_TRUE(locked(4));
        } else if (std::string(c.mode) == "R") {
            EXPECT_TRUE(locked(1));
        }
        dbe::DBUNLOCK();
    }
}

INSTANTIATE_TEST_SUITE_P(BothDrivers, RetryBox, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Server" : "Files"; });

}  // namespace
}  // namespace pyx
