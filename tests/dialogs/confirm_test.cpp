// The confirmation window: default button, hot keys, Esc, time-out on an
// injected clock, the geometry rule, and the tone kinds.
#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>

#include "dialogs/confirm.h"
#include "platform/xbase/runtime.h"
#include "support/guitest.h"

namespace pyx {
namespace {

using Buttons = std::vector<gui::XbpPushButton*>;

// Each reading is one second later than the one before.
class SteppingClock : public xb::Clock {
public:
    double now = 1000;
    double secondsSinceMidnight() override { return now += 1; }
    xb::Date today() override { return {}; }
    void sleepHundredths(int) override {}
};

class SicherTest : public gui::test::GuiTest {
protected:
    void SetUp() override {
        xb::setClock(&clock);
        setTonePlayer([this](int hz, int ticks) { tones.emplace_back(hz, ticks); });
        owner = makeDialog({300, 200});
    }
    void TearDown() override {
        setSicherHook({});
        setTonePlayer({});
        xb::setClock(nullptr);
        owner.reset();
        GuiTest::TearDown();
    }
    // Keys for the window: posted to the focused button once it stands.
    void keys(std::vector<int> ks, int* focusedAt = nullptr) {
        setSicherHook([this, ks, focusedAt](const Buttons& bs) {
            record(bs);
            if (focusedAt) {
                *focusedAt = 0;
                for (size_t i = 0; i < bs.size(); ++i)
                    if (gui::SetAppFocus() == bs[i]) *focusedAt = int(i) + 1;
            }
            for (int k : ks) gui::PostAppEvent(gui::xbeP_Keyboard, xb::Value(k), {}, gui::SetAppFocus());
        });
    }
    xb::Value caps(std::vector<std::string> c) {
        xb::Array a;
        for (auto& s : c) a.push_back(xb::Value(s));
        return xb::Value::array(a);
    }
    // The buttons are gone once the window returns: keep what they showed.
    void record(const Buttons& bs) {
        captions.clear();
        cargo.clear();
        for (auto* b : bs) {
            captions.push_back(b->caption.str());
            cargo.push_back(b->cargo.str());
        }
    }
    std::vector<std::string> captions, cargo;
    SteppingClock clock;
    std::vector<std::pair<int, int>> tones;
    std::unique_ptr<gui::XbpDialog> owner;
};

TEST_F(SicherTest, DefaultsAndEnterOnTheFocusedButton) {
    int focused = -1;
    keys({gui::xbeK_ENTER}, &focused);
    xb::Value r = SICHER({}, {}, {}, {}, {}, {}, {}, {}, owner.get());
    EXPECT_EQ(focused, 1);
    EXPECT_EQ(captions, (std::vector<std::string>{"~Ja", "~Nein"}));
    EXPECT_EQ(cargo, (std::vector<std::string>{"J", "N"}));
    EXPECT_TRUE(r.isLogical() && r.logical());
    EXPECT_TRUE(tones.empty());

    struct Case {
        xb::Value deflt;
        int focus;
    } cases[] = {{xb::Value(false), 2}, {xb::Value(3), 2}, {xb::Value(0), 1}};
    for (const auto& c : cases) {
        keys({gui::xbeK_ESC}, &focused);
        SICHER({}, {}, {}, {}, c.deflt, {}, {}, {}, owner.get());
        EXPECT_EQ(focused, c.focus);
    }
}

TEST_F(SicherTest, HotKeysEscAndTimeOut) {
    keys({'n'});
    EXPECT_FALSE(SICHER({}, {}, {}, {}, {}, {}, {}, {}, owner.get()).logical());
    keys({'u', gui::xbeK_ESC});
    xb::Value r = SICHER({}, {}, "T", "M", xb::Value(1), {}, caps({"Ja", "Nein", "~Überschreiben"}), xb::Value(8),
                         owner.get());
    EXPECT_EQ(r.num(), 0);  // 'u' is no hot key: Esc then ends the wait
    EXPECT_EQ(tones, beepTones(8));
    keys({gui::xbeK_ESC});
    EXPECT_EQ(SICHER({}, {}, {}, {}, xb::Value(1), {}, caps({"Ja", "Nein"}), {}, owner.get()).num(), 0);
    keys({'i', gui::xbeK_ESC});
    EXPECT_EQ(SICHER({}, {}, {}, {}, xb::Value(1), {}, caps({"Ja", "Nein", "Abbrechen", "W~eiter"}), {}, owner.get())
                  .num(),
              0);
    keys({'E'});
    EXPECT_EQ(SICHER({}, {}, {}, {}, xb::Value(1), {}, caps({"Ja", "Nein", "Abbrechen", "W~eiter"}), {}, owner.get())
                  .num(),
              4);
    keys({});
    EXPECT_EQ(SICHER({}, {}, {}, {}, xb::Value(1), {}, {}, {}, owner.get(), xb::Value(3)).num(), 0);
    keys({});
    xb::Value t = SICHER({}, {}, {}, {}, xb::Value(true), {}, {}, {}, owner.get(), xb::Value(0));
    EXPECT_TRUE(t.isLogical() && !t.logical());
    keys({});
    xb::Value tb = TIMEBOX(2, "Hinweis", "Datum korrigiert", {}, {}, owner.get());
    EXPECT_EQ(captions, (std::vector<std::string>{"~Ok"}));
    EXPECT_FALSE(tb.logical());
}

// A key that reached the timed box before its time ran out answers it, even
// when the box looks at the clock before it has taken the key (a loaded
// machine): the key must not be left for the window below. Each reading of
// the clock is a second on, so the one-second box is out at its first look.
TEST_F(SicherTest, AKeyWaitingWhenTheTimeRunsOutAnswersTheTimedBox) {
    setSicherHook([](const Buttons& bs) {
        QWidget* ok = bs.front()->widget();
        QCoreApplication::postEvent(ok, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
        QCoreApplication::postEvent(ok, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier));
    });
    EXPECT_TRUE(TIMEBOX(1, "Hinweis", "Datum korrigiert", {}, {}, owner.get()).logical());
    // Untouched, the same box goes by its time.
    setSicherHook({});
    EXPECT_FALSE(TIMEBOX(1, "Hinweis", "Datum korrigiert", {}, {}, owner.get()).logical());
}

TEST(QuestionWindowGeometryRule, LinesWidthAndCentre) {
    const std::vector<std::string> two = {"Ja", "Nein"};
    // fW 8, fH 16, desktop 1000 x 800, frame 10 x 30.
    QuestionWindowGeometry g = sicherGeometry("", "Sind Sie sicher?", two, 8, 16, 1000, 800, 10, 30);
    EXPECT_EQ(g.lines, 1);
    EXPECT_DOUBLE_EQ(g.width, (2 * 17 - 1) * 8);  // the buttons are widest
    EXPECT_EQ(g.areaW, 60 + 264);
    EXPECT_EQ(g.areaH, 7 * 16);
    EXPECT_EQ(g.windowW, g.areaW + 10);
    EXPECT_EQ(g.x, (1001 - g.windowW) / 2);
    EXPECT_EQ(g.y, (800 - g.windowH) / 2);
    EXPECT_EQ(g.buttonsOffset, (60 + 264 - 264) / 2);

    g = sicherGeometry("", "a\r\nb\r\nc", two, 8, 16, 1000, 800, 0, 0, xb::Value(5), xb::Value(7));
    EXPECT_EQ(g.lines, 3);
    EXPECT_EQ(g.text, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(g.x, 7);
    EXPECT_EQ(g.y, 5);

    // 80 % of 1000 / 8 = 100 characters a line.
    std::string longMsg;
    for (int i = 0; i < 30; ++i) longMsg += "wort ";
    g = sicherGeometry("", longMsg, two, 8, 16, 1000, 800, 0, 0);
    EXPECT_EQ(g.lines, 2);
    EXPECT_GE(g.width, 99 * 8 * 1.4);

    // A long title widens up to 80 % of the desktop.
    g = sicherGeometry(std::string(200, 'T'), "x", two, 8, 16, 1000, 800, 0, 0);
    EXPECT_DOUBLE_EQ(g.width, 800);
}

TEST(BeepKinds, SequencesAndSilentKinds) {
    EXPECT_EQ(beepTones(2), (std::vector<std::pair<int, int>>{{2000, 1}, {1000, 1}}));
    EXPECT_EQ(beepTones(9), (std::vector<std::pair<int, int>>{{100, 2}}));
    for (int k : {0, 6, 7, 10}) EXPECT_TRUE(beepTones(k).empty()) << k;
    std::vector<std::pair<int, int>> played;
    setTonePlayer([&](int hz, int t) { played.emplace_back(hz, t); });
    BEEP(4);
    setTonePlayer({});
    EXPECT_EQ(played, beepTones(4));
}

}  // namespace
}  // namespace pyx
