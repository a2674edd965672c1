#pragma once
// Numbers of the toolkit: events, key codes, colours, presentation parameters,
// static types and window states. The values the program's code relies on are
// the toolkit's own; the others are ours and only need to be distinct.
#include <cstdint>

namespace pyx::gui {

// ---- Events ------------------------------------------------------------------
inline constexpr int xbe_None = 0;
inline constexpr int xbeP_Base = 1048576;
inline constexpr int xbeP_Keyboard = 1048580;        // mp1 = key code
inline constexpr int xbeM_Leave = 1048597;           // pointer left the window
inline constexpr int xbeM_Motion = 1048598;          // mp1 = {x, y} in the window
inline constexpr int xbeM_LbDown = 1048599;          // mp1 = {x, y}
inline constexpr int xbeM_LbUp = 1048600;
inline constexpr int xbeM_LbClick = 1048601;
inline constexpr int xbeM_LbDblClick = 1048602;
inline constexpr int xbeM_RbDown = 1048603;
inline constexpr int xbeM_RbUp = 1048604;
inline constexpr int xbeM_RbClick = 1048605;
inline constexpr int xbeM_Wheel = 1048606;           // mp2 = {0, delta}
inline constexpr int xbeP_Activate = 1048609;        // push button pressed
inline constexpr int xbeP_Selected = 1048610;        // check box / radio button; mp1 = state
inline constexpr int xbeP_ItemMarked = 1048611;
inline constexpr int xbeP_ItemSelected = 1048612;
inline constexpr int xbeP_SetInputFocus = 1048613;
inline constexpr int xbeP_KillInputFocus = 1048614;
inline constexpr int xbeP_SetDisplayFocus = 1048615;
inline constexpr int xbeP_KillDisplayFocus = 1048616;
inline constexpr int xbeP_Move = 1048617;            // mp1 old pos, mp2 new pos
inline constexpr int xbeP_Resize = 1048618;          // mp1 old size, mp2 new size
inline constexpr int xbeP_HelpRequest = 1048619;
inline constexpr int xbeP_HScroll = 1048620;
inline constexpr int xbeP_VScroll = 1048621;
inline constexpr int xbeP_TabActivate = 1048622;
// The pointer entered a window. Watchers of the last event (the tip window)
// must leave their state alone for it.
inline constexpr int xbeM_Enter = 1048626;
inline constexpr int xbeP_Close = 1048632;           // close box; ends a dialog's loop
inline constexpr int xbeP_Quit = 1048633;            // the application is being ended
inline constexpr int xbeP_User = 134217728;          // program events from here up

// ---- Key codes -----------------------------------------------------------------
// Plain keys are their character code (code page 850); Ctrl with a letter is
// the control character. Other keys are xbeK_VIRTUAL + the Windows virtual-key
// code, with the modifier offsets added.
inline constexpr int xbeK_VIRTUAL = 65536;
inline constexpr int xbeK_SHIFT_OFFSET = 131072;
inline constexpr int xbeK_ALT_OFFSET = 262144;      // Alt+Up = 327718
inline constexpr int xbeK_CTRL_OFFSET = 524288;     // Ctrl+F2 = 589937

inline constexpr int xbeK_BS = 8;
inline constexpr int xbeK_TAB = 9;
inline constexpr int xbeK_ENTER = 13;
inline constexpr int xbeK_ESC = 27;
inline constexpr int xbeK_SPACE = 32;
inline constexpr int xbeK_CTRL_F = 6;
inline constexpr int xbeK_CTRL_N = 14;
inline constexpr int xbeK_CTRL_O = 15;
inline constexpr int xbeK_CTRL_P = 16;
inline constexpr int xbeK_CTRL_Q = 17;
inline constexpr int xbeK_CTRL_R = 18;
inline constexpr int xbeK_CTRL_S = 19;

// Windows virtual-key codes of the special keys.
inline constexpr int VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_PAUSE = 0x13,
                     VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22,
                     VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27,
                     VK_DOWN = 0x28, VK_SNAPSHOT = 0x2C, VK_INSERT = 0x2D, VK_DELETE = 0x2E,
                     VK_APPS = 0x5D, VK_F1 = 0x70, VK_F12 = 0x7B, VK_F24 = 0x87;

constexpr int keyVirtual(int vk) { return xbeK_VIRTUAL + vk; }
constexpr int keyShift(int vk) { return xbeK_VIRTUAL + xbeK_SHIFT_OFFSET + vk; }
constexpr int keyAlt(int vk) { return xbeK_VIRTUAL + xbeK_ALT_OFFSET + vk; }
constexpr int keyCtrl(int vk) { return xbeK_VIRTUAL + xbeK_CTRL_OFFSET + vk; }

// Ctrl+Tab and Ctrl+Shift+Tab: the next and the previous tab page.
inline constexpr int xbeK_CTRL_TAB = keyCtrl(VK_TAB);
inline constexpr int xbeK_CTRL_SH_TAB = xbeK_VIRTUAL + xbeK_SHIFT_OFFSET + xbeK_CTRL_OFFSET + VK_TAB;
inline constexpr int xbeK_PGUP = keyVirtual(VK_PRIOR);    // 65569
inline constexpr int xbeK_PGDN = keyVirtual(VK_NEXT);     // 65570
inline constexpr int xbeK_END = keyVirtual(VK_END);       // 65571
inline constexpr int xbeK_HOME = keyVirtual(VK_HOME);     // 65572
inline constexpr int xbeK_LEFT = keyVirtual(VK_LEFT);     // 65573
inline constexpr int xbeK_UP = keyVirtual(VK_UP);         // 65574
inline constexpr int xbeK_RIGHT = keyVirtual(VK_RIGHT);   // 65575
inline constexpr int xbeK_DOWN = keyVirtual(VK_DOWN);     // 65576
inline constexpr int xbeK_INS = keyVirtual(VK_INSERT);    // 65581
inline constexpr int xbeK_DEL = keyVirtual(VK_DELETE);    // 65582
inline constexpr int xbeK_F1 = keyVirtual(VK_F1);         // 65648 .. F12 = 65659
inline constexpr int xbeK_F4 = keyVirtual(VK_F1 + 3);     // 65651
inline constexpr int xbeK_F8 = keyVirtual(VK_F1 + 7);     // 65655
inline constexpr int xbeK_F12 = keyVirtual(VK_F12);
inline constexpr int xbeK_SH_TAB = keyShift(VK_TAB);
inline constexpr int xbeK_ALT_UP = keyAlt(VK_UP);         // 327718
inline constexpr int xbeK_ALT_DOWN = keyAlt(VK_DOWN);     // 327720
inline constexpr int xbeK_ALT_F4 = keyAlt(VK_F1 + 3);     // 327795
inline constexpr int xbeK_CTRL_F2 = keyCtrl(VK_F1 + 1);   // 589937
inline constexpr int xbeK_CTRL_LEFT = keyCtrl(VK_LEFT);    // 589861
inline constexpr int xbeK_CTRL_RIGHT = keyCtrl(VK_RIGHT);  // 589863

// ---- Colours -------------------------------------------------------------------
// Palette colours 0..15, system colours below 0, RGB values from GraMakeRGBColor.
inline constexpr int GRA_CLR_WHITE = -2;
inline constexpr int GRA_CLR_BLACK = -1;
inline constexpr int GRA_CLR_BACKGROUND = 0;  // the default background: white
inline constexpr int GRA_CLR_BLUE = 1;
inline constexpr int GRA_CLR_RED = 2;
inline constexpr int GRA_CLR_PINK = 3;
// Colour 4 is the transparent key of the program's images, whose backgrounds
// are magenta: it stands for (255, 0, 255).
inline constexpr int GRA_CLR_IMAGEKEY = 4;
inline constexpr int GRA_CLR_CYAN = 5;
inline constexpr int GRA_CLR_YELLOW = 6;
inline constexpr int GRA_CLR_NEUTRAL = 7;
inline constexpr int GRA_CLR_DARKGRAY = 8;
inline constexpr int GRA_CLR_DARKBLUE = 9;
inline constexpr int GRA_CLR_DARKRED = 10;
inline constexpr int GRA_CLR_DARKPINK = 11;
inline constexpr int GRA_CLR_DARKGREEN = 12;
inline constexpr int GRA_CLR_DARKCYAN = 13;
inline constexpr int GRA_CLR_BROWN = 14;
inline constexpr int GRA_CLR_PALEGRAY = 15;

inline constexpr int XBPSYSCLR_WINDOWSTATICTEXT = -10;
inline constexpr int XBPSYSCLR_DIALOGBACKGROUND = -12;
inline constexpr int XBPSYSCLR_WINDOW = -13;
inline constexpr int XBPSYSCLR_WINDOWTEXT = -14;
inline constexpr int XBPSYSCLR_HILITEBACKGROUND = -20;
inline constexpr int XBPSYSCLR_HILITEFOREGROUND = -21;
inline constexpr int XBPSYSCLR_INACTIVETITLE = -22;
inline constexpr int XBPSYSCLR_ACTIVETITLE = -23;     // also the program's thin lines
inline constexpr int XBPSYSCLR_ACTIVETITLETEXT = -24;
inline constexpr int XBPSYSCLR_3DLIGHT = -30;
inline constexpr int XBPSYSCLR_3DSHADOW = -31;        // toolbar line
inline constexpr int XBPSYSCLR_3DDARKSHADOW = -32;
inline constexpr int XBPSYSCLR_3DHIGHLIGHT = -33;
inline constexpr int XBPSYSCLR_SEPARATOR = -34;
inline constexpr int XBPSYSCLR_BUTTONMIDDLE = -40;    // button face
inline constexpr int XBPSYSCLR_BUTTONLIGHT = -41;
inline constexpr int XBPSYSCLR_BUTTONDARK = -42;
inline constexpr int XBPSYSCLR_ENTRYFIELD = -47;      // entry-field background
inline constexpr int XBPSYSCLR_DISABLEDTEXT = -48;
inline constexpr int XBPSYSCLR_INFOTEXT = -56;        // tooltip text
inline constexpr int XBPSYSCLR_INFOBACKGROUND = -57;  // tooltip background
inline constexpr int XBPSYSCLR_BUTTONTEXT = -58;
inline constexpr int XBPSYSCLR_TRANSPARENT = -255;

// ---- Presentation parameters ----------------------------------------------------
inline constexpr int XBP_PP_FGCLR = 2;
inline constexpr int XBP_PP_BGCLR = 4;
inline constexpr int XBP_PP_HILITE_FGCLR = 5;
inline constexpr int XBP_PP_HILITE_BGCLR = 6;
inline constexpr int XBP_PP_DISABLED_FGCLR = 7;
inline constexpr int XBP_PP_DISABLED_BGCLR = 8;
inline constexpr int XBP_PP_COMPOUNDNAME = 15;  // "8.Arial"
// Browse column parameters 101 .. 114 are kept in the list for the browse.

// ---- Window status and display states ----------------------------------------------
inline constexpr int XBP_STAT_INIT = 0;
inline constexpr int XBP_STAT_CREATE = 1;
inline constexpr int XBP_STAT_FAILURE = 2;

inline constexpr int XBP_DISP_MODELESS = 1;
inline constexpr int XBP_DISP_APPMODAL = 2;

inline constexpr int XBP_DRAW_NORMAL = 0;
inline constexpr int XBP_DRAW_OWNER = 1;

// Draw states passed to an owner-drawn button (bits).
inline constexpr int XBP_DRAWSTATE_SELECTED = 1;  // pressed
inline constexpr int XBP_DRAWSTATE_FOCUS = 2;
inline constexpr int XBP_DRAWSTATE_DISABLED = 4;
// controlState() of a push button.
inline constexpr int XBP_CTRLSTATE_NORMAL = 0;
inline constexpr int XBP_CTRLSTATE_PRESSED = 1;
inline constexpr int XBP_CTRLSTATE_HOT = 2;       // the pointer is over it
inline constexpr int XBP_CTRLSTATE_DISABLED = 4;

// ---- Dialog borders --------------------------------------------------------------
inline constexpr int XBPDLG_RAISEDBORDERTHICK = 1;  // sizable (the default)
inline constexpr int XBPDLG_RAISEDBORDERTHIN = 2;
inline constexpr int XBPDLG_RECESSEDBORDERTHICK = 3;
inline constexpr int XBPDLG_RECESSEDBORDERTHIN = 4;
inline constexpr int XBPDLG_RAISEDBORDERTHICK_FIXED = 5;
inline constexpr int XBPDLG_RAISEDBORDERTHIN_FIXED = 6;
inline constexpr int XBPDLG_NO_BORDER = 7;
inline constexpr int XBPDLG_THINBORDER = 8;
inline constexpr int XBPDLG_DLGBORDER = 9;

// ---- Statics -----------------------------------------------------------------------
inline constexpr int XBPSTATIC_TYPE_TEXT = 1;
inline constexpr int XBPSTATIC_TYPE_GROUPBOX = 2;
inline constexpr int XBPSTATIC_TYPE_ICON = 3;
inline constexpr int XBPSTATIC_TYPE_SYSICON = 4;
inline constexpr int XBPSTATIC_TYPE_BITMAP = 5;
inline constexpr int XBPSTATIC_TYPE_FGNDRECT = 6;    // filled with the foreground colour
inline constexpr int XBPSTATIC_TYPE_BGNDRECT = 7;    // filled with the background colour
inline constexpr int XBPSTATIC_TYPE_FGNDFRAME = 8;   // outlined in the foreground colour
inline constexpr int XBPSTATIC_TYPE_BGNDFRAME = 9;
inline constexpr int XBPSTATIC_TYPE_HALFTONERECT = 10;
inline constexpr int XBPSTATIC_TYPE_HALFTONEFRAME = 11;
inline constexpr int XBPSTATIC_TYPE_RAISEDBOX = 12;
inline constexpr int XBPSTATIC_TYPE_RECESSEDBOX = 13;
inline constexpr int XBPSTATIC_TYPE_RAISEDRECT = 14;
inline constexpr int XBPSTATIC_TYPE_RECESSEDRECT = 15;
inline constexpr int XBPSTATIC_TYPE_RAISEDLINE = 16;
inline constexpr int XBPSTATIC_TYPE_RECESSEDLINE = 17;

// Text options (bits); 0 is left and top.
inline constexpr int XBPSTATIC_TEXT_LEFT = 0;
inline constexpr int XBPSTATIC_TEXT_TOP = 0;
inline constexpr int XBPSTATIC_TEXT_CENTER = 1;
inline constexpr int XBPSTATIC_TEXT_RIGHT = 2;
inline constexpr int XBPSTATIC_TEXT_VCENTER = 4;
inline constexpr int XBPSTATIC_TEXT_BOTTOM = 8;
inline constexpr int XBPSTATIC_TEXT_WORDBREAK = 16;

// Captions of system-icon statics.
inline constexpr int XBPSTATIC_SYSICON_ICONINFORMATION = 11;
inline constexpr int XBPSTATIC_SYSICON_ICONQUESTION = 12;
inline constexpr int XBPSTATIC_SYSICON_ICONWARNING = 13;
inline constexpr int XBPSTATIC_SYSICON_ICONERROR = 14;

// ---- Graphics ------------------------------------------------------------------------
inline constexpr int GRA_FILL = 1;
inline constexpr int GRA_OUTLINE = 2;
inline constexpr int GRA_OUTLINEFILL = 3;

// ---- Message boxes -------------------------------------------------------------------
// Button sets, icons and default buttons combine as the Windows message box does.
inline constexpr int XBPMB_OK = 0;
inline constexpr int XBPMB_OKCANCEL = 1;
inline constexpr int XBPMB_ABORTRETRYIGNORE = 2;
inline constexpr int XBPMB_YESNOCANCEL = 3;
inline constexpr int XBPMB_YESNO = 4;
inline constexpr int XBPMB_RETRYCANCEL = 5;
inline constexpr int XBPMB_CRITICAL = 0x10;
inline constexpr int XBPMB_QUESTION = 0x20;
inline constexpr int XBPMB_WARNING = 0x30;
inline constexpr int XBPMB_INFORMATION = 0x40;
inline constexpr int XBPMB_DEFBUTTON1 = 0x000;
inline constexpr int XBPMB_DEFBUTTON2 = 0x100;
inline constexpr int XBPMB_DEFBUTTON3 = 0x200;
// Results.
inline constexpr int XBPMB_RET_NONE = 0;  // closed without a button
inline constexpr int XBPMB_RET_OK = 1;
inline constexpr int XBPMB_RET_CANCEL = 2;
inline constexpr int XBPMB_RET_ABORT = 3;
inline constexpr int XBPMB_RET_RETRY = 4;
inline constexpr int XBPMB_RET_IGNORE = 5;
inline constexpr int XBPMB_RET_YES = 6;
inline constexpr int XBPMB_RET_NO = 7;

}  // namespace pyx::gui
