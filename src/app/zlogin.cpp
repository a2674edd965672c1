#include "app/zlogin.h"

#include "app/login.h"
#include "common/texts.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "tables/globals.h"

namespace pyx::app {

namespace {
constexpr const char* kTextKeys[] = {textKey("ANMELDEAUFFORDERUNG_DT"), textKey("USER_FN"),
                                     textKey("PASSWORT_FN"),            textKey("BUTTONOK"),
                                     textKey("BUTTONCANCEL"),           textKey("A00T00")};
}

bool ZLogin(gui::XbpWindow* owner, const xb::Value& presetId, const xb::Value& appName, const xb::Value& icon,
            const xb::Value& picture, const xb::Value& idLength, const xb::Value& appGroup) {
    xb::Array texts;
    for (const char* key : kTextKeys) texts.push_back(xb::Value(llr(key)));
    const xb::Value group = appGroup.isText() && !xb::alltrim(appGroup.str()).empty() ? appGroup : xb::Value("Z");

    // The user number stays that of the user logged in so far until a check
    // has passed: a cancelled change of user leaves the whole identity alone.
    dbe::DBSELECTAREA("UD");
    const bool ok = LOGIN(owner, presetId, appName, icon, picture, {}, xb::Value::array(std::move(texts)), idLength,
                          group);
    if (ok) {
        // The check leaves the user table selected on the user who logged in.
        const xb::Value id = dbe::fieldGet("ID");
        vUserID = id.isText() ? id.str() : std::string();
        c_UsrID = xb::alltrim(vUserID);
        const xb::Value dg = dbe::fieldGet("DGNR");
        if (!xb::setPublic("z_UsrDGNr", dg)) xb::declarePublic("z_UsrDGNr", dg);
    }
    return ok;
}

}  // namespace pyx::app
