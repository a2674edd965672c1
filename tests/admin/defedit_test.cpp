// The definition-file editor behind the options dialog's buttons: the stored
// text in the memo editor, stored back after the question; the record locked
// while it is open; a store that fails keeps the edited text.
#include <sys/wait.h>
#include <unistd.h>

#include "admin/defedit.h"
#include "options_env.h"
#include "support/child_holder.h"
#include "tables/access.h"
#include "tables/store.h"
#include "ui/anchored.h"

namespace pyx::admintest {
namespace {

struct Editor {
    gui::XbpDialog* dlg = nullptr;
    VykXbpMLE* mle = nullptr;
};

Editor findEditor() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* d = dynamic_cast<gui::XbpDialog*>(gui::XbpWindow::fromWidget(w));
        if (!d || d->status() != gui::XBP_STAT_CREATE || !d->drawingArea() || !w->isVisible()) continue;
        for (gui::XbpWindow* c : d->drawingArea()->childList())
            if (auto* m = dynamic_cast<VykXbpMLE*>(c)) return {d, m};
    }
    return {};
}

// Acts on each editor that comes up, in turn: the step gets the editor and
// its text at opening, and posts what the user does.
class EditorActor {
public:
    using Step = std::function<void(Editor, const std::string& text)>;
    explicit EditorActor(std::vector<Step> steps) : steps_(std::move(steps)) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            Editor e = findEditor();
            if (!e.dlg || next_ >= steps_.size()) return;
            // A new editor may stand where the last one was: marked on its widget.
            QWidget* w = e.dlg->widget();
            if (!w || w->property("pyxActed").toBool()) return;
            w->setProperty("pyxActed", true);
            titles.push_back(e.dlg->getTitle());
            texts.push_back(e.mle->getData().str());
            steps_[next_++](e, texts.back());
        });
        timer_.start();
    }
    std::vector<std::string> titles, texts;
    size_t opened() const { return next_; }

private:
    std::vector<Step> steps_;
    size_t next_ = 0;
    QTimer timer_;
};

void typeInto(Editor e, const std::string& s) {
    for (unsigned char c : s)
        gui::PostAppEvent(gui::xbeP_Keyboard, xb::Value(c == '\n' ? gui::xbeK_ENTER : int(c)), {}, e.mle);
}
void closeEditor(Editor e) { gui::PostAppEvent(gui::xbeP_Close, {}, {}, e.dlg); }

std::string storedText(const std::string& id) {
    std::string s;
    return IN_READ(id, s) == 1 ? s : std::string("<none>");
}

// "Zeitbuchungen Import" on the technical page: the definition that is not
// stored yet opens empty, is typed and stored with CR LF lines.
TEST_F(OptionsDialogTest, TheImportButtonEditsAndStoresItsDefinition) {
    ASSERT_EQ(storedText("ZBU.IDD"), "<none>");
    admin::Optionen* d = open();
    ASSERT_NE(d, nullptr);
    EditorActor actor({[](Editor e, const std::string&) {
        typeInto(e, "[STEUERUNG]\nix_Modus:=1\n");
        closeEditor(e);
    }});
    press(d->BtnZBuImp);
    serve(300, [&] { return actor.opened() == 1 && boxes.seen.size() == 1; });
    ASSERT_EQ(actor.opened(), 1u);
    EXPECT_EQ(actor.titles[0], "Zeitbuchungen Import");
    EXPECT_EQ(actor.texts[0], "");
    ASSERT_EQ(boxes.seen.size(), 1u);  // the question, answered Yes (its default)
    EXPECT_EQ(boxes.seen[0].text, llr("INEDSPC_FT_I"));
    EXPECT_EQ(storedText("ZBU.IDD"), "[STEUERUNG]\r\nix_Modus:=1\r\n");
    EXPECT_FALSE(d->BtnOk->isEnabled());  // opening a stored text is no change of the options
    cancel(d);
}

TEST_F(OptionsDialogTest, ClosingUnchangedOrAnsweringNoStoresNothing) {
    admin::Optionen* d = open();
    ASSERT_NE(d, nullptr);
    const std::string stored = storedText("USR.IDD");
    ASSERT_NE(stored, "<none>");
    EditorActor actor({[](Editor e, const std::string&) { closeEditor(e); },
                       [](Editor e, const std::string&) {
                           typeInto(e, "x");
                           closeEditor(e);
                       }});
    press(d->BtnUsrImp);
    serve(300, [&] { return actor.opened() == 1; });
    serve(50);
    EXPECT_EQ(actor.texts[0], stored);
    EXPECT_TRUE(boxes.seen.empty());  // unchanged: no question
    boxes.script = {QMessageBox::No};
    press(d->BtnUsrImp);
    serve(300, [&] { return boxes.seen.size() == 1; });
    EXPECT_EQ(storedText("USR.IDD"), stored);
    cancel(d);
}

// Another workstation has ZBU.IDD open in its editor: 5 seconds of retries,
// then the retry question; No opens no editor.
TEST_F(OptionsDialogTest, ATextOpenInAnotherEditorWaitsFiveSecondsThenAsks) {
    std::string def = "[STEUERUNG]\r\n";
    ASSERT_TRUE(IN_SAVE("ZBU.IDD", def));
    test::ChildHolder holder([&] {
        int area = 0;
        OpenArgs o;
        o.nArea = &area;
        std::string t;
        if (IN_USE(true, o) <= 0 || IN_READ("ZBU.IDD", t, area) != 1) return false;
        dbe::DBSELECTAREA(area);
        return dbe::RLOCK();
    });
    ASSERT_TRUE(holder.ok());
    const int sleepsBefore = clock.sleeps();
    int sleepsAtQuestion = -1;
    screen.onBox = [&] { sleepsAtQuestion = clock.sleeps(); };
    screen.answers = {XBPMB_RET_NO};
    EditorActor actor({[](Editor e, const std::string&) { closeEditor(e); }});
    admin::IN_Edit(main.get(), "Zeitbuchungen Import", "ZBU.IDD");
    serve(50);
    ASSERT_EQ(screen.boxes.size(), 1u);
    EXPECT_NE(screen.boxes[0].title.find("(R)"), std::string::npos);
    // Half-second retries for five seconds before the question.
    EXPECT_GE(sleepsAtQuestion - sleepsBefore, 10);
    EXPECT_EQ(actor.opened(), 0u);
    holder.release();
}

// The store fails (another workstation holds the whole store locked while
// the text is new): Cancel in the failure box opens the editor again with
// the edited text, so nothing typed is lost.
TEST_F(OptionsDialogTest, AFailedStoreKeepsTheEditedText) {
    const std::string file = dir + "QVI.DBF";
    test::ChildHolder holder([&] {
        dbe::DBUSEAREA(true, "", file, "", true, false);
        return dbe::FLOCK();
    });
    ASSERT_TRUE(holder.ok());
    EditorActor actor({[](Editor e, const std::string&) {
                           typeInto(e, "neu");
                           closeEditor(e);
                       },
                       [](Editor e, const std::string&) { closeEditor(e); }});
    // Yes to store, Cancel in the failure box, then No to the second question.
    boxes.script = {QMessageBox::Yes, QMessageBox::Cancel, QMessageBox::No};
    admin::IN_Edit(main.get(), "Zeitbuchungen Import", "ZBU.IDD");
    serve(50);
    ASSERT_EQ(actor.opened(), 2u);
    EXPECT_EQ(actor.texts[1], "neu");
    ASSERT_EQ(boxes.seen.size(), 3u);
    EXPECT_NE(boxes.seen[1].text.find(llr("IC_DATNIGESP")), std::string::npos);
    holder.release();
    EXPECT_EQ(storedText("ZBU.IDD"), "<none>");
}

}  // namespace
}  // namespace pyx::admintest
