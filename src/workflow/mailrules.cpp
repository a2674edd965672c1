/*
 * Decides whether a request or message may be sent and whether a mailbox row may still be settled,
 * handing back a refusal value and showing nothing. For a request, requestKindOf turns the chosen
 * subject text into a number and rule, which requestRefusal checks along with dates and
 * recipients. For a decision, mailRowOf copies the current row and settleRefusal tests that copy
 * through rowOpen. No state is kept between calls.
 */
#include "workflow/mailrules.h"

#include "common/texts.h"
#include "platform/dbe/dbe.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/rtl.h"

namespace pyx::workflow {

std::string requestEntryError() {
    return xb::T(
        "Daten müssen in der Zukunft liegen, das von-Datum muss kleiner gleich dem bis-Datum sein und es muss "
        "mindestens einen Empfänger geben.");
}
std::string messageEntryError() { return xb::T("Empfänger muss ausgewählt sein und entweder Betreff oder Text müssen existieren!"); }
std::string noDeciderError() {
    return xb::T("Unter den Empfängern ist niemand, der den Antrag bewilligen kann. Der Antrag wurde nicht gesendet.");
}

std::string sendRefusalText(const SendRefusal& r) {
    switch (r.check) {
    case SendCheck::requestEntries: return requestEntryError();
    case SendCheck::noDecider: return noDeciderError();
    case SendCheck::messageEntries: return messageEntryError();
    }
    return {};
}

std::optional<RequestKind> requestKindOf(const xb::Value& list, const std::vector<std::string>& items,
                                         const std::string& subject) {
    // Counts from 1 so that 0 can mean not found; of equal items the first wins. A match at index
    // 2 gives pos 3 and reads list row index 2, so items and list must share one order.
    size_t pos = 0;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == subject) {
            pos = i + 1;
            break;
        }
    if (pos == 0 || !list.isArray() || pos > list.arr()->size()) return std::nullopt;
    const xb::Value& row = (*list.arr())[pos - 1];
    if (!row.isArray() || row.arr()->size() < 2) return std::nullopt;
    return RequestKind{(*row.arr())[0].num(), (*row.arr())[1].num()};
}

std::optional<SendRefusal> requestRefusal(const std::optional<RequestKind>& kind, xb::Date from, xb::Date to,
                                          bool recipients, bool deciding, xb::Date today) {
    auto entries = [](SendField f) { return SendRefusal{SendCheck::requestEntries, "", f}; };
    // The first failed test names the field, so the order matters; this one must also come before
    // kind->rule is read.
    if (!kind) return entries(SendField::subject);
    // Both days must be real dates: an empty period would book nothing sensible.
    if (from.empty() || to.empty() || from.jd > to.jd) return entries(SendField::period);
    if (!recipients) return entries(SendField::recipients);
    // With rule 1 and today at day 100, a start on 100 is refused and 101 passes. The end needs no
    // test, being no earlier than the start.
    if (kind->rule > 0 && !(from.jd > today.jd)) return entries(SendField::period);
    if (!deciding) return SendRefusal{SendCheck::noDecider, "", SendField::recipients};
    return std::nullopt;
}

std::optional<SendRefusal> messageRefusal(bool recipients, const std::string& subject, const std::string& text) {
    if (!recipients) return SendRefusal{SendCheck::messageEntries, "", SendField::recipients};
    if (xb::alltrim(subject).empty() && xb::alltrim(text).empty())
        return SendRefusal{SendCheck::messageEntries, "", SendField::subject};
    return std::nullopt;
}

MailRow mailRowOf(dbe::WorkArea& a) {
    MailRow row;
    // The default row has gone set, so rowOpen refuses it before looking at the unfilled fields.
    if (a.eof() || a.deleted()) return row;
    row.gone = false;
    row.owner = a.get("MsgO").num();
    row.box = a.get("MsgD").str();
    row.partner = a.get("MsgP").num();
    row.status = a.get("MsgStatus").str();
    return row;
}

bool rowOpen(const MailRow& row, double user, bool answer) {
    if (row.gone) return false;
    if (row.owner != user || row.box != "R") return false;
    if (row.partner == user) return false;
    const std::string& s = row.status;
    // A blank status may arrive as one space or as an empty string; both count as open.
    if (answer) return s == " " || s.empty() || s == "2" || s == "4";
    return s == " " || s.empty();
}

std::optional<SettleRefusal> settleRefusal(const MailRow& row, double user, bool answer) {
    if (rowOpen(row, user, answer)) return std::nullopt;
    return SettleRefusal{SettleCheck::settled, textKey("WFLERLEDIGT_I")};
}

std::optional<SettleRefusal> approvalRefusal(double bookingSubject) {
    // Any negative number refuses, while 0 passes.
    if (!(bookingSubject < 0)) return std::nullopt;
    return SettleRefusal{SettleCheck::noSubjectRow, textKey("WFLKEINANTR_I")};
}

}  // namespace pyx::workflow
