// The dialog helpers that code blocks kept as text call by name: dialog
// ending and key handlers, and the list-box helpers. Windows come as the
// handles of the GUI layer (platform/gui/handles.h); a value that names no
// live window of the right kind makes the call do nothing and give its
// empty result.
#include <mutex>
#include <string>
#include <vector>

#include "dialogs/dlgkeys.h"
#include "dialogs/listbox.h"
#include "platform/gui/dialog.h"
#include "platform/gui/handles.h"
#include "platform/gui/lists.h"
#include "platform/xbase/functions.h"

namespace pyx {
namespace {

// Calls by name may pass fewer arguments than the function takes; a missing one reads as an empty
// value instead of running past the end.
xb::Value arg(const std::vector<xb::Value>& a, size_t i) { return i < a.size() ? a[i] : xb::Value(); }
// A missing argument or one that is no number counts as 0, and fractions are cut off: 3.9 gives 3.
int intArg(const std::vector<xb::Value>& a, size_t i) { return arg(a, i).isNum() ? int(arg(a, i).num()) : 0; }

// Null for a handle that does not lead to a dialog; the wrappers below test for that before they
// call anything.
gui::XbpDialog* dialogArg(const std::vector<xb::Value>& a, size_t i) {
    return gui::windowFromValueAs<gui::XbpDialog>(arg(a, i));
}
gui::XbpListBox* listArg(const std::vector<xb::Value>& a, size_t i) {
    return gui::windowFromValueAs<gui::XbpListBox>(arg(a, i));
}

// Elements that are no text are left out, so later ones move up: {"a", 5, "b"} gives "a" and "b".
// A value that is no array gives an empty list.
std::vector<std::string> texts(const xb::Value& v) {
    std::vector<std::string> out;
    if (v.isArray())
        for (const xb::Value& e : *v.arr())
            if (e.isText()) out.push_back(e.str());
    return out;
}
xb::Value textArray(const std::vector<std::string>& t) {
    xb::Array a;
    for (const std::string& s : t) a.emplace_back(s);
    return xb::Value::array(std::move(a));
}

// With no third argument intArg() gives 0, which leaves the selected work area alone.
xb::Value fnDlgEnde(std::vector<xb::Value>& a) {
    if (gui::XbpDialog* d = dialogArg(a, 0)) DlgEnde(d, gui::windowFromValue(arg(a, 1)), intArg(a, 2));
    return {};
}
xb::Value fnDlgTA(std::vector<xb::Value>& a) {
    if (gui::XbpDialog* d = dialogArg(a, 0)) DlgTA(d, intArg(a, 1));
    return {};
}
// Without a dialog the answer is .F., the same as for a key that STA() does not handle.
xb::Value fnSTA(std::vector<xb::Value>& a) {
    gui::XbpDialog* d = dialogArg(a, 0);
    return xb::Value(d ? STA(d, intArg(a, 1), arg(a, 2).logical()) : false);
}

xb::Value fnLBoxAdd2(std::vector<xb::Value>& a) {
    if (auto* lb = listArg(a, 0)) LBoxAdd2(lb, texts(arg(a, 1)), arg(a, 2).logical());
    return {};
}
// Without a list box the result is an empty array, not an empty value, so a caller can go through
// it either way.
xb::Value fnLBoxMarked(std::vector<xb::Value>& a) {
    auto* lb = listArg(a, 0);
    return textArray(lb ? LBoxMarked(lb) : std::vector<std::string>{});
}
xb::Value fnLBoxDelMark(std::vector<xb::Value>& a) {
    auto* lb = listArg(a, 0);
    return xb::Value(lb ? LBoxDelMark(lb) : false);
}
xb::Value fnLBoxDelItem(std::vector<xb::Value>& a) {
    auto* lb = listArg(a, 0);
    return xb::Value(lb ? LBoxDelItem(lb) : false);
}
xb::Value fnLBoxInh(std::vector<xb::Value>& a) {
    auto* lb = listArg(a, 0);
    return textArray(lb ? LBoxInh(lb) : std::vector<std::string>{});
}
xb::Value fnLBoxMove(std::vector<xb::Value>& a) {
    auto* lb = listArg(a, 0);
    return xb::Value(lb ? LBoxMove(lb, intArg(a, 1)) : false);
}

}  // namespace

namespace common {
// The flag makes repeated calls, also from several threads, register the functions once. A new
// helper needs its wrapper above and its line here.
void registerDialogHelperFunctions() {
    static std::once_flag once;
    std::call_once(once, [] {
        xb::registerFunction("DLGENDE", fnDlgEnde);
        xb::registerFunction("DLGTA", fnDlgTA);
        xb::registerFunction("STA", fnSTA);
        xb::registerFunction("LBOXADD2", fnLBoxAdd2);
        xb::registerFunction("LBOXMARKED", fnLBoxMarked);
        xb::registerFunction("LBOXDELMARK", fnLBoxDelMark);
        xb::registerFunction("LBOXDELITEM", fnLBoxDelItem);
        xb::registerFunction("LBOXINH", fnLBoxInh);
        xb::registerFunction("LBOXMOVE", fnLBoxMove);
    });
}
}  // namespace common

}  // namespace pyx
