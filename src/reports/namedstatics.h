#pragma once
// The statics of a fixed report layout, kept by member name so that the
// displays reach them by names composed at run time ("TgD" + "17").
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/controls.h"

namespace pyx::reports {

class NamedStatics {
public:
    // A text (isType false: alignOrType is its alignment) or a box or line
    // (isType true: its kind), clipping its siblings.
    gui::XbpStatic* add(gui::XbpWindow* parent, const std::string& name, gui::Point pos, gui::Size size,
                        gui::PresParams pp, const std::string& caption, int alignOrType, bool isType = false);
    // The control of that member name (case ignored); nullptr when none.
    gui::XbpStatic* member(std::string_view name) const;
    gui::XbpStatic* member(std::string_view prefix, int n) const;
    const std::vector<std::string>& memberNames() const { return order_; }

protected:
    void createMembers();

private:
    std::map<std::string, gui::XbpStatic*> byName_;
    std::vector<std::string> order_;
};

}  // namespace pyx::reports
