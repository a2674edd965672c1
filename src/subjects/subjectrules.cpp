/*
 * Decides whether a subject's name and number may be saved and, if not, which message is due. The
 * name check trims and upper-cases the text, then walks the matching stretch of the name index,
 * moving the work area's order and record for the walk and putting both back.
 */
#include "subjects/subjectrules.h"

#include "common/texts.h"
#include "platform/dbe/dbe.h"
#include "platform/xbase/rtl.h"

namespace pyx::subjects {

namespace {
std::string upTrim(const std::string& s) { return xb::upper(xb::alltrim(s)); }
}  // namespace

bool nameTaken(int area, const std::string& name, int64_t selfRec) {
    const std::string want = upTrim(name);
    // A blank name would be a prefix of every key, so the mismatch below would never end the walk.
    if (want.empty()) return false;
    dbe::WorkArea& a = dbe::workspace().area(area);
    const int order = a.ordSetFocus(2);
    const int64_t rec = a.recNo();
    bool taken = false;
    // Order 2 is by upper-case name: the names that begin with the one
    // wanted follow each other from the seek on.
    for (a.seek(xb::Value(want), false); !a.eof(); a.skip(1)) {
        const xb::Value v = a.get("BEZ");
        const std::string bez = xb::upper(v.isText() ? v.str() : std::string());
        if (bez.compare(0, want.size(), want) != 0) break;
        // A shared beginning is not enough: "BAU" also meets "BAUHOF". The record being edited may
        // keep its own name.
        if (xb::alltrim(bez) == want && a.recNo() != selfRec) {
            taken = true;
            break;
        }
    }
    a.ordSetFocus(order);
    a.goTo(rec);
    return taken;
}

std::optional<SubjectRefusal> subjectNameRefusal(int area, const std::string& typed, int64_t selfRec) {
    const std::string name = upTrim(typed);
    if (name.empty()) return SubjectRefusal{SubjectCheck::nameMissing, textKey("FLD1CHKDT_I"), SubjectField::name};
    if (nameTaken(area, name, selfRec))
        return SubjectRefusal{SubjectCheck::nameTaken, textKey("BZSDDOPPDT_I"), SubjectField::name};
    return std::nullopt;
}

std::optional<SubjectRefusal> subjectNumberRefusal(const xb::Value& nr) {
    if (nr.isNum() && nr.num() > 0) return std::nullopt;
    return SubjectRefusal{SubjectCheck::noNumber, textKey("BZKEINENR_I"), SubjectField::name};
}

}  // namespace pyx::subjects
