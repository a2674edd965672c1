/*
 * Manages the label templates kept as records of the store: lists their names, finds the file
 * behind a name, and adds, copies and deletes them. An id consists of a prefix, a four-digit
 * number and ".LBL", and name searches walk the records in id order with eachTemplate. DVN1g opens
 * the naming dialog, whose OK button calls DVN_save; DVN_del removes a record together with its
 * copy stamps and files. Both change the store first and refill the combo box from DVNAMEN
 * afterwards, and both leave the store's area selected.
 */
#include "print/labeltemplates.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/texthelp.h"
#include "common/texts.h"
#include "dialogs/dlgkeys.h"
#include "dialogs/filenames.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/constants.h"
#include "platform/gui/controls.h"
#include "platform/gui/handles.h"
#include "platform/gui/lists.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/rtl.h"
#include "print/copies.h"
#include "print/filestore.h"
#include "print/labeljob.h"
#include "print/labelwizard.h"
#include "print/storeutil.h"
#include "tables/access.h"
#include "tables/dirs.h"
#include "tables/globals.h"
#include "tables/store.h"
#include "ui/placement.h"
#include "ui/shown.h"

namespace pyx {

namespace {

using xb::Value;
using print::rtrim;

// The one open naming dialog; DVN1g opens no second one while this is set.
Shown<PrDVNa1g> gShown;
// Not a unique_ptr: a window left at the end of the program must not be
// deleted after the toolkit is gone.
PrDVNa1g* gNamingDone = nullptr;  // a closed dialog, deleted at the next opening

std::string upperTrim(const std::string& s) { return xb::upper(xb::alltrim(s)); }

std::string iid() { return rtrim(dbe::fieldGet("IID").str()); }

bool isTemplate(const std::string& cPrefix) {
    const std::string id = xb::upper(iid());
    return id.size() >= cPrefix.size() && id.compare(0, cPrefix.size(), xb::upper(cPrefix)) == 0;
}

// The first record of the selected store whose id begins with the key, in
// id order (the store's first order); at the end when there is none.
void seekFirst(const std::string& key) {
    // Skipping deleted records does not check the key again, so the record reached may lie beyond
    // it. Callers have to test the id themselves, as isTemplate and DVBERINAME do.
    dbe::ordSetFocus(1);
    dbe::DBSEEK(Value(key), true);
    while (!dbe::Eof() && dbe::Deleted()) dbe::DBSKIP();
}

// Walks the templates in id order from the first; stops when f answers false.
void eachTemplate(const std::string& cPrefix, const std::function<bool()>& f) {
    // The record pointer is the state of the walk, so f must leave area and record as they are.
    // When f answers false the pointer stays on that record, which findByName relies on.
    for (seekFirst(cPrefix); !dbe::Eof() && isTemplate(cPrefix); dbe::DBSKIP()) {
        if (dbe::Deleted()) continue;
        if (!f()) return;
    }
}

// Positions the selected store on the template of that name; false at the
// record where the search stopped.
bool findByName(const std::string& cPrefix, const std::string& cName) {
    // Case and surrounding blanks do not count. If two templates share a name, the one with the
    // lower id is found.
    const std::string want = upperTrim(cName);
    bool found = false;
    eachTemplate(cPrefix, [&] {
        found = upperTrim(dbe::fieldGet("IName").str()) == want;
        return !found;
    });
    return found;
}

void fillCombo(gui::XbpCombobox* box, const std::vector<std::string>& names) {
    box->clear();
    for (const std::string& n : names) box->addItem(n);
}

// The copy, design and delete buttons of the template page.
void templateButtons(gui::XbpCombobox* box, bool on) {
    if (!box || !box->parent()) return;
    const auto kids = box->parent()->childList();
    // The buttons are known only by their place among the page's children, indexes 2 to 4 counted
    // from 0. A control created before them would shift the range; a shorter list is tolerated.
    for (size_t i = 2; i <= 4 && i < kids.size(); ++i) on ? kids[i]->enable() : kids[i]->disable();
}

bool copyIfThere(const std::string& from, const std::string& to) {
    std::error_code ec;
    // A missing source is no error, just false. The calls taking ec report a failed file operation
    // without throwing.
    if (!std::filesystem::exists(dbe::resolveFile(from), ec)) return false;
    return std::filesystem::copy_file(dbe::resolveFile(from), dbe::newFileName(to),
                                      std::filesystem::copy_options::overwrite_existing, ec);
}

void eraseIfThere(const std::string& path) {
    std::error_code ec;
    const std::string real = dbe::resolveFile(path);
    if (std::filesystem::exists(real, ec)) std::filesystem::remove(real, ec);
}

}  // namespace

namespace print {

// Reads the four digits after the prefix: PRET0012.LBL gives 12. PRET12.LBL gives 0, because a dot
// stands where the third digit should be. The prefix itself is not compared, and 0 means no usable
// number.
int templateNumber(const std::string& id, const std::string& cPrefix) {
    if (id.size() < cPrefix.size() + 4) return 0;
    int n = 0;
    for (size_t i = cPrefix.size(); i < cPrefix.size() + 4; ++i) {
        const char c = id[i];
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n;
}

// The reverse of templateNumber: prefix PRET and 12 give PRET0012.LBL. The number has a field of
// four places, hence the limit of 9999 in DVN_save.
std::string templateId(const std::string& cPrefix, int n) {
    return cPrefix + CST0(xb::str(double(n), 4, 0)) + ".LBL";
}

}  // namespace print

// ---- Lists and look-ups ------------------------------------------------------------------

std::vector<std::string> DVNAMEN(int nArea, const std::string& cPrefix) {
    dbe::KeepSelection guard;
    dbe::DBSELECTAREA(nArea);
    std::vector<std::string> names;
    eachTemplate(cPrefix, [&] {
        names.push_back(xb::alltrim(dbe::fieldGet("IName").str()));
        return true;
    });
    std::sort(names.begin(), names.end());
    // The list is never empty: without templates it holds one empty name, so callers may use
    // front() unchecked.
    if (names.empty()) names.emplace_back();
    return names;
}

std::string DVBERINAME(int nArea, const std::string& cPrefix, int nNr) {
    dbe::KeepSelection guard;
    dbe::DBSELECTAREA(nArea);
    // The key ends after the number, so 7 with prefix PRET looks for PRET0007 whatever follows it.
    const std::string key = cPrefix + CST0(xb::str(double(nNr), 4, 0));
    seekFirst(key);
    // The search may have stopped on another template, whose name must not be returned for this
    // number.
    if (dbe::Eof() || xb::upper(iid()).rfind(xb::upper(key), 0) != 0) return {};
    return dbe::fieldGet("IName").str();
}

std::string DVDATEI(int nArea, const std::string& cPrefix, const std::string& cName) {
    dbe::KeepSelection guard;
    dbe::DBSELECTAREA(nArea);
    // An empty answer means that no template has the name. Whether the file is present in the user
    // directory is not checked.
    return findByName(cPrefix, cName) ? c_UsrP + iid() : std::string();
}

// ---- The naming dialog -------------------------------------------------------------------

PrDVNa1g::PrDVNa1g(gui::XbpWindow* parent, gui::XbpWindow* owner, std::optional<gui::Point> pos,
                   std::optional<gui::Size> size, gui::PresParams pp, std::optional<bool> visible)
    : VykWizDlg(parent, owner, pos, size, std::move(pp), visible) {
    const auto [low, high] = free();
    (void)low;
    gui::PresParams bg;
    gui::ppSet(bg, gui::XBP_PP_BGCLR, Value(gui::XBPSYSCLR_ENTRYFIELD));
    // Heights count from the bottom: the field is 22 high and its upper edge lies 24 below the top
    // of the free area.
    BerName = new gui::XbpSLE(drawingArea(), nullptr, gui::Point{20, high - 24 - 22}, gui::Size{476, 22}, bg);
    BerName->bufferLength = 96;
    BerName->tabStop = true;
    BerName->setInputFocus = [this](const Value&, const Value&, gui::XbpWindow*) {
        // Selects the whole text when the field gets the focus, so that typing replaces the
        // proposed name.
        BerName->setMarked(1, int(BerName->editBuffer().size()) + 1);
    };
}

PrDVNa1g& PrDVNa1g::create(gui::XbpWindow* parent, gui::XbpWindow* owner, std::optional<gui::Point> pos,
                           std::optional<gui::Size> size, std::optional<gui::PresParams> pp,
                           std::optional<bool> visible) {
    // Both have to be off before the window is created below.
    minButton = false;
    maxButton = false;
    VykWizDlg::create(parent, owner, pos, size, pp, visible);
    BerName->create();
    setSize(WINSIZEKORR(this));
    // Taken after the size correction, so the user cannot make the dialog smaller than its
    // corrected size.
    setMinSize(currentSize());
    show();
    return *this;
}

PrDVNa1g* shownNamingDialog() { return gShown.get(); }

void DVN1g(PrEtDrAs* oOwner, gui::XbpCombobox* oLBox, bool lNeu) {
    if (gShown) return;
    // The dialog closed last is deleted only now. Its end runs inside callbacks stored in the
    // dialog itself, and deleting it there would destroy the function being executed.
    delete gNamingDone;
    gNamingDone = nullptr;
    gui::XbpWindow* focus = gui::SetAppFocus();
    const gui::Point op = oOwner->currentPos(), bp = oLBox->currentPos();
    const gui::Point pos{op.x + bp.x + 5, op.y + bp.y - 5};
    gui::PresParams pp;
    gui::ppSet(pp, gui::XBP_PP_COMPOUNDNAME, Value("8.Arial CE"));
    auto* d = new PrDVNa1g(gui::AppDesktop(), oOwner, pos, gui::Size{524, 200}, pp);
    gShown.set(d);
    d->setTitle(llr("Z4GT01"));
    d->icon = oOwner->icon;
    d->TitelHg->topOffset = 0;
    d->Bild->caption = Value(72);
    d->Titel->caption = Value(llr(lNeu ? "Z4GT0R" : "Z4GT0S"));
    d->BtnCancel->caption = Value(llr("IC_ABBRUCH_TN"));
    d->BtnOK->caption = Value(llr("IC_SPEICHERN_TN"));
    d->keyboard = [d](const Value& mp1, const Value&, gui::XbpWindow*) {
        if (mp1.isNum()) PEA_TA(d, int(mp1.num()));
    };
    // Saving and closing both come here. The test makes a second call do nothing, as gShown no
    // longer holds this dialog.
    auto end = [d, focus] {
        if (gShown.get() != d) return;
        gShown.clear();
        DlgEnde(d, focus);
        gNamingDone = d;
    };
    // Cancel only posts the close event, so the button and the window's own close take the same
    // path.
    d->BtnCancel->activate = [d](const Value&, const Value&, gui::XbpWindow*) {
        gui::PostAppEvent(gui::xbeP_Close, {}, {}, d);
    };
    d->close = [end](const Value&, const Value&, gui::XbpWindow*) { end(); };
    // A refused save leaves the dialog open for another name. The callbacks keep oOwner and oLBox
    // as plain pointers, so both have to outlive the dialog.
    d->BtnOK->activate = [d, oOwner, oLBox, lNeu, end](const Value&, const Value&, gui::XbpWindow*) {
        if (DVN_save(oOwner, d->BerName, oLBox, lNeu)) end();
    };
    std::string proposal;
    if (!lNeu) {
        DVDATEI(oOwner->IN_, "PRET", oLBox->editBuffer());
        proposal = llr("Z4GT0T") + ": " + xb::alltrim(oLBox->editBuffer());
    } else {
        proposal = llr("Z4GT0Q");
    }
    d->create();
    d->BerName->setData(Value(proposal));
    d->Subtitel->setData(Value(llr("Z4GT0U")));
    d->setModalState(gui::XBP_DISP_APPMODAL);
    gui::SetAppFocus(d->BerName);
}

// ---- Saving ------------------------------------------------------------------------------

bool DVN_CHECK(gui::XbpSLE* oSLE) {
    // Works on the selected area, which has to be the store. The search moves the record pointer,
    // so it is put back whether or not the name is taken.
    const int64_t rec = dbe::RECNO();
    const bool taken = findByName("PRET", oSLE->editBuffer());
    if (taken) INFO(oSLE, llr("IC_ERROR"), llr("Z4GT0V"));
    dbe::DBGOTO(rec);
    return !taken;
}

bool DVN_save(PrEtDrAs* oOwner, gui::XbpSLE* oSLE, gui::XbpCombobox* oLBox, bool lNeu) {
    const std::string prefix = "PRET";
    const std::string name = oSLE->editBuffer();
    dbe::DBSELECTAREA(oOwner->IN_);
    if (!DVN_CHECK(oSLE)) return false;

    // The copy takes what the store holds of its source, not this
    // workstation's file, which may never have been fetched here.
    int oldNr = 0;
    std::string content, version;
    if (!lNeu) {
        // Leaves the pointer on the source record. Its fields are copied to locals at once,
        // because the checks and the append below move the pointer.
        if (!findByName(prefix, oLBox->editBuffer())) return false;
        oldNr = print::templateNumber(iid(), prefix);
        content = dbe::fieldGet("IInhalt").str();
        version = rtrim(dbe::fieldGet("IVersion").str());
    } else {
        // A new template starts as the shipped subject label.
        content = print::shippedLabel();
        version = content.empty() ? std::string() : LLVERSION(content);
    }
    // Also covers a source record that has content but no version yet.
    if (version.empty() && !content.empty()) version = LLVERSION(content);

    // The number is chosen and appended under the file lock, so two
    // workstations adding at once get two numbers; the name is looked up
    // again under it, as another workstation may have taken it meanwhile.
    if (!FIL_LOCK(10) && !LOCKED("F")) return false;
    if (!DVN_CHECK(oSLE)) {
        dbe::DBUNLOCK();
        return false;
    }
    int last = 0;
    eachTemplate(prefix, [&] {
        const int n = print::templateNumber(iid(), prefix);
        // Stops at the first gap: with numbers 1, 2 and 4 the walk ends at 4, last stays 2 and the
        // new template gets 3. An id without a number counts as 0 and changes nothing.
        if (n > last + 1) return false;
        last = std::max(last, n);
        return true;
    });
    int nr = last + 1;
    while (nr <= 9999 && print::seekId(print::templateId(prefix, nr))) ++nr;
    bool added = false;
    // When no number up to 9999 is left, added stays false and the store gets no record.
    if (nr <= 9999) added = ADD_REC(10) || LOCKED("A");
    if (added) {
        dbe::fieldPut("IID", Value(print::templateId(prefix, nr)));
        dbe::fieldPut("IName", Value(name));
        dbe::fieldPut("ID", Value(c_UsrID));
        dbe::fieldPut("IInhalt", Value(content));
        dbe::fieldPut("IVersion", Value(version));
    }
    DBCU();
    // A copy also takes the .LBV file of its source, if this workstation has one; the result is
    // ignored. The .LBL file is not written here, as its content is in the record.
    if (added && !lNeu)
        copyIfThere(c_UsrP + ENTFERW(print::templateId(prefix, oldNr)) + ".LBV",
                    c_UsrP + ENTFERW(print::templateId(prefix, nr)) + ".LBV");
    fillCombo(oLBox, DVNAMEN(oOwner->IN_, prefix));
    dbe::DBSELECTAREA(oOwner->IN_);
    if (added) {
        // Set after the refill, which clears the box first.
        oLBox->setData(Value(xb::alltrim(name)));
        templateButtons(oLBox, true);
    }
    return added;
}

// ---- Deleting ----------------------------------------------------------------------------

bool DVN_del(PrEtDrAs* oOwner, gui::XbpCombobox* oLBox) {
    const std::string prefix = "PRET";
    const std::string title = llr("Z4GT0W");
    const std::string name = upperTrim(oLBox->editBuffer());
    dbe::DBSELECTAREA(oOwner->IN_);
    if (!findByName(prefix, name)) {
        Fehler(oOwner, title, llr("Z4GT0Z"));
        return false;
    }
    // Kept now, because the pointer may have moved by the time the files are erased or the record
    // is recalled.
    const std::string id = iid();
    const int64_t rec = dbe::RECNO();
    // Every workstation's copy stamp of the id goes with the record, or the
    // record stays: numbers are used again, and a stamp left behind would
    // make a workstation take its old file for a new template's.
    int vc = 0;
    {
        // The stamp table is opened before the question, so a failure here ends the call with
        // nothing deleted. The guard selects the store again at the end of the block.
        dbe::KeepSelection guard;
        if (!print::openOwn(VC_USE, vc)) {
            Fehler(oOwner, title, llr("Z4GTVCAUF"));
            return false;
        }
    }
    const std::string question = llr("Z4GA0X") + " '" + name + "' " + llr("Z4GB0X") + "?";
    std::vector<Value> args{gui::windowValue(oOwner), Value(title), Value(question), Value(false)};
    // The deletion is called by name. If no such function is registered, or its answer is not
    // logical, the template counts as not deleted.
    const Value answer = xb::findFunction("DS_LOESCHEN") ? xb::callFunction("DS_LOESCHEN", args) : Value(false);
    bool deleted = answer.isLogical() && answer.logical();
    if (deleted) {
        dbe::KeepSelection guard;
        dbe::DBSELECTAREA(vc);
        const bool stampsGone = FIL_LOCK(5) && [&] {
            const std::string want = rtrim(id);
            // Goes through the whole table, since several workstations may each hold a stamp for
            // this id.
            for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP())
                if (!dbe::Deleted() && rtrim(dbe::fieldGet("IID").str()) == want) dbe::DBDELETE();
            DBCU();
            return true;
        }();
        if (!stampsGone) {
            dbe::DBUNLOCK();
            // The template comes back as it was.
            dbe::DBSELECTAREA(oOwner->IN_);
            dbe::DBGOTO(rec);
            if (REC_LOCK(5)) {
                dbe::DBRECALL();
                DBCU();
            }
            // From here on the call counts as failed: the files stay, and the combo box keeps its
            // list.
            deleted = false;
            Fehler(oOwner, title, llr("Z4GTVCGESP"));
        }
    }
    {
        dbe::KeepSelection guard;
        print::closeOwn(VC_USE, vc);
    }
    // Files only for an id that names a file of ours: a tampered id
    // erases nothing outside the user directory.
    if (deleted && print::validStoreId(id) && print::templateNumber(id, prefix) > 0) {
        const std::string file = c_UsrP + id;
        eraseIfThere(file);
        eraseIfThere(ENTFERW(file) + ".LBV");
    }
    if (deleted) {
        const std::vector<std::string> names = DVNAMEN(oOwner->IN_, prefix);
        fillCombo(oLBox, names);
        // After the last template has gone, the first name is empty; the box then shows nothing
        // and the three buttons are disabled.
        oLBox->setData(Value(names.front()));
        templateButtons(oLBox, !names.front().empty());
    }
    dbe::DBSELECTAREA(oOwner->IN_);
    return deleted;
}

// ---- Keys --------------------------------------------------------------------------------

void PEA_TA(VykWizDlg* dlg, int nKey) {
    // Escape, Enter and Ctrl+S post an activation event instead of calling the button's code
    // directly; other keys are ignored here.
    if (nKey == gui::xbeK_ESC) {
        gui::PostAppEvent(gui::xbeP_Activate, {}, {}, dlg->BtnCancel);
    } else if (nKey == gui::xbeK_ENTER) {
        // A focused button is pressed; from any other control Enter goes
        // forward, as Ctrl+S does.
        auto* b = dynamic_cast<gui::XbpPushButton*>(gui::SetAppFocus());
        if (b && gui::parentDialog(b) == dlg && b->isEnabled())
            gui::PostAppEvent(gui::xbeP_Activate, {}, {}, b);
        else
            PEA_TA(dlg, gui::xbeK_CTRL_S);
    } else if (nKey == gui::xbeK_CTRL_S) {
        gui::SetAppFocus(dlg->BtnOK);
        // The focus may not have reached the button, for instance when it cannot take it. Then
        // nothing is posted and the key has no effect.
        if (gui::SetAppFocus() == dlg->BtnOK) gui::PostAppEvent(gui::xbeP_Activate, {}, {}, dlg->BtnOK);
    }
}

}  // namespace pyx
