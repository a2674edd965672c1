/*
 * Judges the values a dialog has collected and names the first thing wrong with them. Both refusal
 * functions run their checks in a fixed order and return at the first failure, so the caller gets
 * one message and one field at a time, and nullopt when every check passes. The only contact with
 * a table is the callback given to the carry-over check.
 */
#include "appointments/appointmentrules.h"

#include "common/texts.h"
#include "platform/xbase/rtl.h"

namespace pyx {

namespace {
std::string normalised(const std::string& s) { return xb::upper(xb::alltrim(s)); }
}  // namespace

bool appointmentUnchanged(const AppointmentEntry& e) {
    // subjectBefore is compared as it stands, so it must arrive already trimmed and in upper case.
    return !e.isNew && e.from == e.fromBefore && e.to == e.toBefore && normalised(e.subject) == e.subjectBefore;
}

std::optional<AppointmentRefusal> appointmentRefusal(const AppointmentEntry& e, const AppointmentPeriod& period) {
    const std::string subject = normalised(e.subject);
    if (!(e.from <= e.to) || e.to.empty()) return AppointmentRefusal{textKey("TBUENDDAT_I"), AppointmentField::to};
    if (e.from.empty() || subject.empty())
        return AppointmentRefusal{textKey("TBUBETRLE_I"), AppointmentField::subject};
    // The subject saved is the one the subject table stands on: it must be
    // the one the field names, or a refused check would save another.
    if (normalised(e.typed) != subject) return AppointmentRefusal{textKey("TBUBETRLE_I"), AppointmentField::subject};
    auto inPeriod = [&](xb::Date x) { return x >= period.first && (period.current || x <= period.last); };
    // A date left as it was passes even outside the period, so an old appointment can still get
    // another subject. A changed one needs both its flag and the period: with a period of 1 to 31
    // March, 5 April passes only if that period is current.
    const bool fromOK = e.from == e.fromBefore || (e.fromAllowed && inPeriod(e.from));
    const bool toOK = e.to == e.toBefore || (e.toAllowed && inPeriod(e.to));
    if (!fromOK) return AppointmentRefusal{textKey("TBUDATUNG_I"), AppointmentField::from};
    if (!toOK) return AppointmentRefusal{textKey("TBUDATUNG_I"), AppointmentField::to};
    return std::nullopt;
}

std::optional<CarryOverRefusal> carryOverRefusal(const CarryOverEntry& e, xb::Date first, xb::Date last,
                                                 const SubjectKnown& known) {
    if (e.from > e.to) return CarryOverRefusal{CarryOverCheck::order, textKey("TBUENDDAT_I"), CarryOverField::from};
    if (e.from.empty() || e.from < first || e.from > last)
        return CarryOverRefusal{CarryOverCheck::outsidePeriod, textKey("NUAKTPER_I"), CarryOverField::from};
    // The empty test comes first so that known, which may move the subject table, is not asked
    // about an empty name.
    if (e.subject.empty() || !known(e.subject))
        return CarryOverRefusal{CarryOverCheck::subjectUnknown, textKey("TBUBETRFEHL"), CarryOverField::subject};
    return std::nullopt;
}

}  // namespace pyx
