// Direct printer control: status sentences, the exact printer name test, the
// messages and the print dialog of the opening, and the raw bytes that reach
// the spooler.
#include <QPrintDialog>
#include <QPrinter>

#include "print_env.h"

#include "print/directprint.h"

namespace pyx::test {
namespace {

// One pair for each job handed to the spooler hook; the second part holds the bytes, which the
// tests compare.
struct Spooled {
    std::vector<std::pair<std::string, std::string>> jobs;
};

class DirectPrintTest : public PrintTest {
protected:
    void SetUp() override {
        makeTables = false;
        PrintTest::SetUp();
        print::setRawSpooler([this](const std::string& p, const std::string& b) {
            spooled.jobs.emplace_back(p, b);
            return true;
        });
        // The list is copied from installed at each call, so a test can change installed and the
        // next lookup sees it.
        print::setPrinterList([this] { return installed; });
    }
    void TearDown() override {
        // Both hooks capture this fixture, so they are removed before it is destroyed.
        print::setRawSpooler({});
        print::setPrinterList({});
        PrintTest::TearDown();
    }
    Spooled spooled;
    std::vector<std::string> installed{"Laser 1", "HP"};
};

// Answers the print dialog that comes up while it lives.
class PrintDialogAnswer {
public:
    explicit PrintDialogAnswer(bool accept) : accept_(accept) {
        // The dialog runs its own event loop inside the call under test, so the answer has to come
        // from a timer. With interval 0 it fires whenever that loop is idle. The object must
        // therefore exist before the call that opens the dialog.
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* d = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            // The cast gives null for other modal windows, such as message boxes. Until the print
            // dialog is on screen a tick does nothing and the next one tries again.
            if (!d || !d->isVisible()) return;
            ++shown;
            if (accept_) {
                // PDF output keeps the accepted printer independent of a real device.
                d->printer()->setOutputFormat(QPrinter::PdfFormat);
                d->printer()->setPrinterName("Chosen");
                d->accept();
            } else {
                d->reject();
            }
        });
        timer_.start();
    }
    int shown = 0;

private:
    bool accept_;
    QTimer timer_;
};

TEST_F(DirectPrintTest, StatusSentences) {
    struct Case {
        int code;
        const char* text;
    } cases[] = {
        {1, "Der Drucker ist Online und bereit zum Drucken"},
        {0, "Der Drucker wurde angehalten"},
        {-1, "Der Drucker ist beschäftigt"},
        {-2, "Der Drucker braucht Wartung oder wird gerade gewartet"},
        {-3, "Es gibt kein Papier mehr"},
        {-4, "Der Drucker ist z.Z. nicht bereit!"},
        {-5, "Der Drucker ist nicht verfügbar"},
        {-6, "Der Drucker meldet einen Fehler"},
        {-7, "Der Drucker befindet sich im Offline Status"},
        {5, "Unbekannter Druckerstatus"},
        {-8, "Unbekannter Druckerstatus"},
    };
    // The sentences come in code page 850 and the literals are UTF-8, so they are converted before
    // comparing. Codes on either side of the known range, 5 and -8, get the same fallback
    // sentence.
    for (const auto& c : cases) EXPECT_EQ(xb::cp850ToUtf8(DRUSTATUS(c.code)), c.text) << c.code;
}

TEST_F(DirectPrintTest, APrinterExistsOnlyUnderItsExactName) {
    struct Case {
        const char* name;
        bool found;
    } cases[] = {{"Laser 1", true}, {"HP", true},   {"laser 1", false}, {"Laser 1 ", false},
                 {"Laser", false},  {"", false},    {"hp", false}};
    // Case, a trailing blank and a mere beginning of the name each make the lookup fail.
    for (const auto& c : cases) EXPECT_EQ(DRUEXIST(c.name), c.found) << c.name;
    installed.clear();
    EXPECT_FALSE(DRUEXIST("HP"));
}

TEST_F(DirectPrintTest, ControlSequencesReachTheSpoolerUnchanged) {
    gui::XbpPrinter p;
    auto qp = std::make_unique<QPrinter>();
    qp->setOutputFormat(QPrinter::PdfFormat);
    p.adopt(std::move(qp));
    // The sequence is a list of decimal byte values: 27,64 becomes 1B 40. A blank after a comma,
    // as in the next call, is skipped.
    DRUESCSEQ(p, "27,64");
    ASSERT_EQ(spooled.jobs.size(), 1u);
    EXPECT_EQ(spooled.jobs[0].second, std::string("\x1b\x40"));
    DRUESCSEQ(p, "27, 69,0,255");
    ASSERT_EQ(spooled.jobs.size(), 2u);
    // The length is given because the literal holds a zero byte; without it the string would end
    // after two bytes.
    EXPECT_EQ(spooled.jobs[1].second, std::string("\x1b\x45\x00\xff", 4));
    // An empty sequence sends nothing at all.
    DRUESCSEQ(p, "");
    EXPECT_EQ(spooled.jobs.size(), 2u);
    EXPECT_EQ(print::sequenceBytes("13,10,12"), "\r\n\f");
}

TEST_F(DirectPrintTest, AMissingPrinterIsReportedAndMayBeChosen) {
    {
        // Each block has its own Boxes, so its count of messages starts at zero.
        Boxes boxes;
        // The second argument allows messages, the third offers the print dialog.
        EXPECT_EQ(DRUINIT("Nadel", true, false), nullptr);
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].title, "Drucker");
        EXPECT_EQ(boxes.seen[0].text, "Der Drucker existiert nicht!: Nadel");
    }
    {
        // Without messages, nothing is shown.
        Boxes boxes;
        EXPECT_EQ(DRUINIT("Nadel", false, false), nullptr);
        EXPECT_TRUE(boxes.seen.empty());
    }
    {
        // The dialog cancelled: no printer and no second message.
        Boxes boxes;
        PrintDialogAnswer dialog(false);
        EXPECT_EQ(DRUINIT("Nadel", true, true), nullptr);
        EXPECT_EQ(dialog.shown, 1);
        // This one is the notice about the missing printer, which comes up as well when the dialog
        // is offered.
        EXPECT_EQ(boxes.seen.size(), 1u);
    }
    {
        // A printer chosen there is returned and named in a message.
        Boxes boxes;
        PrintDialogAnswer dialog(true);
        auto p = DRUINIT("Nadel", true, true);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(dialog.shown, 1);
        // First the missing printer, then the chosen one.
        ASSERT_EQ(boxes.seen.size(), 2u);
        EXPECT_EQ(boxes.seen[1].title, "Druckerauswahl");
        // Built from the returned printer's own name and status, since both may differ between
        // machines.
        EXPECT_EQ(boxes.seen[1].text,
                  "Es wurde folgender Drucker ausgewählt: " + p->devName() + "\n\rStatus: " +
                      xb::cp850ToUtf8(DRUSTATUS(p->status())));
    }
    {
        // Sending to a missing printer: no message, nothing sent when the
        // dialog is cancelled; the chosen printer gets the bytes.
        Boxes boxes;
        {
            // The inner block ends this answer before the accepting one begins; two live timers
            // would compete for the same dialog.
            PrintDialogAnswer dialog(false);
            DRULADEAUF("Nadel", "27,64");
            EXPECT_EQ(dialog.shown, 1);
        }
        EXPECT_TRUE(spooled.jobs.empty());
        {
            PrintDialogAnswer dialog(true);
            DRULADEAUF("Nadel", "27,64");
        }
        // The cancelled attempt left nothing behind, so the one job comes from the chosen printer.
        ASSERT_EQ(spooled.jobs.size(), 1u);
        EXPECT_EQ(spooled.jobs[0].second, "\x1b\x40");
        EXPECT_TRUE(boxes.seen.empty());
    }
}

}  // namespace
}  // namespace pyx::test
