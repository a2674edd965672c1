#pragma once
// UIdSLE: an entry field for user ids. Small letters and the German umlauts
// become capitals, and only the characters of an id (A to Z, digits, the
// underscore) and the editing keys get through; every other key is dropped.
#include "platform/gui/controls.h"

namespace pyx {

class UIdSLE : public gui::XbpSLE {
public:
    using gui::XbpSLE::XbpSLE;
    // The code a key becomes (code page 850; 0: the key is dropped).
    static int filterKey(int nKey);
    void onKeyboard(int nKey) override;
};

}  // namespace pyx
