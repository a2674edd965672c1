/*
 * Builds static controls and registers them under their upper-cased names, so that a later lookup
 * such as "TgD" with 17 finds the control whatever the case.
 */
#include "reports/namedstatics.h"

#include <cctype>

namespace pyx::reports {

namespace {
std::string upperName(std::string_view s) {
    std::string u(s);
    for (char& c : u) c = char(std::toupper(static_cast<unsigned char>(c)));
    return u;
}
}  // namespace

// Names must differ in more than case: a second "TGD1" would replace the first in the map while
// order_ listed both.
gui::XbpStatic* NamedStatics::add(gui::XbpWindow* parent, const std::string& name, gui::Point pos, gui::Size size,
                                  gui::PresParams pp, const std::string& caption, int alignOrType, bool isType) {
    auto* s = new gui::XbpStatic(parent, nullptr, pos, size, std::move(pp));
    s->caption = xb::Value(caption);
    s->clipSiblings = true;
    if (isType) s->type = alignOrType;
    else s->options = alignOrType;
    byName_[upperName(name)] = s;
    order_.push_back(name);
    return s;
}

gui::XbpStatic* NamedStatics::member(std::string_view name) const {
    auto it = byName_.find(upperName(name));
    return it == byName_.end() ? nullptr : it->second;
}

gui::XbpStatic* NamedStatics::member(std::string_view prefix, int n) const {
    return member(std::string(prefix) + std::to_string(n));
}

// Creates in the order of adding, so a frame that serves as parent exists before its children.
void NamedStatics::createMembers() {
    for (const std::string& n : order_) byName_.at(upperName(n))->create();
}

}  // namespace pyx::reports
