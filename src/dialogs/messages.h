#pragma once
// The message boxes every feature uses: a fixed icon and button set per box,
// the owner worked out from the window passed, the pressed button turned into
// a logical, and the keyboard focus given back afterwards. Texts are code page
// 850 and shown as they stand.
#include <string>

#include "common/notices.h"
#include "platform/xbase/value.h"

namespace pyx {

namespace gui {
class XbpWindow;
}

// Program-wide: the message kind of warnings while the subject import runs
// (it sets 0 there); nil otherwise. OK compares a text kind with it.
extern xb::Value f_warn;

// Warning box with OK, or with Retry and Cancel when retry is the logical
// .T.; true only for Retry. Owner: the dialog holding owner, else the
// application window.
bool Fehler(gui::XbpWindow* owner = nullptr, const std::string& title = {}, const std::string& message = {},
            const xb::Value& retry = {});
// Information box with OK.
void INFO(gui::XbpWindow* owner = nullptr, const std::string& title = {}, const std::string& message = {});
// Question box with Yes and No; No is the default unless yesDefault is the
// logical .T.. True only for Yes.
bool JA(gui::XbpWindow* owner = nullptr, const std::string& title = {}, const std::string& message = {},
        const xb::Value& yesDefault = {});
// OK box; kind 0 (or a text equal to f_warn) is a warning, anything else
// information. Owner: the window given, else the application window.
void OK(const std::string& title = {}, const std::string& message = {}, const xb::Value& kind = {},
        gui::XbpWindow* owner = nullptr);
// One or two lines through OK, with an empty title; the first two positions
// are not read.
void MELDE(const xb::Value& unused1 = {}, const xb::Value& unused2 = {}, const std::string& line1 = {},
           const std::string& line2 = {}, const xb::Value& kind = {});

// Shows a notice of the window-free code (common/notices.h) in its box: an
// error through OK with the error title, a report through MELDE.
void showNotice(const Notice& notice);

namespace common {
// Registers Fehler, INFO, JA, OK and MELDE for calls by name (an owner
// passed by name is no window: the application window owns the box); safe to
// call again.
void registerMessageFunctions();
}  // namespace common

}  // namespace pyx
