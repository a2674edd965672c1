/*
 * Takes a group out of the data first and out of the dialog's lists only when that succeeded
 * completely. GrpLoeschen checks the row, asks the user and passes progress callbacks to
 * clearGroupBit, which walks the user table and then the subject tables through clearInArea. The
 * shared state is the selected work area: clearInArea works on whichever one is selected, so its
 * caller selects first, and clearGroupBit goes back to the former area at the end. Skipped records
 * and unopened tables are counted in the result, which decides whether the group may leave the
 * lists.
 */
#include "users/groupdelete.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

#include "common/texts.h"
#include "dialogs/confirm.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/browse.h"
#include "platform/xbase/arrays.h"
#include "platform/xbase/rtl.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "tables/groups.h"
#include "ui/progressbar.h"
#include "ui/toolbar.h"
#include "users/groups.h"

namespace pyx::users {

namespace fs = std::filesystem;

namespace {

// The word of group g's range: 0 for 1..32, 1 for 33..64, ...
int wordOf(int g) { return (g - 1) / 32; }

// LOCKED is reached only when REC_LOCK has failed, and its answer then decides.
bool lockRecord() { return REC_LOCK(5) || LOCKED("R"); }

// Works through every record of the current area in its current order and
// puts the record back where it stood.
void clearInArea(int g, const GroupFields& fields, const std::string& text, const GroupClearSteps& steps,
                 GroupClearResult& result) {
    // Group 35 lies in the second word (34 / 32 = 1) at bit 31 - 2 = 29.
    const char* field = fields.name[wordOf(g)];
    const uint32_t mask = groupClearMask(g);
    const int64_t before = dbe::RECNO();
    if (steps.table) steps.table(text, dbe::LASTREC());
    for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP(1)) {
        if (lockRecord()) {
            const uint32_t word = GroupSet::fromNumber(dbe::fieldGet(field).num());
            // word & ~mask isolates the group's bit, so a record without it is not written.
            // Repeating a delete that was left incomplete therefore writes just the records that
            // still carry the bit.
            if ((word & ~mask) != 0) dbe::fieldPut(field, xb::Value(double(word & mask)));
            // Committed and unlocked at once: another workstation reads the
            // record as it now stands and may lock it again.
            DBCU();
        } else {
            ++result.skipped;
        }
        // Skipped records are reported too, so that the progress reaches the table's record count.
        if (steps.record) steps.record();
    }
    dbe::DBGOTO(before);
}

// The subject year files of the data directory, by year.
std::vector<std::string> subjectYears() {
    std::vector<std::string> years;
    std::error_code ec;
    const std::string ext = xb::upper(c_ExtD);
    // With the error code, a directory that cannot be opened gives an empty list instead of an
    // exception. An empty path means the current directory.
    for (const auto& e : fs::directory_iterator(c_DatP.empty() ? "." : c_DatP, ec)) {
        const std::string name = xb::upper(e.path().filename().string());
        // The name must be "QVD", four characters and the extension, with nothing before or after;
        // upper case on both sides makes the comparison independent of case.
        if (name.size() != 7 + ext.size() || name.compare(0, 3, "QVD") != 0 || name.compare(7, ext.size(), ext) != 0)
            continue;
        const std::string year = name.substr(3, 4);
        if (std::all_of(year.begin(), year.end(), [](unsigned char c) { return std::isdigit(c); }))
            years.push_back(year);
    }
    std::sort(years.begin(), years.end());
    return years;
}

// Looser than subjectYears: neither the digits nor the extension are checked. Another kind of name
// gives an empty text, which equals no year, so the loop in clearGroupBit then leaves out no file.
std::string fileYear(const std::string& path) {
    const std::string name = xb::upper(fs::path(path).filename().string());
    return name.size() >= 7 && name.compare(0, 3, "QVD") == 0 ? name.substr(3, 4) : std::string();
}

}  // namespace

// Group 1 has the highest bit: 1 gives 0x7FFFFFFF, 32 gives 0xFFFFFFFE, and 33 starts again at the
// top of the next word. A number out of range gives a mask that clears nothing.
uint32_t groupClearMask(int g) {
    if (g < 1 || g > kMaxGroups) return 0xFFFFFFFFu;
    return ~(1u << (31 - (g - 1) % 32));
}

GroupClearResult clearGroupBit(int g, const GroupClearSteps& steps) {
    GroupClearResult result;
    // Nothing is touched for group 1 or a number out of range, and ok() is true all the same, so
    // the caller has to check the number first, as GrpLoeschen does.
    if (g < 2 || g > kMaxGroups) return result;
    const int previous = dbe::SELECT();

    // Users.
    int ud = dbe::SELECT("UD");
    // Remembers that the table was opened here, since one that was already open must stay open for
    // its user.
    bool ownUD = false;
    if (ud == 0) {
        OpenArgs o;
        o.nArea = &ud;
        ud = 0;
        if (UD_USE(true, o) < 1) {
            // The user table counts as unopened as well, and the subjects are still worked
            // through.
            ++result.unopened;
            ud = 0;
        } else {
            ownUD = true;
        }
    }
    if (ud > 0) {
        dbe::DBSELECTAREA(ud);
        clearInArea(g, kUserGroupFields, "... " + llr("GRPLOEUD_DT_I"), steps, result);
        if (ownUD) {
            OpenArgs c;
            c.nArea = ud;
            UD_USE(false, c);
        }
    }

    // Subjects: the open period's table in its area, every other year file
    // opened for the walk, so no year keeps the bit for the next group that
    // takes the number.
    const int bz = dbe::SELECT("BZ");
    std::string openYear;
    if (bz > 0) {
        openYear = fileYear(dbe::workspace().area(bz).fileName());
        dbe::DBSELECTAREA(bz);
        clearInArea(g, kSubjectGroupFields, "... " + llr("GRPLOEBZ_DT_I") + (openYear.empty() ? "" : " " + openYear),
                    steps, result);
    }
    for (const std::string& year : subjectYears()) {
        // This year was already cleared in the "BZ" area above.
        if (year == openYear) continue;
        int area = 0;
        OpenArgs o;
        o.cBase = year;
        // Every index, as every writer of the table keeps them (each write
        // marks them as kept); the walk itself goes in record order.
        o.lCreate = false;
        o.nArea = &area;
        // The year in the alias keeps it apart from the "BZ" of the open period.
        o.cAlias = std::string("BZ") + year;
        if (BZ_USE(true, o) < 1) {
            ++result.unopened;
            continue;
        }
        dbe::ordSetFocus(0);
        clearInArea(g, kSubjectGroupFields, "... " + llr("GRPLOEBZ_DT_I") + " " + year, steps, result);
        OpenArgs c;
        c.nArea = area;
        BZ_USE(false, c);
    }
    dbe::DBSELECTAREA(previous);
    return result;
}

void GrpLoeschen(Benutzergruppen* oDlg, gui::XbpBrowse* oBrowse, gui::XbpStatic* oStatus, xb::Value& aGrpSort,
                 xb::Value& aGruppen) {
    xb::Array& rows = *aGrpSort.arr();
    xb::Array& names = *aGruppen.arr();
    // The first cargo entry is the current row, counted from 1. Without a browse it is 0 and the
    // next check ends the call.
    const int row = oBrowse && oBrowse->cargo.isArray() ? int((*oBrowse->cargo.arr())[0].num()) : 0;
    auto focusBrowse = [oBrowse] {
        if (oBrowse) gui::SetAppFocus(oBrowse);
    };
    if (row < 1 || row > int(rows.size()) || !rows[size_t(row) - 1].isText()) return focusBrowse();
    const std::string rowText = rows[size_t(row) - 1].str();
    // The number comes from the row's text, because the sorted position says nothing about the
    // group.
    const int g = rowGroup(rowText);
    if (g == 1) {
        OK(llr("IC_LOESCHEN_TN"), llr("IC_KEINZUGRIFF"), {}, oDlg);
        return focusBrowse();
    }
    if (g < 1 || g > kMaxGroups) return focusBrowse();

    const std::string shown = xb::alltrim(rowText.substr(0, std::min<size_t>(30, rowText.size())));
    const xb::Value answer =
        SICHER({}, {}, xb::Value(llr("IC_LOESCHEN_TN")),
               xb::Value(llr("GRUPLOESCH_I") + " '" + shown + "' " + llr("GRUPWIRKL_I")), xb::Value(1), {},
               xb::Value::array({xb::Value(llr("IC_JA")), xb::Value(llr("IC_NEIN"))}), xb::Value(8), oDlg);
    // Any answer but a numeric 1 leaves the group as it is.
    if (!(answer.isNum() && answer.num() == 1)) return focusBrowse();

    gui::XbpWindow* area = oDlg->drawingArea();
    // Owned by this function. The callbacks hold the bare pointer, so they must not run after the
    // delete below.
    auto* bar = new ProgressBar(area, nullptr, gui::Point{0, 20}, gui::Size{area->currentSize().w, 8});
    bar->color = 3;
    bar->minimum(0);
    bar->create();
    GroupClearSteps steps;
    steps.table = [bar, oStatus](const std::string& text, int64_t records) {
        bar->minimum(0);
        // At least 1, so an empty table does not give a range from 0 to 0.
        bar->maximum(double(std::max<int64_t>(records, 1)));
        bar->invalidateRect();
        if (oStatus) oStatus->setCaption(text);
    };
    steps.record = [bar] { bar->increment(); };
    const GroupClearResult r = clearGroupBit(g, steps);

    // After an incomplete run the group stays listed: its number would otherwise be given to a new
    // group while some records still carry the bit.
    if (r.ok()) {
        xb::adel(rows, row);
        rows.pop_back();  // adel leaves a nil at the end
        if (g <= int(names.size())) {
            // The position in names is the group number, so the entry is blanked and the later
            // ones keep their places. Of five names, deleting group 3 leaves five entries;
            // deleting group 5 leaves four.
            names[size_t(g) - 1] = xb::Value("");
            if (g == int(names.size())) names.pop_back();
        }
        // The cursor stays on the same row number, or moves to the new last row: deleting row 5 of
        // 5 gives row 4. An empty list keeps row 1.
        if (oBrowse) {
            (*oBrowse->cargo.arr())[0] = xb::Value(std::max(1, std::min(row, int(rows.size()))));
            oBrowse->lastPosBlock = std::max<double>(1, double(rows.size()));
            oBrowse->refreshAll();
        }
        // The shortened name list exists in memory only until the dialog saves it.
        oDlg->sollSpeichern = true;
        if (oDlg->Symbolleiste) oDlg->Symbolleiste->enable(kGrpSave);
    } else {
        OK(llr("IC_LOESCHEN_TN"), "... " + llr("GRPLOENOK_DT_I"), xb::Value(0), oDlg);
    }
    if (dbe::SELECT("UD") > 0) dbe::DBSELECTAREA("UD");
    bar->destroy();
    delete bar;
    if (oStatus) oStatus->setCaption("");
    focusBrowse();
}

}  // namespace pyx::users
