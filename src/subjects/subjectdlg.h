#pragma once
// The subject master-data dialog: the subject form with its toolbar, hot
// keys and own modal loop (ProjSDDlg), and the record work behind it: show,
// new, the unsaved-changes question, save, cancel and delete.
#include "subjects/subjectform.h"

namespace pyx::subjects {

// Toolbar element ids (the first bitmap of each element).
inline constexpr int kBtnNew = 374;
inline constexpr int kBtnCopy = 432;
inline constexpr int kBtnSave = 408;
inline constexpr int kBtnFirst = 383;
inline constexpr int kBtnPrev = 386;
inline constexpr int kBtnSearch = 411;
inline constexpr int kBtnNext = 389;
inline constexpr int kBtnLast = 392;
inline constexpr int kBtnOrder = 435;
inline constexpr int kBtnLabels = 365;
inline constexpr int kBtnStatus = 441;
inline constexpr int kBtnRights = 444;
inline constexpr int kBtnImport = 450;
inline constexpr int kBtnDelete = 380;

// Opens the dialog on the subject table (alias BZ) and returns when it closes.
void ProjSDDlg();
void Prj_TA(ProjektSD* oDlg, int nKeyCode);
void PrjSkip(ProjektSD* oDlg, int nSkip);
void PrjGoTop(ProjektSD* oDlg);
void PrjGoBottom(ProjektSD* oDlg);
// The order toggle of the toolbar.
void PrjOrder(ProjektSD* oDlg);

void PrjZeigen(ProjektSD* oDlg);
void PrjNeu(ProjektSD* oDlg);
bool PrjPruefen(ProjektSD* oDlg);
bool PrjSpeichern(ProjektSD* oDlg);
void PRJABBRECHEN(ProjektSD* oDlg);
void PrjLoeschen(ProjektSD* oDlg);

// The dialog while it is open (nullptr otherwise), for the tests.
ProjektSD* shownSubjectDialog();

}  // namespace pyx::subjects
