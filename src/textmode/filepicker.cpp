// The file picker: a narrow framed list of the files matching a mask.
#include <algorithm>

#include "textmode/textmode.h"

namespace pyx::textmode {

namespace {
// Frame characters of the DOS code page, one byte per screen cell: single lines, with kD as the
// double horizontal line.
const char kTL = char(218), kTR = char(191), kBL = char(192), kBR = char(217), kH = char(196), kV = char(179),
           kD = char(205);
}

// Fits the list box to the number of files. With nTop 5 and nBottom 18, three files give a bottom
// of 9, leaving rows 6 to 8 for them. With 30 files and nBottom 24 the bottom is cut to 21 and the
// list has to scroll.
PickerBox mfileselBox(int nTop, int nLeft, int nBottom, int files) {
    // The frame is 16 columns wide, so a left edge of 64 ends in column 79, the last of an
    // 80-column screen.
    if (nLeft > 64) nLeft = 64;
    // Keeps at least one row between the two borders.
    if (nBottom < nTop + 2) nBottom = nTop + 2;
    if (nTop + files > 20) {
        if (nBottom == 0 || nBottom > 20) nBottom = 21;
    } else if (nBottom == 0) {
        nBottom = nTop + files + 1;
    } else if (nBottom > nTop + files) {
        nBottom = nTop + files + 1;
    }
    return {nTop, nLeft, nBottom};
}

std::string MFILESEL(int nTop, int nLeft, int nBottom, const std::string& cMask, const std::string& cTitle,
                     bool lRestore) {
    std::vector<std::string> names = term::directory(cMask);
    // With nothing to choose, a notice waits for a key and the result is empty, the same as for a
    // cancelled list.
    if (names.empty()) {
        term::Saved s = term::saveScreen(nTop, nLeft, nTop + 2, nLeft + 27);
        term::say(nTop, nLeft, kTL + std::string(25, kD) + kTR);
        term::say(nTop + 1, nLeft, kV + std::string(" Keine Dateien vorhanden ") + kV);
        term::say(nTop + 2, nLeft, kBL + std::string(4, kD) + " Weiter mit Taste.. " + kD + kBR);
        term::inkey(-1);
        term::restScreen(s);
        term::refresh();
        return "";
    }
    PickerBox box = mfileselBox(nTop, nLeft, nBottom, int(names.size()));
    nLeft = box.left;
    nBottom = box.bottom;
    // Names are padded or cut to the 12 columns of the list. The caller gets the padded form:
    // "A.TXT" comes back with seven trailing blanks.
    for (auto& n : names) n.resize(12, ' ');
    std::sort(names.begin(), names.end());
    term::Saved under = term::saveScreen(nTop, nLeft, nBottom, nLeft + 15);
    term::say(nTop, nLeft, kTL + std::string(14, kH) + kTR);
    std::string t = cTitle.substr(0, 12);
    auto b = t.find_first_not_of(' '), e = t.find_last_not_of(' ');
    t = b == std::string::npos ? "" : t.substr(b, e - b + 1);
    // A title longer than the 12 characters shown is placed as one of 12, so
    // it stays inside the border instead of covering the corner.
    term::say(nTop, nLeft + 7 - int(std::min<size_t>(cTitle.size(), 12)) / 2, " " + t + " ");
    for (int r = nTop + 1; r <= nBottom - 1; ++r) term::say(r, nLeft, kV + std::string(14, ' ') + kV);
    term::say(nBottom, nLeft, kBL + std::string(14, kH) + kBR);
    term::inkey(0.1);
    // achoice counts from 1 and gives 0 on abort, hence the shift into names, which must stay in
    // the order shown.
    int chosen = term::achoice(nTop + 1, nLeft + 2, nBottom - 1, nLeft + 13, names, true, TAMFILES, 1);
    std::string result = chosen > 0 ? names[size_t(chosen - 1)] : std::string();
    if (lRestore) term::restScreen(under);
    term::refresh();
    return result;
}

// Key handler for achoice, answering 0 to abort, 1 to select, 2 to continue and 3 to jump to an
// entry by its first letter. Mode 3 reports a key achoice does not handle itself; in other modes
// the list just goes on.
int TAMFILES(int mode, int, int) {
    int action = 2;
    if (mode == 3) {
        const int k = term::lastKey();
        if (k == term::K_ESC) action = 0;
        else if (k == term::K_ENTER) action = 1;
        else if (k > 32) action = 3;
        else action = 0;
    }
    // Waiting keys are dropped except after a letter, so quick typing still reaches the list.
    if (action < 3) term::clearTypeahead(0.1);
    return action;
}

}  // namespace pyx::textmode
