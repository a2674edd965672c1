/*
 * Judges the date format and the night-work window entered in the options, and packs the window
 * into the text that is stored. The refusal functions call the plain checks and turn a failure
 * into a message key and the field concerned.
 */
#include "admin/optionrules.h"

#include "common/texthelp.h"
#include "common/texts.h"
#include "records/pack.h"

namespace pyx::admin {

namespace {

bool followedByOwnLetter(const std::string& f, const char* pair) {
    const size_t p = f.find(pair);
    if (p == std::string::npos) return true;
    // In "ddd.mm.y" the first "dd" is followed by another d, so the format is refused.
    return p + 2 < f.size() && f[p + 2] == pair[0];
}

}  // namespace

bool dateFormatOk(const std::string& fmt) {
    if (fmt.size() != 8 && fmt.size() != 10) return false;
    for (const char* pair : {"dd", "mm", "yy"}) {
        if (fmt.find(pair) == std::string::npos) return false;
        if (followedByOwnLetter(fmt, pair)) return false;
    }
    return true;
}

std::optional<OptionRefusal> dateFormatRefusal(const std::string& fmt) {
    if (dateFormatOk(fmt)) return std::nullopt;
    return OptionRefusal{OptionCheck::dateFormat, textKey("DATNOK"), OptionField::dateFormat};
}

std::optional<std::string> nightWindowValue(bool ticked, const std::string& von, const std::string& bis) {
    // The empty text is a value, not a refusal, so an unticked box passes nightWindowRefusal.
    if (!ticked) return std::string();
    // "22:00" to "06:00" passes; equal times or "06:00" to "22:00" do not.
    if (!(von > bis)) return std::nullopt;
    const auto a = ZCOD(von);
    const auto b = ZCOD(bis);
    if (!a || !b) return std::nullopt;
    return *a + *b;
}

std::optional<OptionRefusal> nightWindowRefusal(bool ticked, const std::string& von, const std::string& bis) {
    if (nightWindowValue(ticked, von, bis)) return std::nullopt;
    return OptionRefusal{OptionCheck::nightWindow, textKey("OPNACHMI_FT"), OptionField::nightStart};
}

std::string recipientList(const std::string& typed) { return DSFS(typed); }

}  // namespace pyx::admin
