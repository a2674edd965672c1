#pragma once
// Labels whose painted text a control stacked over them covers: the text a
// toolkit label paints, in its own rectangle, font and alignment, against the
// entry fields, combo and list boxes, check boxes and buttons made after it
// beside it. Each hit is named "label text / control kind".
#include <string>
#include <vector>

#include <QFontMetrics>
#include <QWidget>

#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "platform/gui/lists.h"
#include "platform/xbase/codepage.h"

namespace pyx::test {

inline std::vector<std::string> labelsCoveredByControls(gui::XbpDialog* d) {
    std::vector<std::string> hits;
    for (QWidget* w : d->widget()->findChildren<QWidget*>()) {
        auto* label = dynamic_cast<gui::XbpStatic*>(gui::XbpWindow::fromWidget(w));
        if (!label || label->widget() != w || label->type != gui::XBPSTATIC_TYPE_TEXT || !label->caption.isText())
            continue;
        const QString text = QString::fromStdString(xb::cp850ToUtf8(label->caption.str())).remove(QLatin1Char('~'));
        if (text.trimmed().isEmpty()) continue;
        const int vertical = label->options & gui::XBPSTATIC_TEXT_VCENTER  ? Qt::AlignVCenter
                             : label->options & gui::XBPSTATIC_TEXT_BOTTOM ? Qt::AlignBottom
                                                                           : Qt::AlignTop;
        const int wrap = label->options & gui::XBPSTATIC_TEXT_WORDBREAK ? int(Qt::TextWordWrap) : 0;
        QRect painted = QFontMetrics(w->font()).boundingRect(w->rect(), Qt::AlignLeft | vertical | wrap, text);
        painted = painted.intersected(w->rect()).translated(w->pos());
        // Only a sibling stacked above the label (made after it) paints over it.
        bool above = false;
        for (QObject* o : w->parentWidget()->children()) {
            auto* other = qobject_cast<QWidget*>(o);
            if (other == w) above = true;
            if (!other || other == w || !above) continue;
            gui::XbpWindow* x = gui::XbpWindow::fromWidget(other);
            const char* kind = dynamic_cast<gui::XbpCombobox*>(x)   ? "combo box"
                               : dynamic_cast<gui::XbpSLE*>(x)      ? "entry field"
                               : dynamic_cast<gui::XbpListBox*>(x)  ? "list"
                               : dynamic_cast<gui::XbpCheckbox*>(x) ? "check box"
                               : dynamic_cast<gui::XbpPushButton*>(x) ? "button"
                                                                      : nullptr;
            if (kind && other->geometry().intersects(painted)) hits.push_back(text.toStdString() + " / " + kind);
        }
    }
    return hits;
}

}  // namespace pyx::test
