#include "platform/gui/msgbox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>

#include <atomic>
#include <cstdio>

#include "platform/gui/app.h"
#include "platform/gui/window.h"
#include "platform/gui/window_p.h"
#include "platform/lang/lang.h"
#include "platform/xbase/codepage.h"

namespace pyx::gui {

namespace {
struct ButtonDef {
    QMessageBox::StandardButton std;
    std::string caption;  // from the language texts; Qt's own when empty
    int result;
};

std::vector<ButtonDef> buttonsOf(int set) {
    switch (set) {
    case XBPMB_OKCANCEL:
        return {{QMessageBox::Ok, lang::text("IC_OK"), XBPMB_RET_OK},
                {QMessageBox::Cancel, lang::text("IC_ABBRECHEN"), XBPMB_RET_CANCEL}};
    case XBPMB_ABORTRETRYIGNORE:
        return {{QMessageBox::Abort, lang::text("IC_ABBRUCH"), XBPMB_RET_ABORT},
                {QMessageBox::Retry, lang::text("IC_WIEDERHOLEN"), XBPMB_RET_RETRY},
                {QMessageBox::Ignore, lang::text("IC_IGNORIEREN"), XBPMB_RET_IGNORE}};
    case XBPMB_YESNOCANCEL:
        return {{QMessageBox::Yes, lang::text("IC_JA"), XBPMB_RET_YES},
                {QMessageBox::No, lang::text("IC_NEIN"), XBPMB_RET_NO},
                {QMessageBox::Cancel, lang::text("IC_ABBRECHEN"), XBPMB_RET_CANCEL}};
    case XBPMB_YESNO:
        return {{QMessageBox::Yes, lang::text("IC_JA"), XBPMB_RET_YES},
                {QMessageBox::No, lang::text("IC_NEIN"), XBPMB_RET_NO}};
    case XBPMB_RETRYCANCEL:
        return {{QMessageBox::Retry, lang::text("IC_WIEDERHOLEN"), XBPMB_RET_RETRY},
                {QMessageBox::Cancel, lang::text("IC_ABBRECHEN"), XBPMB_RET_CANCEL}};
    default:
        return {{QMessageBox::Ok, lang::text("IC_OK"), XBPMB_RET_OK}};
    }
}

std::atomic<bool> gUnattended{false};

int escapeAnswer(const std::vector<ButtonDef>& defs) {
    if (defs.size() == 1) return defs[0].result;
    for (const auto& d : defs)
        if (d.result == XBPMB_RET_CANCEL) return d.result;
    return XBPMB_RET_NONE;
}
}  // namespace

void setUnattended(bool on) { gUnattended = on; }
bool unattended() { return gUnattended; }

int ConfirmBox(XbpWindow* owner, const std::string& message, const std::string& title, int buttons, int style) {
    if (gUnattended) {
        std::fprintf(stderr, "%s: %s\n", xb::cp850ToUtf8(title).c_str(), xb::cp850ToUtf8(message).c_str());
        return escapeAnswer(buttonsOf(buttons));
    }
    return onGui([&]() -> int {
        ensureApplication();
        QWidget* parent = nullptr;
        if (owner && isLive(owner) && owner->widget()) parent = owner->widget()->window();
        QMessageBox box(parent);
        box.setWindowTitle(detail::qt(title));
        box.setText(detail::qt(message));
        box.setTextFormat(Qt::PlainText);
        switch (style & 0xF0) {
        case XBPMB_CRITICAL: box.setIcon(QMessageBox::Critical); break;
        case XBPMB_QUESTION: box.setIcon(QMessageBox::Question); break;
        case XBPMB_WARNING: box.setIcon(QMessageBox::Warning); break;
        case XBPMB_INFORMATION: box.setIcon(QMessageBox::Information); break;
        default: box.setIcon(QMessageBox::NoIcon); break;
        }
        // Qt sizes the box to its message; the window manager draws the
        // title in a bold face of its own beside the icon and up to three
        // frame buttons, so a short message left the title cut. The face is
        // not known here: the box's own bold face with half as much to spare.
        if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
            QFont bold = box.font();
            bold.setBold(true);
            const QFontMetrics fm(bold);
            const int titleRoom = fm.horizontalAdvance(box.windowTitle()) * 3 / 2 + 6 * (fm.height() + 8);
            grid->addItem(new QSpacerItem(titleRoom, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(),
                          0, 1, grid->columnCount());
        }
        const auto defs = buttonsOf(buttons);
        std::vector<QPushButton*> made;
        for (const auto& d : defs) {
            QPushButton* b = box.addButton(d.std);
            // Qt's own captions mark their access key; a language text
            // without a mark gets its first letter, as the program's own boxes do.
            if (!d.caption.empty())
                b->setText(detail::mnemonicText(d.caption.find('~') == std::string::npos ? "~" + d.caption : d.caption));
            made.push_back(b);
        }
        size_t def = size_t((style & 0xF00) >> 8);
        if (def >= made.size()) def = 0;
        box.setDefaultButton(made[def]);
        // The focused button draws its focus frame, as after a Tab; the box
        // is marked once it has the focus.
        const QMetaObject::Connection marking =
            QObject::connect(qApp, &QApplication::focusChanged, &box, [&box](QWidget*, QWidget* now) {
                if (!now || now->window() != &box) return;
                box.setAttribute(Qt::WA_KeyboardFocusChange);
                now->update();
            });
        // Esc and the close box answer Cancel where there is one, and nothing
        // else otherwise.
        box.setEscapeButton(static_cast<QAbstractButton*>(nullptr));
        for (size_t i = 0; i < defs.size(); ++i)
            if (defs[i].result == XBPMB_RET_CANCEL || defs.size() == 1) box.setEscapeButton(made[i]);
        box.exec();
        QObject::disconnect(marking);
        QAbstractButton* pressed = box.clickedButton();
        for (size_t i = 0; i < made.size(); ++i)
            if (made[i] == pressed) return defs[i].result;
        return XBPMB_RET_NONE;
    });
}

void MsgBox(const std::string& message, const std::string& title) {
    ConfirmBox(SetAppWindow(), message, title, XBPMB_OK, 0);
}

}  // namespace pyx::gui
