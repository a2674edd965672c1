#pragma once
// Key codes of the toolkit from Qt key events, and Qt key events from codes
// (for keys the program posts or feeds to a control).
#include <memory>

#include <QKeyEvent>

namespace pyx::gui {

// The toolkit's code of a key press; 0 for a press that yields none (a
// modifier alone, a character code page 850 lacks).
int keyCodeOf(const QKeyEvent& e);
int keyCodeOf(int qtKey, Qt::KeyboardModifiers mods, const QString& text);

// A key press that yields the given code (nullptr for codes no key gives).
std::unique_ptr<QKeyEvent> keyEventFor(int code, QEvent::Type type = QEvent::KeyPress);

}  // namespace pyx::gui
