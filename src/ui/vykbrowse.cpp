#include "ui/vykbrowse.h"

namespace pyx {

VykXbpBrowse::VykXbpBrowse(gui::XbpWindow* parent, gui::XbpWindow* owner, std::optional<gui::Point> pos,
                           std::optional<gui::Size> size, gui::PresParams pp, std::optional<bool> visible)
    : gui::XbpBrowse(parent, owner, pos, size, std::move(pp), visible) {}

VykXbpBrowse& VykXbpBrowse::create(gui::XbpWindow* parent, gui::XbpWindow* owner, std::optional<gui::Point>,
                                   std::optional<gui::Size>, std::optional<gui::PresParams> pp,
                                   std::optional<bool> visible) {
    gui::XbpWindow* p = parent ? parent : this->parent();
    gui::Size ps = p ? p->currentSize() : gui::Size{};
    gui::Point pos{leftOffset, bottomOffset};
    gui::Size sz{ps.w - leftOffset - rightOffset, ps.h - bottomOffset - topOffset};
    gui::XbpBrowse::create(parent, owner, pos, sz, std::move(pp), visible);
    return *this;
}

VykXbpBrowse& VykXbpBrowse::size() {
    gui::XbpWindow* p = parent();
    gui::Size ps = p ? p->currentSize() : gui::Size{};
    gui::Size cur = currentSize();
    int w = resizeableWidth ? ps.w - leftOffset - rightOffset : cur.w;
    int h = resizeableHeight ? ps.h - bottomOffset - topOffset : cur.h;
    // Hidden while it takes its size, so it draws once; but a hidden control
    // hands the focus on to the next one, so a focused browse stays shown.
    if (!hasInputFocus()) hide();
    setSize({w, h});
    show();
    return *this;
}

}  // namespace pyx
