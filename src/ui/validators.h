#pragma once
// Entry validators: run when an entry field loses the focus (DATUM, Dauer,
// Zeit, Zahl) or after a key (MleChkLen, Gross, MAXINT). Each normalises what
// it accepts and writes it back; what it cannot read is refused and the focus
// is moved back into the field. Logical arguments that are not logicals
// count as omitted.
#include <functional>

#include "platform/gui/controls.h"
#include "platform/xbase/value.h"
#include "system/dateinput.h"

namespace pyx {

// The program's date interpreter (set by the start-up); a default one serves
// until then.
const DatumInt& dateInterpreter();
void setDateInterpreter(const DatumInt* interpreter);
// The short warning tone of a clamped duration (replaceable for tests).
void setValidatorBeep(std::function<void()> beep);

// aMsg: {title, text} of the message for an unreadable date.
bool DATUM(gui::XbpSLE* oSLE, const xb::Value& lEmptyOk = {}, const xb::Value& dMin = {},
           const xb::Value& dMax = {}, gui::XbpWindow* oCancel = nullptr,
           std::function<bool(xb::Date)> bValid = {}, const xb::Value& aMsg = {});
bool Dauer(gui::XbpSLE* oSLE, const xb::Value& lEmptyOk = {}, const xb::Value& lComplete = {},
           const xb::Value& cMin = {}, const xb::Value& cMax = {}, const xb::Value& lSeconds = {});
bool Zeit(gui::XbpSLE* oSLE, const xb::Value& lEmptyOk = {}, const xb::Value& lDigits = {});
bool Zahl(gui::XbpSLE* oSLE, const xb::Value& cPicture = {}, const xb::Value& nMin = {},
          const xb::Value& nMax = {});
void MleChkLen(gui::XbpWindow* oDlg, int nKey, gui::XbpMLE* oMLE, int nMaxLen, const xb::Value& aMsg = {});
void Gross(gui::XbpSLE* oSLE);
bool MAXINT(gui::XbpSLE* oSLE, double nMax);

}  // namespace pyx
