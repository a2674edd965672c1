/*
 * Runs a modal text editor over a string and removes soft line breaks from text. VykMemoEdit works
 * on a local copy that the field reads and writes through its data link, and the caller's string
 * is replaced only after the loop ends with the field marked as changed. Closing by Esc, by the
 * close box or by the program's end keeps the edits alike; there is no way to cancel.
 */
#include "ui/memoedit.h"

#include "platform/gui/app.h"
#include "platform/gui/dialog.h"
#include "platform/gui/style.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/rtl.h"
#include "ui/anchored.h"
#include "ui/modalloop.h"

namespace pyx {

std::string removeSoftBreaks(const std::string& cText) {
    // A soft break is character 141 before a line end; the field hands line
    // ends out as CR LF, so both forms are taken.
    std::string out;
    out.reserve(cText.size());
    for (size_t i = 0; i < cText.size(); ++i) {
        // The cast is needed because where char is signed this byte reads as -115 and would not
        // match. "ab", 141, CR, LF, "cd" becomes "abcd"; a line end without 141 stays, and so does
        // a 141 with no line end after it.
        if (static_cast<unsigned char>(cText[i]) == 141) {
            if (i + 1 < cText.size() && cText[i + 1] == '\n') {
                ++i;
                continue;
            }
            if (i + 2 < cText.size() && cText[i + 1] == '\r' && cText[i + 2] == '\n') {
                i += 2;
                continue;
            }
        }
        out += cText[i];
    }
    return out;
}

bool VykMemoEdit(gui::XbpWindow* oParent, gui::XbpWindow* oOwner, std::optional<gui::Point>, gui::Size aSize,
                 const std::string& cTitle, std::string& cText, const xb::Value& lPlain) {
    if (!oParent) oParent = gui::AppDesktop();
    gui::XbpWindow* oldFocus = gui::SetAppFocus();
    std::string text = cText;
    const bool plain = lPlain.isLogical() && lPlain.logical();

    gui::PresParams pp;
    if (!plain)
        pp = {{gui::XBP_PP_BGCLR, xb::Value(gui::GraMakeRGBColor(251, 246, 205))},
              {gui::XBP_PP_COMPOUNDNAME, xb::Value("12.Courier New")}};

    // Centred over the parent, the half differences cut to whole pixels.
    const gui::Size ps = oParent->currentSize();
    const gui::Point pp0 = oParent->currentPos();
    // A 600 x 400 editor over a 1920 x 1080 parent at 0, 0 opens at 660, 340. An editor larger
    // than its parent gets a negative offset and sticks out on both sides.
    const gui::Point pos{(ps.w - aSize.w) / 2 + pp0.x, (ps.h - aSize.h) / 2 + pp0.y};

    gui::XbpDialog dlg(oParent, oOwner, pos, aSize, {}, false);
    dlg.taskList = true;
    dlg.setTitle(xb::alltrim(cTitle).empty() ? xb::T("Inhalt bearbeiten") : cTitle);
    if (auto* app = dynamic_cast<gui::XbpDialog*>(gui::SetAppWindow())) dlg.icon = app->icon;
    dlg.create();

    auto* mle = new VykXbpMLE(dlg.drawingArea(), nullptr, gui::Point{0, 0}, gui::Size{550, 300}, pp);
    mle->border = false;
    mle->tabStop = true;
    mle->wordWrap = false;
    // Serves both directions: a call with a value stores it in text, and each call returns the
    // current text. It holds text by reference, so text has to outlive the field.
    mle->dataLink = [&text](std::vector<xb::Value>& args) -> xb::Value {
        if (!args.empty() && !args[0].isNil()) text = args[0].str();
        return xb::Value(text);
    };
    mle->rightBound = true;
    mle->bottomBound = true;
    mle->create();
    mle->setData();

    dlg.resize = [&dlg, mle](const xb::Value&, const xb::Value& mp2, gui::XbpWindow*) {
        if (auto s = gui::sizeFrom(mp2)) dlg.setSize(*s);
        mle->size();
    };
    // The window has no buttons: Esc closes it as its close box does.
    dlg.keyboard = [&dlg](const xb::Value& key, const xb::Value&, gui::XbpWindow*) {
        // The close event is only queued here; the loop below ends when it takes that event in a
        // later round.
        if (key.isNum() && int(key.num()) == gui::xbeK_ESC) gui::PostAppEvent(gui::xbeP_Close, {}, {}, &dlg);
    };
    dlg.show();
    gui::SetAppFocus(mle);
    dlg.setModalState(gui::XBP_DISP_APPMODAL);

    // runModal hands each event to its target first, so the field has already handled Ctrl+R when
    // it is tested here.
    runModal(0, [mle](ModalEvent& ev) {
        if (ev.is(gui::xbeP_Quit)) return false;
        if (ev.isKey(gui::xbeK_CTRL_R)) {
            const std::string before = mle->editBuffer();
            const std::string after = removeSoftBreaks(before);
            // Without this test, Ctrl+R on a text with no soft breaks would mark it as changed.
            if (after != before) {
                mle->setData(xb::Value(after));
                mle->changed = true;  // setData clears it; the text did change
            }
        }
        return !ev.is(gui::xbeP_Close);
    });

    const bool changed = mle->changed;
    if (changed) {
        // Brings the field's buffer into text through the data link, so it must run before the
        // copy to cText and before the window is destroyed.
        mle->getData();
        cText = text;
    }
    dlg.setModalState(gui::XBP_DISP_MODELESS);
    dlg.destroy();
    // The window that had the focus may have been destroyed while the editor was open, hence the
    // test before its pointer is used.
    if (oldFocus && gui::isLive(oldFocus)) gui::SetAppFocus(oldFocus);
    return changed;
}

}  // namespace pyx
