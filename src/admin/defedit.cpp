#include "admin/defedit.h"

#include "common/texts.h"
#include "dialogs/messages.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "print/filestore.h"
#include "tables/access.h"
#include "tables/store.h"
#include "ui/memoedit.h"

namespace pyx::admin {

void IN_Edit(gui::XbpWindow* oDlg, const std::string& cTitle, const std::string& cIID, const std::string& cName) {
    const int before = dbe::SELECT();
    std::string text;
    bool locked = true;
    int area = 0;
    OpenArgs o;
    o.nArea = &area;
    if (IN_USE(true, o) <= 0) {
        Fehler(oDlg, cTitle, llr("IC_ERROR") + " - " + llr("IC_USEERROR") + "!");
        dbe::DBSELECTAREA(before);
        return;
    }
    if (IN_READ(cIID, text, area) == 1) {
        // The record stays locked while the editor is open: another
        // workstation's edit or store of the same text waits.
        dbe::DBSELECTAREA(area);
        locked = REC_LOCK(5) || LOCKED("R");
    }
    if (locked) {
        bool pending = false;  // an edit that could not be stored yet
        for (;;) {
            const bool edited = VykMemoEdit(gui::AppDesktop(), oDlg, std::nullopt, gui::Size{800, 540}, cTitle, text);
            if (!edited && !pending) break;
            if (!JA(oDlg, cTitle, llr("INEDSPC_FT_I"), xb::Value(true))) break;
            bool stored = IN_SAVE(cIID, text, cName, {}, area);
            while (!stored &&
                   Fehler(oDlg, cTitle,
                          llr("IC_ERROR") + " - " + llr("IC_DATNIGESP") + "!\r\n" + llr("INEDWIEDER_I"),
                          xb::Value(true)))
                stored = IN_SAVE(cIID, text, cName, {}, area);
            if (stored) break;
            pending = true;  // Cancel: back into the editor with the text
        }
    }
    OpenArgs c;
    c.nArea = area;
    IN_USE(false, c);
    dbe::DBSELECTAREA(before);
}

}  // namespace pyx::admin
