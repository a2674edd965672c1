#pragma once
// The named values of one project report run: selection and period, the
// six totals, the report variables (titles, footer, plan figures) and the
// row variables with placeholders of their types.
#include <string>

#include "platform/xbase/dates.h"
#include "platform/xbase/memvar.h"

namespace pyx::reports::project {

// Declares them all in scope with their initial values; the column, line
// and total titles are composed here, once.
void declareRunValues(xb::PrivateScope& scope, xb::Date vDt, xb::Date bDt);

// The date to which the dialog's period runs at first: the loaded period's
// last day, or today when that lies later.
xb::Date defaultToDate();

// The report texts of an evaluation that found data: language, selection,
// titles, footer and plan figures (the plan value only for rights value 2
// or 3); kind is the report kind's text, subjectText the subject field's.
void composeReportTexts(const std::string& kind, const std::string& subjectText, int nRecht);

}  // namespace pyx::reports::project
