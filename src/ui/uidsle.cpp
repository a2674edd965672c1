#include "ui/uidsle.h"

#include "platform/xbase/rtl.h"

namespace pyx {

int UIdSLE::filterKey(int nKey) {
    int n = nKey;
    if (n > 90 && n < 255) n = xb::upperChar(static_cast<unsigned char>(n));
    switch (n) {
    case 153: return 'O';  // Ö
    case 154: return 'U';  // Ü
    case 142: return 'A';  // Ä
    case 225: return 'S';  // ß
    case 8: case 9: case 13: return n;
    default: break;
    }
    if (n > 255) return n;
    if ((n >= '0' && n <= '9') || (n >= 'A' && n <= 'Z') || n == '_') return n;
    return 0;
}

void UIdSLE::onKeyboard(int nKey) {
    // A code of 0 inserts nothing; the keyboard slot still sees it.
    gui::XbpSLE::onKeyboard(filterKey(nKey));
}

}  // namespace pyx
