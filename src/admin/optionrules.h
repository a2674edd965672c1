#pragma once
// The checks of the options dialog's OK, apart from the dialog that shows
// their refusals: each takes the values entered and gives a refusal, or
// nothing when the entries pass. No window and no box here; DatPruef in
// optionsave.cpp shows what these return.
#include <optional>
#include <string>

namespace pyx::admin {

// The field of the options dialog a refusal is about.
enum class OptionField { nightStart, dateFormat };

// Which check refused.
enum class OptionCheck {
    nightWindow,  // the night-work window does not run over midnight
    dateFormat,   // the date format is none
};

struct OptionRefusal {
    OptionCheck check;
    std::string key;  // text key of the message
    OptionField field;
    bool operator==(const OptionRefusal&) const = default;
};

// The date format rule: 8 or 10 characters; "dd", "mm" and "yy" each occur
// and the first of each is not followed by its own letter again.
bool dateFormatOk(const std::string& fmt);
std::optional<OptionRefusal> dateFormatRefusal(const std::string& fmt);

// The night-work window from the two fields: with the box ticked, the start
// must be greater than the end (the texts compared as they stand) and the
// value is both times packed; with the box off it is "". nullopt: refused.
std::optional<std::string> nightWindowValue(bool ticked, const std::string& von, const std::string& bis);
// The same as a refusal.
std::optional<OptionRefusal> nightWindowRefusal(bool ticked, const std::string& von, const std::string& bis);

// A recipient list as stored: every blank removed.
std::string recipientList(const std::string& typed);

}  // namespace pyx::admin
