#pragma once
// BetreffSLE: the entry field of a subject, the seek-as-you-type field over
// the subject table with bitmap buttons for the drop-down list, the optional
// history of the subjects booked last (Alt+H) and the subject search
// (Ctrl+F). It does not check the subject: the owning dialog installs the
// check (Betreff) as its valid block, which runs when the focus leaves the
// field for anything but the field's own buttons and lists.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/dbcombosle.h"

namespace pyx {

class VykPushButton;
namespace gui {
class XbpListBox;
}

class BetreffSLE : public VykDbComboSLE {
public:
    // Key codes the field handles itself.
    static constexpr int kCtrlF = 6;
    static constexpr int kAltH = 327752;

    BetreffSLE(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr, std::optional<gui::Point> pos = {},
               std::optional<gui::Size> size = {}, gui::PresParams pp = {}, std::optional<bool> visible = {},
               const xb::Value& lMitFavoBtn = {});
    ~BetreffSLE() override;
    std::string className() const override { return "BetreffSLE"; }

    VykPushButton* oFavoBtn = nullptr;  // only with the history button
    VykPushButton* oSuchBtn = nullptr;
    bool lMitFavoBtn = false;
    int nUD = 0;  // user table, on the user whose bookings the history shows
    int nZE = 0;  // time bookings of the current period
    gui::XbpWindow* oSuchDlgOwner = nullptr;

    // The history of the owning dialog: empty when the dialog opens, built at
    // the first use and kept while the dialog lives. A dialog with several
    // fields may hand them one store.
    std::shared_ptr<std::vector<std::string>> aBetrHistory = std::make_shared<std::vector<std::string>>();

    BetreffSLE& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                       std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                       std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;
    void onKeyboard(int nKey) override;
    void onKillInputFocus() override;

    // The history list while it is open (nullptr otherwise).
    gui::XbpListBox* historyList() const { return history_; }
    // Closes the history list; lFocus: the focus back to the field.
    void closeHistory(bool lFocus);

private:
    friend void BuHisto(gui::XbpWindow* oParent, BetreffSLE* oSLE);
    gui::XbpListBox* history_ = nullptr;
    std::vector<gui::XbpListBox*> closed_;  // destroyed lists, deleted later
    bool closing_ = false;
};

// Ties the field to the subject table in area nArea: it seeks the name
// order in capitals, and its list shows only the subjects within the
// signed-in user's group masks as they are now, and where a rank limit is
// given only those ranked below it (subjects from the status limit on take
// no bookings).
void linkSubjectTable(BetreffSLE* s, int nArea, std::optional<double> rankLimit = std::nullopt);

// Opens the history list of the field under it, as a child of oParent.
void BuHisto(gui::XbpWindow* oParent, BetreffSLE* oSLE);
// Key handler of the history list: Alt+H closes it, the focus back in the field.
void BuHisto_TA(int nKeyCode, gui::XbpListBox* oListbox, BetreffSLE* oSLE);
// Runs the subject search (ProjSuDlg) for the field; a chosen subject's name
// is written into it. Not validated here: the valid block runs on leaving.
void BuBetrSu(gui::XbpWindow* oOwner, BetreffSLE* oSLE);

// The names of the subjects the user booked most recently, newest first: at
// most 10 distinct, blank names skipped, at the stored width; the text of
// STDDBETRFI_I alone when the user has no booking. Work areas: the user
// table on the user, the time bookings, the subject table.
std::vector<std::string> subjectHistory(int userArea, int bookingArea, int subjectArea);

}  // namespace pyx
