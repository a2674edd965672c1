/*
 * Puts push buttons, entry fields, check boxes and radio buttons on top of Qt widgets.
 * createWidget builds the Qt object from the member settings, widgetCreated loads the stored text
 * or state into it and connects its signals, and applyPresParams colours it. Texts and button
 * states given while there is no widget are kept in members such as undo_, pending_ and selection,
 * which the queries then answer from. A click is queued as a toolkit event, reaches handleEvent,
 * then a virtual handler, then the program's callback. Values come in through setData and go out
 * through getData, both by way of the data link where one is set.
 */
#include "platform/gui/controls.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include "platform/gui/app.h"
#include "platform/gui/style.h"
#include "platform/gui/window_p.h"
#include "platform/xbase/rtl.h"

namespace pyx::gui {

namespace {
// A value shown in an entry field.
std::string textOf(const xb::Value& v) {
    if (v.isText()) return v.str();
    if (v.isNil()) return {};
    // The formatted value loses its leading blanks, so the text starts at the field's first
    // character; a result of nothing but blanks becomes an empty string.
    std::string s = xb::transform(v, "");
    size_t a = s.find_first_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a);
}

// Tab and click focus are chosen independently: StrongFocus accepts both, TabFocus and ClickFocus
// just the one they name.
Qt::FocusPolicy focusPolicy(bool tabStop, bool pointer) {
    if (tabStop) return pointer ? Qt::StrongFocus : Qt::TabFocus;
    return pointer ? Qt::ClickFocus : Qt::NoFocus;
}

// Sets the Active and Inactive groups and leaves Disabled as it is, so callers that want their own
// disabled colours must set them separately.
void setRole(QPalette& pal, QPalette::ColorRole role, const std::optional<QColor>& c, const QColor& fallback) {
    pal.setColor(QPalette::Active, role, c.value_or(fallback));
    pal.setColor(QPalette::Inactive, role, c.value_or(fallback));
}

// Moves the focus on from w as the Tab key does.
void tabOn(QWidget* w) {
    // The event is handed straight to the widget, so it may live on the stack. The cast to QObject
    // is needed because event() is public there but protected in QWidget.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    detail::DeliverGuard guard;
    static_cast<QObject*>(w)->event(&tab);
}

// Positions of the program's text (line ends CR LF, from 1) and of the
// widget's (line ends LF, from 0).
int toWidgetOffset(const QString& plain, int pos) {
    // Walks the widget's text, counting a line end as two, until the program position is reached.
    // For "a", line end, "b", position 4 gives target 3: the count goes 0, 1, 3 and the result is
    // 2, the offset of "b". Position 3, the LF itself, also gives 2, since the widget has no place
    // between CR and LF. Positions below 1 give 0, and those past the end give the text's length.
    const int target = pos - 1;
    int prog = 0, i = 0;
    for (; i < plain.size() && prog < target; ++i) prog += plain[i] == u'\n' ? 2 : 1;
    return i;
}
// The reverse count: in the same text, offset 2 has one character and one line end before it, 1 +
// 2, so the result is 4.
int toProgramPos(const QString& plain, int offset) {
    int prog = 0;
    for (int i = 0; i < offset && i < plain.size(); ++i) prog += plain[i] == u'\n' ? 2 : 1;
    return prog + 1;
}
QString lfText(const std::string& cp850) {
    QString s = detail::qt(cp850);
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s;
}
// Every LF gets a CR in front, so the text passed in must hold bare LF line ends, as toPlainText()
// returns them; a CR already there would be doubled.
std::string crlfText(QString s) {
    s.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return detail::cp(s);
}

// The push button's widget: draws an owner-drawn face through the draw slot.
class ButtonWidget : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* e) override {
        // Owner drawing needs the toolkit object that owns exactly this widget; in all other cases
        // Qt paints the button.
        auto* x = dynamic_cast<XbpPushButton*>(XbpWindow::fromWidget(this));
        if (x && x->widget() == this && x->drawMode == XBP_DRAW_OWNER) {
            QPainter p(this);
            // An owner-drawn button without a draw slot gets no face at all, not Qt's standard
            // one.
            if (!x->draw) return;
            PresSpace ps(&p, width(), height());
            ps.setFont(font());
            DrawInfo info;
            // The bits add up: a pressed button that has the focus passes 1 | 2 = 3.
            info.state = (isDown() ? XBP_DRAWSTATE_SELECTED : 0) | (hasFocus() ? XBP_DRAWSTATE_FOCUS : 0) |
                         (isEnabled() ? 0 : XBP_DRAWSTATE_DISABLED);
            // The corners are inclusive, so a button 80 wide and 24 high passes {0, 0, 79, 23}.
            info.rect = {0, 0, width() - 1, height() - 1};
            auto* d = detail::Access::d(x);
            // paintPS points at the local ps, so it is set just for the draw call and must be
            // cleared before ps goes out of scope.
            d->paintPS = &ps;
            x->draw(ps, info, x);
            d->paintPS = nullptr;
            return;
        }
        QPushButton::paintEvent(e);
    }
    void enterEvent(QEnterEvent* e) override {
        QPushButton::enterEvent(e);
        // Schedules a repaint, so that a draw slot asking controlState() can show the hot face as
        // the pointer comes in; leaveEvent does the same for the way back.
        update();
    }
    void leaveEvent(QEvent* e) override {
        QPushButton::leaveEvent(e);
        update();
    }
};
}  // namespace

// ---- XbpPushButton ------------------------------------------------------------------------------
QWidget* XbpPushButton::createWidget(QWidget* parentWidget) {
    auto* b = new ButtonWidget(parentWidget);
    // In a QDialog, Qt would otherwise make the button an auto-default one, which Enter can press.
    b->setAutoDefault(false);
    b->setFocusPolicy(focusPolicy(tabStop, pointerFocus));
    b->setAttribute(Qt::WA_Hover);
    return b;
}

void XbpPushButton::widgetCreated() {
    auto* b = static_cast<QPushButton*>(widget());
    applyCaption();
    // The click is only queued here; the activate callback runs later, when handleEvent receives
    // xbeP_Activate. With b as context object the connection ends when the widget is destroyed.
    QObject::connect(b, &QAbstractButton::clicked, b, [this] { queueEvent(xbeP_Activate); });
}

void XbpPushButton::applyPresParams() {
    XbpWindow::applyPresParams();
    QWidget* w = widget();
    // The palette is read after the base class has run, so what the base left in it is the
    // starting point and only the button's roles are replaced.
    QPalette pal = w->palette();
    setRole(pal, QPalette::Button, ppColor(XBP_PP_BGCLR), *colorOf(XBPSYSCLR_BUTTONMIDDLE));
    setRole(pal, QPalette::ButtonText, ppColor(XBP_PP_FGCLR), *colorOf(XBPSYSCLR_BUTTONTEXT));
    w->setPalette(pal);
}

// Shows exactly one of picture and text. A picture set directly wins over caption, and a numeric
// caption is looked up as a bitmap id. If that yields no bitmap, the button ends up with neither
// icon nor text, because a number is not shown as text. Without a widget it does nothing;
// widgetCreated calls it again.
void XbpPushButton::applyCaption() {
    auto* b = static_cast<QPushButton*>(widget());
    if (!b) return;
    QPixmap pm;
    if (picture_) pm = *picture_;
    else if (caption.isNum()) pm = bitmapResource(int(caption.num()));
    if (!pm.isNull()) {
        b->setText({});
        b->setIcon(QIcon(pm));
        b->setIconSize(pm.size());
    } else {
        b->setIcon({});
        b->setText(caption.isText() ? detail::mnemonicText(caption.str()) : QString());
    }
}

bool XbpPushButton::setCaption(const xb::Value& c) {
    return onGui([&] {
        caption = c;
        // A picture left from an earlier call would take precedence in applyCaption and hide the
        // new caption.
        picture_.reset();
        applyCaption();
        return true;
    });
}

bool XbpPushButton::setCaption(const QPixmap& picture) {
    return onGui([&] {
        caption = xb::Value();
        picture_ = std::make_shared<QPixmap>(picture);
        applyCaption();
        return true;
    });
}

int XbpPushButton::controlState() const {
    return onGui([&] {
        QWidget* w = widget();
        if (!w) return XBP_CTRLSTATE_NORMAL;
        // Disabled is tested before the pointer, so a disabled button under the pointer does not
        // report hot.
        if (!w->isEnabled()) return XBP_CTRLSTATE_DISABLED;
        if (w->underMouse()) return XBP_CTRLSTATE_HOT;
        return XBP_CTRLSTATE_NORMAL;
    });
}

void XbpPushButton::handleEvent(int nEvent, const xb::Value& mp1, const xb::Value& mp2) {
    if (nEvent == xbeP_Activate)
        onActivate();
    else
        XbpWindow::handleEvent(nEvent, mp1, mp2);
}

// Overrides that do not call this version keep the activate callback from running.
void XbpPushButton::onActivate() {
    if (activate) activate({}, {}, this);
}

// ---- XbpSLE ----------------------------------------------------------------------------------------
QWidget* XbpSLE::createWidget(QWidget* parentWidget) {
    auto* e = new QLineEdit(parentWidget);
    // A bufferLength of 0 or less means no limit of the program's own; 32767 is then used.
    e->setMaxLength(bufferLength > 0 ? bufferLength : 32767);
    e->setEchoMode(unReadable ? QLineEdit::Password : QLineEdit::Normal);
    e->setReadOnly(!editable);
    e->setFrame(border);
    e->setAlignment((align == XBPSLE_RIGHT    ? Qt::AlignRight
                     : align == XBPSLE_CENTER ? Qt::AlignHCenter
                                              : Qt::AlignLeft) |
                    Qt::AlignVCenter);
    e->setFocusPolicy(focusPolicy(tabStop, true));
    return e;
}

void XbpSLE::widgetCreated() {
    auto* e = static_cast<QLineEdit*>(widget());
    // undo_ holds whatever showText stored before the widget existed, so a text set before create
    // appears here.
    e->setText(detail::qt(undo_));
    // textEdited is emitted for the user's edits and not for setText, so showText and undo do not
    // mark the field as changed.
    QObject::connect(e, &QLineEdit::textEdited, e, [this, e](const QString& t) {
        changed = true;
        // With a length of 32, the edit that brings the text to 32 characters moves the focus on.
        // The field is marked changed first, before the focus moves.
        if (autoTab && e->maxLength() > 0 && t.size() >= e->maxLength()) tabOn(e);
    });
}

void XbpSLE::applyPresParams() {
    XbpWindow::applyPresParams();
    QWidget* w = widget();
    QPalette pal = w->palette();
    setRole(pal, QPalette::Base, ppColor(XBP_PP_BGCLR), *colorOf(XBPSYSCLR_ENTRYFIELD));
    setRole(pal, QPalette::Text, ppColor(XBP_PP_FGCLR), *colorOf(XBPSYSCLR_WINDOWTEXT));
    // Disabled fields have a background of their own, falling back on the dialog's; their text
    // colour is replaced only if one was given.
    pal.setColor(QPalette::Disabled, QPalette::Base,
                 ppColor(XBP_PP_DISABLED_BGCLR).value_or(*colorOf(XBPSYSCLR_DIALOGBACKGROUND)));
    if (auto c = ppColor(XBP_PP_DISABLED_FGCLR)) pal.setColor(QPalette::Disabled, QPalette::Text, *c);
    w->setPalette(pal);
}

// Makes the text the new undo buffer and clears changed, with or without a widget.
void XbpSLE::showText(const std::string& text) {
    undo_ = text;
    changed = false;
    if (auto* e = static_cast<QLineEdit*>(widget())) {
        e->setText(detail::qt(text));
        // setText leaves the cursor at the end, which would scroll a long text so that its
        // beginning is out of view.
        e->setCursorPosition(0);
    }
}

bool XbpSLE::setData() {
    return onGui([&] {
        if (!dataLink) return false;
        // The empty argument list is what makes the link read; getData passes one value to make it
        // write.
        std::vector<xb::Value> none;
        showText(textOf(dataLink(none)));
        return true;
    });
}

bool XbpSLE::setData(const xb::Value& value) {
    return onGui([&] {
        // Nil counts as no value given, so the data link is read and false is returned if there is
        // none.
        if (value.isNil()) {
            if (!dataLink) return false;
            std::vector<xb::Value> none;
            showText(textOf(dataLink(none)));
            return true;
        }
        showText(textOf(value));
        return true;
    });
}

// Returns the text even without a data link. changed and the undo buffer stay as they are.
xb::Value XbpSLE::getData() {
    return onGui([&] {
        xb::Value v(editBuffer());
        if (dataLink) {
            std::vector<xb::Value> args{v};
            dataLink(args);
        }
        return v;
    });
}

std::string XbpSLE::editBuffer() const {
    return onGui([&] {
        auto* e = static_cast<QLineEdit*>(widget());
        // Before create, undo_ is the only place that holds the field's text.
        return e ? detail::cp(e->text()) : undo_;
    });
}

bool XbpSLE::undo() {
    return onGui([&] {
        // undo_ is kept, so calling undo again shows the same text; it does not switch back to the
        // edited one.
        if (auto* e = static_cast<QLineEdit*>(widget())) e->setText(detail::qt(undo_));
        changed = false;
        return true;
    });
}

bool XbpSLE::clear() {
    return onGui([&] {
        if (auto* e = static_cast<QLineEdit*>(widget())) e->clear();
        return true;
    });
}

void XbpSLE::setBufferLength(int n) {
    onGui([&] {
        bufferLength = n;
        // QLineEdit cuts a text that is longer than the new limit.
        if (auto* e = static_cast<QLineEdit*>(widget())) e->setMaxLength(n > 0 ? n : 32767);
    });
}

bool XbpSLE::setEditable(bool on) {
    return onGui([&] {
        editable = on;
        if (auto* e = static_cast<QLineEdit*>(widget())) e->setReadOnly(!on);
        return true;
    });
}

// Ends may come in either order. Marking 2 to 5 selects from offset 1 with length 3, that is
// characters 2, 3 and 4. Raising from to 1 can put it past to, so the length is held at 0 or more.
bool XbpSLE::setMarked(int from, int to) {
    return onGui([&] {
        auto* e = static_cast<QLineEdit*>(widget());
        if (!e) return false;
        if (from > to) std::swap(from, to);
        from = std::max(from, 1);
        e->setSelection(from - 1, std::max(0, to - from));
        return true;
    });
}

std::pair<int, int> XbpSLE::queryMarked() const {
    return onGui([&] {
        auto* e = static_cast<QLineEdit*>(widget());
        // With nothing marked, both positions are the cursor's, so equal values mean an empty
        // mark.
        if (!e || !e->hasSelectedText()) {
            int c = e ? e->cursorPosition() + 1 : 1;
            return std::pair{c, c};
        }
        return std::pair{e->selectionStart() + 1, e->selectionEnd() + 1};
    });
}

bool XbpSLE::delMarked() {
    return onGui([&] {
        auto* e = static_cast<QLineEdit*>(widget());
        // Without this test del() would delete the character to the right of the cursor.
        if (!e || !e->hasSelectedText()) return false;
        e->del();
        return true;
    });
}

int XbpSLE::cursorPos() const {
    return onGui([&] {
        auto* e = static_cast<QLineEdit*>(widget());
        return e ? e->cursorPosition() + 1 : 1;
    });
}

// ---- XbpMLE ----------------------------------------------------------------------------------------
QWidget* XbpMLE::createWidget(QWidget* parentWidget) {
    auto* e = new QPlainTextEdit(parentWidget);
    e->setReadOnly(!editable);
    e->setFrameShape(border ? QFrame::StyledPanel : QFrame::NoFrame);
    e->setHorizontalScrollBarPolicy(horizScroll ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    e->setVerticalScrollBarPolicy(vertScroll ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    e->setLineWrapMode(wordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    // Tab leaves the field as in the other controls; by default QPlainTextEdit would insert a tab
    // character.
    e->setTabChangesFocus(true);
    e->setFocusPolicy(focusPolicy(tabStop, true));
    if (!border) e->document()->setDocumentMargin(1);
    return e;
}

void XbpMLE::widgetCreated() {
    auto* e = static_cast<QPlainTextEdit*>(widget());
    ++settingText_;
    e->setPlainText(lfText(pending_));
    --settingText_;
    // Unlike QLineEdit's textEdited, textChanged also fires for setPlainText. settingText_ is
    // above 0 while the toolkit itself sets the text, and such changes are not counted as the
    // user's.
    QObject::connect(e, &QPlainTextEdit::textChanged, e, [this] {
        if (!settingText_) changed = true;
    });
}

void XbpMLE::applyPresParams() {
    XbpWindow::applyPresParams();
    QWidget* w = widget();
    QPalette pal = w->palette();
    setRole(pal, QPalette::Base, ppColor(XBP_PP_BGCLR), *colorOf(XBPSYSCLR_ENTRYFIELD));
    setRole(pal, QPalette::Text, ppColor(XBP_PP_FGCLR), *colorOf(XBPSYSCLR_WINDOWTEXT));
    pal.setColor(QPalette::Disabled, QPalette::Base,
                 ppColor(XBP_PP_DISABLED_BGCLR).value_or(*colorOf(XBPSYSCLR_DIALOGBACKGROUND)));
    if (auto c = ppColor(XBP_PP_DISABLED_FGCLR)) pal.setColor(QPalette::Disabled, QPalette::Text, *c);
    w->setPalette(pal);
}

// pending_ keeps the text as the program gave it, while the widget gets it with LF line ends. The
// counter must stay raised around setPlainText, or the handler would set changed again at once.
void XbpMLE::showText(const std::string& text) {
    changed = false;
    pending_ = text;
    if (auto* e = static_cast<QPlainTextEdit*>(widget())) {
        ++settingText_;
        e->setPlainText(lfText(text));
        --settingText_;
    }
}

bool XbpMLE::setData() {
    return onGui([&] {
        if (!dataLink) return false;
        std::vector<xb::Value> none;
        showText(textOf(dataLink(none)));
        return true;
    });
}

bool XbpMLE::setData(const xb::Value& value) {
    return onGui([&] {
        if (value.isNil()) return setData();
        showText(textOf(value));
        return true;
    });
}

xb::Value XbpMLE::getData() {
    return onGui([&] {
        xb::Value v(editBuffer());
        if (dataLink) {
            std::vector<xb::Value> args{v};
            dataLink(args);
        }
        return v;
    });
}

std::string XbpMLE::editBuffer() const {
    return onGui([&] {
        auto* e = static_cast<QPlainTextEdit*>(widget());
        // The widget's text gets its CR LF line ends back, so its length agrees with the positions
        // of pos() and queryMarked().
        return e ? crlfText(e->toPlainText()) : pending_;
    });
}

bool XbpMLE::setEditable(bool on) {
    return onGui([&] {
        editable = on;
        if (auto* e = static_cast<QPlainTextEdit*>(widget())) e->setReadOnly(!on);
        return true;
    });
}

bool XbpMLE::clear() {
    return onGui([&] {
        // settingText_ is not raised here, so emptying a field that holds text counts as a change.
        if (auto* e = static_cast<QPlainTextEdit*>(widget())) e->clear();
        return true;
    });
}

int XbpMLE::pos() const {
    return onGui([&] {
        auto* e = static_cast<QPlainTextEdit*>(widget());
        if (!e) return 1;
        // With "ab", a line end and "cd", a cursor before "c" is at offset 3 and gives 2 + 2 + 1 =
        // 5.
        return toProgramPos(e->toPlainText(), e->textCursor().position());
    });
}

bool XbpMLE::setMarked(int from, int to) {
    return onGui([&] {
        auto* e = static_cast<QPlainTextEdit*>(widget());
        if (!e) return false;
        if (from > to) std::swap(from, to);
        const QString plain = e->toPlainText();
        QTextCursor c = e->textCursor();
        // The first setPosition moves anchor and cursor together, the second moves the cursor
        // alone and so spans the mark. textCursor() returns a copy, so the selection shows only
        // after setTextCursor.
        c.setPosition(toWidgetOffset(plain, std::max(from, 1)));
        c.setPosition(toWidgetOffset(plain, std::max(to, 1)), QTextCursor::KeepAnchor);
        e->setTextCursor(c);
        return true;
    });
}

std::pair<int, int> XbpMLE::queryMarked() const {
    return onGui([&] {
        auto* e = static_cast<QPlainTextEdit*>(widget());
        if (!e) return std::pair{1, 1};
        const QString plain = e->toPlainText();
        const QTextCursor c = e->textCursor();
        // With nothing marked, start and end are the same offset, so both values equal pos().
        return std::pair{toProgramPos(plain, c.selectionStart()), toProgramPos(plain, c.selectionEnd())};
    });
}

bool XbpMLE::deleteMarked() {
    return onGui([&] {
        auto* e = static_cast<QPlainTextEdit*>(widget());
        if (!e) return false;
        QTextCursor c = e->textCursor();
        if (!c.hasSelection()) return false;
        c.removeSelectedText();
        e->setTextCursor(c);
        return true;
    });
}

// ---- XbpCheckbox and XbpRadioButton -------------------------------------------------------------------
namespace {
// The Window role and its filling are set only if a background was given; otherwise the parent's
// background shows through. Filling has to be switched on because a child widget does not paint
// its Window colour by itself.
void applyButtonColours(QWidget* w, const std::optional<QColor>& fg, const std::optional<QColor>& bg) {
    QPalette pal = w->palette();
    setRole(pal, QPalette::WindowText, fg, *colorOf(XBPSYSCLR_WINDOWSTATICTEXT));
    if (bg) {
        setRole(pal, QPalette::Window, bg, *bg);
        w->setAutoFillBackground(true);
    }
    w->setPalette(pal);
}

// Without a link, out is left alone and false tells the caller to keep the present state.
bool readLink(const DataLink& link, bool& out) {
    if (!link) return false;
    std::vector<xb::Value> none;
    xb::Value v = link(none);
    out = v.logical();
    return true;
}

void writeLink(const DataLink& link, bool on) {
    if (!link) return;
    std::vector<xb::Value> args{xb::Value(on)};
    link(args);
}
}  // namespace

QWidget* XbpCheckbox::createWidget(QWidget* parentWidget) {
    auto* c = new QCheckBox(parentWidget);
    c->setFocusPolicy(focusPolicy(tabStop, true));
    return c;
}

QWidget* XbpRadioButton::createWidget(QWidget* parentWidget) {
    // QRadioButton is auto-exclusive from the start, which is what makes buttons with the same
    // parent uncheck each other.
    auto* r = new QRadioButton(parentWidget);
    r->setFocusPolicy(focusPolicy(tabStop, true));
    return r;
}

void XbpSelectButton::widgetCreated() {
    auto* b = static_cast<QAbstractButton*>(widget());
    b->setText(caption.isText() ? detail::mnemonicText(caption.str()) : QString());
    b->setChecked(selection);
    // clicked comes from the user's clicks and not from setChecked, so setData never queues
    // xbeP_Selected. Check boxes report both states; radio buttons drop the unchecked one through
    // reportsUnchecking().
    QObject::connect(b, &QAbstractButton::clicked, b, [this](bool on) {
        if (on || reportsUnchecking()) queueEvent(xbeP_Selected, xb::Value(on));
    });
}

void XbpSelectButton::applyPresParams() {
    XbpWindow::applyPresParams();
    applyButtonColours(widget(), ppColor(XBP_PP_FGCLR), ppColor(XBP_PP_BGCLR));
}

bool XbpSelectButton::setCaption(const std::string& text) {
    return onGui([&] {
        caption = text;
        if (auto* b = static_cast<QAbstractButton*>(widget())) b->setText(detail::mnemonicText(text));
        return true;
    });
}

bool XbpSelectButton::setData() {
    return onGui([&] {
        bool on = false;
        if (!readLink(dataLink, on)) return false;
        // This call is virtual, so a radio button goes through its own setData(bool) and can be
        // unchecked by the link's value.
        setData(on);
        return true;
    });
}

bool XbpSelectButton::setData(bool on) {
    return onGui([&] {
        // Stored as well as shown, so that a state set before create is taken over by
        // widgetCreated.
        selection = on;
        if (auto* b = static_cast<QAbstractButton*>(widget())) b->setChecked(on);
        return true;
    });
}

bool XbpRadioButton::setData(bool on) {
    return onGui([&] {
        selection = on;
        if (auto* r = static_cast<QAbstractButton*>(widget())) {
            // Unchecking one of an exclusive group needs the group switched off.
            const bool excl = r->autoExclusive();
            if (!on) r->setAutoExclusive(false);
            r->setChecked(on);
            // The group must be exclusive again afterwards, or selecting another button would
            // leave this one checked too. When on is true it was never switched off, so checking
            // this button unchecks its neighbours.
            r->setAutoExclusive(excl);
        }
        return true;
    });
}

// The result is the button's state, not a success flag; a missing data link is passed over.
bool XbpSelectButton::getData() {
    return onGui([&] {
        bool on = isChecked();
        writeLink(dataLink, on);
        return on;
    });
}

bool XbpSelectButton::isChecked() const {
    return onGui([&] {
        auto* b = static_cast<QAbstractButton*>(widget());
        // Clicks do not update selection, so the widget is asked as long as there is one.
        return b ? b->isChecked() : selection;
    });
}

void XbpSelectButton::handleEvent(int nEvent, const xb::Value& mp1, const xb::Value& mp2) {
    // The event carries the state from the time of the click in mp1, so onSelected gets that one
    // even if the button has changed since.
    if (nEvent == xbeP_Selected)
        onSelected(mp1.logical());
    else
        XbpWindow::handleEvent(nEvent, mp1, mp2);
}

void XbpSelectButton::onSelected(bool state) {
    if (selected) selected(xb::Value(state), {}, this);
}

}  // namespace pyx::gui
