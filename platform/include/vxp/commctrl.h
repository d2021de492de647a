// The system control classes of the platform: buttons, statics, edits, list boxes, combo boxes,
// scroll bars, and the common controls (trackbar, up-down, tab, tree view, list view). Their
// messages, notifications, styles and records, with the Win64 layouts. The classes are
// registered for every thread before the first class lookup; each control is a window
// procedure over the public window and drawing calls (vxp/user.h, vxp/gdi_user.h), so a
// program may subclass it and a dialog may render it.
#pragma once

#include "vxp/gdi_user.h"
#include "vxp/user.h"

// ---- Class names ----
#define WC_TRACKBARW u"msctls_trackbar32"
// A second name for the same class string, so a window created under either name gets the same
// class.
#define TRACKBAR_CLASSW WC_TRACKBARW
#define WC_UPDOWNW u"msctls_updown32"
#define UPDOWN_CLASSW WC_UPDOWNW
#define WC_TABCONTROLW u"SysTabControl32"
#define WC_TREEVIEWW u"SysTreeView32"
#define WC_LISTVIEWW u"SysListView32"

// ---- Common records ----
// The head of every WM_NOTIFY record.
struct NMHDR {
  HWND hwndFrom;      //  0
  // Pointer-sized, so it starts at 8 and fills the second eight bytes.
  UINT_PTR idFrom;    //  8
  // Ends at byte 20. Four bytes of tail padding bring the head to 24, which is why records that
  // begin with an NMHDR have their own first field at 24, as NMUPDOWN::iPos does.
  UINT code;          // 16
};
VXP_CHECK_SIZE(NMHDR, 24);
using LPNMHDR = NMHDR*;

// The codes count down from an unsigned zero and wrap: NM_CLICK is 0u - 2u = 0xFFFFFFFE. They stay
// unsigned to match NMHDR::code. The controls' own codes start lower down, at 100, 400, 550 and
// 721 below zero, so one switch over the code can hold them together.
#define NM_FIRST 0u
#define NM_OUTOFMEMORY (NM_FIRST - 1u)
#define NM_CLICK (NM_FIRST - 2u)
#define NM_DBLCLK (NM_FIRST - 3u)
#define NM_RETURN (NM_FIRST - 4u)
#define NM_RCLICK (NM_FIRST - 5u)
#define NM_RDBLCLK (NM_FIRST - 6u)
#define NM_SETFOCUS (NM_FIRST - 7u)
#define NM_KILLFOCUS (NM_FIRST - 8u)
#define NM_CUSTOMDRAW (NM_FIRST - 12u)
#define NM_HOVER (NM_FIRST - 13u)

// The classes exist from the start; these only say so.
struct INITCOMMONCONTROLSEX {
  DWORD dwSize;
  DWORD dwICC;
};
VXP_CHECK_SIZE(INITCOMMONCONTROLSEX, 8);
#define ICC_LISTVIEW_CLASSES 0x00000001u
#define ICC_TREEVIEW_CLASSES 0x00000002u
#define ICC_BAR_CLASSES 0x00000004u
#define ICC_TAB_CLASSES 0x00000008u
#define ICC_UPDOWN_CLASS 0x00000010u
#define ICC_PROGRESS_CLASS 0x00000020u
// A mask over the low eight bits: it takes in the six classes above (together 0x3F) but not
// ICC_STANDARD_CLASSES, which has to be added separately.
#define ICC_WIN95_CLASSES 0x000000FFu
#define ICC_STANDARD_CLASSES 0x00004000u
VXP_API void InitCommonControls();
// FALSE with ERROR_INVALID_PARAMETER for a null record or a wrong dwSize.
VXP_API BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init);

// An image list is kept by the controls that take one (TVM_SETIMAGELIST, LVM_SETIMAGELIST,
// TCM_SETIMAGELIST) and handed back; the stand-in draws no images from it.
struct VxpImageListTag;
using HIMAGELIST = VxpImageListTag*;

// ---- Owner-draw (WM_DRAWITEM, WM_MEASUREITEM, WM_DELETEITEM, WM_COMPAREITEM) ----
#define ODT_MENU 1u
#define ODT_LISTBOX 2u
#define ODT_COMBOBOX 3u
#define ODT_BUTTON 4u
#define ODT_STATIC 5u
#define ODT_LISTVIEW 102u
// Bits, not a sequence: one WM_DRAWITEM may carry several, so test itemAction with & rather than
// ==.
#define ODA_DRAWENTIRE 0x0001u
#define ODA_SELECT 0x0002u
#define ODA_FOCUS 0x0004u
#define ODS_SELECTED 0x0001u
#define ODS_GRAYED 0x0002u
#define ODS_DISABLED 0x0004u
#define ODS_CHECKED 0x0008u
#define ODS_FOCUS 0x0010u
#define ODS_DEFAULT 0x0020u
#define ODS_HOTLIGHT 0x0040u
#define ODS_INACTIVE 0x0080u
#define ODS_NOACCEL 0x0100u
#define ODS_NOFOCUSRECT 0x0200u
// Set when the item is drawn in the combo box's selection field instead of its list; the same
// handler gets both, and this bit tells them apart.
#define ODS_COMBOBOXEDIT 0x1000u

// The record of WM_DRAWITEM. The five leading UINTs end at 20, so four bytes of padding precede
// the window handle at 24. The rectangle takes 40 to 56, and itemData follows it with no gap.
struct DRAWITEMSTRUCT {
  UINT CtlType;        //  0 ODT_*
  UINT CtlID;          //  4
  UINT itemID;         //  8 (UINT)-1 for an empty list's focus
  UINT itemAction;     // 12 ODA_*
  UINT itemState;      // 16 ODS_*
  HWND hwndItem;       // 24
  HDC hDC;             // 32
  RECT rcItem;         // 40
  ULONG_PTR itemData;  // 56
};
VXP_CHECK_SIZE(DRAWITEMSTRUCT, 64);
VXP_CHECK_OFFSET(DRAWITEMSTRUCT, hwndItem, 24);
VXP_CHECK_OFFSET(DRAWITEMSTRUCT, rcItem, 40);
using LPDRAWITEMSTRUCT = DRAWITEMSTRUCT*;

// The record of WM_MEASUREITEM: the parent answers by writing itemHeight (and itemWidth where it
// matters) into it. There is no window handle here, so the control is identified by CtlType and
// CtlID.
struct MEASUREITEMSTRUCT {
  UINT CtlType;        //  0
  UINT CtlID;          //  4
  UINT itemID;         //  8
  UINT itemWidth;      // 12
  UINT itemHeight;     // 16
  ULONG_PTR itemData;  // 24
};
VXP_CHECK_SIZE(MEASUREITEMSTRUCT, 32);
VXP_CHECK_OFFSET(MEASUREITEMSTRUCT, itemData, 24);
using LPMEASUREITEMSTRUCT = MEASUREITEMSTRUCT*;

// The record of WM_DELETEITEM, the owner's chance to release what itemData refers to. Three UINTs
// end at 12, so the handle is moved up to 16.
struct DELETEITEMSTRUCT {
  UINT CtlType;        //  0
  UINT CtlID;          //  4
  UINT itemID;         //  8
  HWND hwndItem;       // 16
  ULONG_PTR itemData;  // 24
};
VXP_CHECK_SIZE(DELETEITEMSTRUCT, 32);

// The record of WM_COMPAREITEM for sorted owner-drawn lists: the answer is negative, zero or
// positive as item 1 sorts before, with or after item 2. Each UINT item id is followed by four
// bytes of padding so that its data starts on a multiple of eight (24 and 40).
struct COMPAREITEMSTRUCT {
  UINT CtlType;         //  0
  UINT CtlID;           //  4
  HWND hwndItem;        //  8
  UINT itemID1;         // 16
  ULONG_PTR itemData1;  // 24
  UINT itemID2;         // 32
  ULONG_PTR itemData2;  // 40
  DWORD dwLocaleId;     // 48
};
VXP_CHECK_SIZE(COMPAREITEMSTRUCT, 56);
VXP_CHECK_OFFSET(COMPAREITEMSTRUCT, itemData2, 40);

// ---- Image types (BM_SETIMAGE, STM_SETIMAGE) ----
#define IMAGE_BITMAP 0u
#define IMAGE_ICON 1u
#define IMAGE_CURSOR 2u

// ---- BUTTON ----
#define BS_PUSHBUTTON 0x00000000u
#define BS_DEFPUSHBUTTON 0x00000001u
#define BS_CHECKBOX 0x00000002u
#define BS_AUTOCHECKBOX 0x00000003u
#define BS_RADIOBUTTON 0x00000004u
#define BS_3STATE 0x00000005u
#define BS_AUTO3STATE 0x00000006u
#define BS_GROUPBOX 0x00000007u
#define BS_USERBUTTON 0x00000008u
#define BS_AUTORADIOBUTTON 0x00000009u
#define BS_PUSHBOX 0x0000000Au
#define BS_OWNERDRAW 0x0000000Bu
// The low four bits hold one type number, not flags, so mask first and then compare. Testing style
// & BS_CHECKBOX (2) would also match BS_AUTOCHECKBOX (3), BS_GROUPBOX (7) and BS_OWNERDRAW (0xB).
#define BS_TYPEMASK 0x0000000Fu
#define BS_LEFTTEXT 0x00000020u
// Zero, so it cannot be tested with &: a button shows text when neither BS_ICON nor BS_BITMAP is
// set.
#define BS_TEXT 0x00000000u
#define BS_ICON 0x00000040u
#define BS_BITMAP 0x00000080u
#define BS_LEFT 0x00000100u
#define BS_RIGHT 0x00000200u
// Both horizontal bits together, 0x100 | 0x200. Compare the whole two-bit field, or a centred
// button is taken for a left-aligned one. BS_VCENTER is built the same way from BS_TOP and
// BS_BOTTOM.
#define BS_CENTER 0x00000300u
#define BS_TOP 0x00000400u
#define BS_BOTTOM 0x00000800u
#define BS_VCENTER 0x00000C00u
#define BS_PUSHLIKE 0x00001000u
#define BS_MULTILINE 0x00002000u
#define BS_NOTIFY 0x00004000u
#define BS_FLAT 0x00008000u
// The same bit seen from the other side: text on the left puts the check box or radio mark on the
// right.
#define BS_RIGHTBUTTON BS_LEFTTEXT

// The messages of the classic controls have fixed numbers below WM_USER, in a separate block for
// each class, unlike the trackbar and up-down messages, which start from WM_USER.
#define BM_GETCHECK 0x00F0u
#define BM_SETCHECK 0x00F1u
#define BM_GETSTATE 0x00F2u
#define BM_SETSTATE 0x00F3u
#define BM_SETSTYLE 0x00F4u
#define BM_CLICK 0x00F5u
#define BM_GETIMAGE 0x00F6u
#define BM_SETIMAGE 0x00F7u
#define BM_SETDONTCLICK 0x00F8u

// BM_GETSTATE adds these to BST_UNCHECKED / BST_CHECKED / BST_INDETERMINATE (vxp/user.h).
#define BST_PUSHED 0x0004u
// These bits lie above the two-bit check state. A checked button with the focus answers 1 | 8 = 9,
// so mask with 3 before comparing a BM_GETSTATE answer with BST_CHECKED.
#define BST_FOCUS 0x0008u

// Arrives in the high word of WM_COMMAND's wParam. Being zero, it looks the same there as a menu
// command; a non-null lParam shows that a control sent it.
#define BN_CLICKED 0u
#define BN_PAINT 1u
#define BN_HILITE 2u
#define BN_UNHILITE 3u
#define BN_DISABLE 4u
#define BN_DOUBLECLICKED 5u
// Another name for the same number, so a switch cannot have a case for both names; this also goes
// for BN_UNPUSHED and BN_DBLCLK.
#define BN_PUSHED BN_HILITE
#define BN_UNPUSHED BN_UNHILITE
#define BN_DBLCLK BN_DOUBLECLICKED
#define BN_SETFOCUS 6u
#define BN_KILLFOCUS 7u

// ---- STATIC ----
#define SS_LEFT 0x00000000u
#define SS_CENTER 0x00000001u
#define SS_RIGHT 0x00000002u
#define SS_ICON 0x00000003u
#define SS_BLACKRECT 0x00000004u
#define SS_GRAYRECT 0x00000005u
#define SS_WHITERECT 0x00000006u
#define SS_BLACKFRAME 0x00000007u
#define SS_GRAYFRAME 0x00000008u
#define SS_WHITEFRAME 0x00000009u
#define SS_USERITEM 0x0000000Au
#define SS_SIMPLE 0x0000000Bu
#define SS_LEFTNOWORDWRAP 0x0000000Cu
#define SS_OWNERDRAW 0x0000000Du
#define SS_BITMAP 0x0000000Eu
#define SS_ENHMETAFILE 0x0000000Fu
#define SS_ETCHEDHORZ 0x00000010u
#define SS_ETCHEDVERT 0x00000011u
#define SS_ETCHEDFRAME 0x00000012u
// The low five bits hold one type number. SS_SIMPLE (0x0B) contains both bits of SS_ICON (0x03),
// so only a masked comparison tells them apart.
#define SS_TYPEMASK 0x0000001Fu
#define SS_REALSIZECONTROL 0x00000040u
#define SS_NOPREFIX 0x00000080u
#define SS_NOTIFY 0x00000100u
#define SS_CENTERIMAGE 0x00000200u
#define SS_RIGHTJUST 0x00000400u
#define SS_REALSIZEIMAGE 0x00000800u
#define SS_SUNKEN 0x00001000u
#define SS_EDITCONTROL 0x00002000u
#define SS_ENDELLIPSIS 0x00004000u
#define SS_PATHELLIPSIS 0x00008000u
// Both ellipsis bits together. Mask with SS_ELLIPSISMASK and compare, since a plain & with
// SS_ENDELLIPSIS is true for word ellipsis as well.
#define SS_WORDELLIPSIS 0x0000C000u
#define SS_ELLIPSISMASK 0x0000C000u

#define STM_SETICON 0x0170u
#define STM_GETICON 0x0171u
// Takes an IMAGE_* kind in wParam and the handle in lParam, where STM_SETICON takes just an icon
// handle in wParam.
#define STM_SETIMAGE 0x0172u
#define STM_GETIMAGE 0x0173u

#define STN_CLICKED 0u
#define STN_DBLCLK 1u
#define STN_ENABLE 2u
#define STN_DISABLE 3u

// ---- EDIT ----
#define ES_LEFT 0x0000u
#define ES_CENTER 0x0001u
#define ES_RIGHT 0x0002u
#define ES_MULTILINE 0x0004u
#define ES_UPPERCASE 0x0008u
#define ES_LOWERCASE 0x0010u
#define ES_PASSWORD 0x0020u
#define ES_AUTOVSCROLL 0x0040u
#define ES_AUTOHSCROLL 0x0080u
#define ES_NOHIDESEL 0x0100u
#define ES_OEMCONVERT 0x0400u
#define ES_READONLY 0x0800u
#define ES_WANTRETURN 0x1000u
#define ES_NUMBER 0x2000u

#define EM_GETSEL 0x00B0u
#define EM_SETSEL 0x00B1u
#define EM_GETRECT 0x00B2u
#define EM_SETRECT 0x00B3u
#define EM_SETRECTNP 0x00B4u
#define EM_SCROLL 0x00B5u
#define EM_LINESCROLL 0x00B6u
#define EM_SCROLLCARET 0x00B7u
#define EM_GETMODIFY 0x00B8u
#define EM_SETMODIFY 0x00B9u
#define EM_GETLINECOUNT 0x00BAu
#define EM_LINEINDEX 0x00BBu
#define EM_SETHANDLE 0x00BCu
#define EM_GETHANDLE 0x00BDu
#define EM_GETTHUMB 0x00BEu
#define EM_LINELENGTH 0x00C1u
#define EM_REPLACESEL 0x00C2u
#define EM_GETLINE 0x00C4u
#define EM_LIMITTEXT 0x00C5u
// The same message under a second name; a window procedure handles it with one case, as two would
// be duplicates.
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_CANUNDO 0x00C6u
#define EM_UNDO 0x00C7u
#define EM_FMTLINES 0x00C8u
#define EM_LINEFROMCHAR 0x00C9u
#define EM_SETTABSTOPS 0x00CBu
#define EM_SETPASSWORDCHAR 0x00CCu
#define EM_EMPTYUNDOBUFFER 0x00CDu
#define EM_GETFIRSTVISIBLELINE 0x00CEu
#define EM_SETREADONLY 0x00CFu
#define EM_GETPASSWORDCHAR 0x00D2u
#define EM_SETMARGINS 0x00D3u
#define EM_GETMARGINS 0x00D4u
#define EM_GETLIMITTEXT 0x00D5u
#define EM_POSFROMCHAR 0x00D6u
#define EM_CHARFROMPOS 0x00D7u

#define EC_LEFTMARGIN 0x0001u
#define EC_RIGHTMARGIN 0x0002u
// Has both margin bits set, so a test for EC_LEFTMARGIN or EC_RIGHTMARGIN matches it too. Code
// that treats it specially has to compare the whole value first.
#define EC_USEFONTINFO 0xFFFFu

// Edit notifications start at 0x0100, clear of the small codes that buttons, list boxes and combo
// boxes use in the same high word of WM_COMMAND's wParam.
#define EN_SETFOCUS 0x0100u
#define EN_KILLFOCUS 0x0200u
#define EN_CHANGE 0x0300u
#define EN_UPDATE 0x0400u
#define EN_ERRSPACE 0x0500u
#define EN_MAXTEXT 0x0501u
#define EN_HSCROLL 0x0601u
#define EN_VSCROLL 0x0602u

// ---- LISTBOX ----
#define LBS_NOTIFY 0x0001u
#define LBS_SORT 0x0002u
#define LBS_NOREDRAW 0x0004u
#define LBS_MULTIPLESEL 0x0008u
#define LBS_OWNERDRAWFIXED 0x0010u
#define LBS_OWNERDRAWVARIABLE 0x0020u
// Matters for owner-drawn boxes: without it the lParam of LB_ADDSTRING is kept as the item's data
// instead of being read as text, and the owner has to supply the order when sorting.
#define LBS_HASSTRINGS 0x0040u
#define LBS_USETABSTOPS 0x0080u
#define LBS_NOINTEGRALHEIGHT 0x0100u
#define LBS_MULTICOLUMN 0x0200u
#define LBS_WANTKEYBOARDINPUT 0x0400u
#define LBS_EXTENDEDSEL 0x0800u
#define LBS_DISABLENOSCROLL 0x1000u
#define LBS_NODATA 0x2000u
#define LBS_NOSEL 0x4000u
#define LBS_COMBOBOX 0x8000u
// Mixes class bits from the low word with window style bits from the high word, so it needs the
// WS_* names of vxp/user.h wherever it is used.
#define LBS_STANDARD (LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER)

#define LB_ADDSTRING 0x0180u
#define LB_INSERTSTRING 0x0181u
#define LB_DELETESTRING 0x0182u
#define LB_SELITEMRANGEEX 0x0183u
#define LB_RESETCONTENT 0x0184u
#define LB_SETSEL 0x0185u
#define LB_SETCURSEL 0x0186u
#define LB_GETSEL 0x0187u
#define LB_GETCURSEL 0x0188u
#define LB_GETTEXT 0x0189u
#define LB_GETTEXTLEN 0x018Au
#define LB_GETCOUNT 0x018Bu
#define LB_SELECTSTRING 0x018Cu
#define LB_DIR 0x018Du
#define LB_GETTOPINDEX 0x018Eu
#define LB_FINDSTRING 0x018Fu
#define LB_GETSELCOUNT 0x0190u
#define LB_GETSELITEMS 0x0191u
#define LB_SETTABSTOPS 0x0192u
#define LB_GETHORIZONTALEXTENT 0x0193u
#define LB_SETHORIZONTALEXTENT 0x0194u
#define LB_SETCOLUMNWIDTH 0x0195u
#define LB_ADDFILE 0x0196u
#define LB_SETTOPINDEX 0x0197u
#define LB_GETITEMRECT 0x0198u
#define LB_GETITEMDATA 0x0199u
#define LB_SETITEMDATA 0x019Au
#define LB_SELITEMRANGE 0x019Bu
#define LB_SETANCHORINDEX 0x019Cu
#define LB_GETANCHORINDEX 0x019Du
#define LB_SETCARETINDEX 0x019Eu
#define LB_GETCARETINDEX 0x019Fu
#define LB_SETITEMHEIGHT 0x01A0u
#define LB_GETITEMHEIGHT 0x01A1u
#define LB_FINDSTRINGEXACT 0x01A2u
#define LB_SETLOCALE 0x01A5u
#define LB_GETLOCALE 0x01A6u
#define LB_SETCOUNT 0x01A7u
#define LB_INITSTORAGE 0x01A8u
#define LB_ITEMFROMPOINT 0x01A9u

#define LB_OKAY 0
// Answers that are indexes or counts start at 0, which is also LB_OKAY, so test for failure with a
// signed comparison below zero rather than for equality with LB_OKAY.
#define LB_ERR (-1)
#define LB_ERRSPACE (-2)

// Negative, but it travels in a 16-bit high word, where it reads as 0xFFFE (65534). Convert the
// word to a signed short before comparing, or the two are unequal. CBN_ERRSPACE works the same way
// but is -1, not -2.
#define LBN_ERRSPACE (-2)
#define LBN_SELCHANGE 1u
#define LBN_DBLCLK 2u
#define LBN_SELCANCEL 3u
#define LBN_SETFOCUS 4u
#define LBN_KILLFOCUS 5u

// ---- COMBOBOX ----
#define CBS_SIMPLE 0x0001u
#define CBS_DROPDOWN 0x0002u
// The low two bits hold the kind, and this one is CBS_SIMPLE | CBS_DROPDOWN. Mask with 3 and
// compare: style & CBS_DROPDOWN alone matches both drop-down kinds.
#define CBS_DROPDOWNLIST 0x0003u
#define CBS_OWNERDRAWFIXED 0x0010u
#define CBS_OWNERDRAWVARIABLE 0x0020u
#define CBS_AUTOHSCROLL 0x0040u
#define CBS_OEMCONVERT 0x0080u
#define CBS_SORT 0x0100u
#define CBS_HASSTRINGS 0x0200u
#define CBS_NOINTEGRALHEIGHT 0x0400u
#define CBS_DISABLENOSCROLL 0x0800u
#define CBS_UPPERCASE 0x2000u
#define CBS_LOWERCASE 0x4000u

#define CB_GETEDITSEL 0x0140u
#define CB_LIMITTEXT 0x0141u
#define CB_SETEDITSEL 0x0142u
// The combo messages follow a different order from the list box ones, so no fixed offset
// translates them: LB_ADDSTRING is 0x3D above its combo counterpart, LB_INSERTSTRING 0x37.
#define CB_ADDSTRING 0x0143u
#define CB_DELETESTRING 0x0144u
#define CB_DIR 0x0145u
#define CB_GETCOUNT 0x0146u
#define CB_GETCURSEL 0x0147u
#define CB_GETLBTEXT 0x0148u
#define CB_GETLBTEXTLEN 0x0149u
#define CB_INSERTSTRING 0x014Au
#define CB_RESETCONTENT 0x014Bu
#define CB_FINDSTRING 0x014Cu
#define CB_SELECTSTRING 0x014Du
#define CB_SETCURSEL 0x014Eu
#define CB_SHOWDROPDOWN 0x014Fu
#define CB_GETITEMDATA 0x0150u
#define CB_SETITEMDATA 0x0151u
#define CB_GETDROPPEDCONTROLRECT 0x0152u
#define CB_SETITEMHEIGHT 0x0153u
#define CB_GETITEMHEIGHT 0x0154u
#define CB_SETEXTENDEDUI 0x0155u
#define CB_GETEXTENDEDUI 0x0156u
#define CB_GETDROPPEDSTATE 0x0157u
#define CB_FINDSTRINGEXACT 0x0158u
#define CB_SETLOCALE 0x0159u
#define CB_GETLOCALE 0x015Au
#define CB_GETTOPINDEX 0x015Bu
#define CB_SETTOPINDEX 0x015Cu
#define CB_GETHORIZONTALEXTENT 0x015Du
#define CB_SETHORIZONTALEXTENT 0x015Eu
#define CB_GETDROPPEDWIDTH 0x015Fu
#define CB_SETDROPPEDWIDTH 0x0160u
#define CB_INITSTORAGE 0x0161u

#define CB_OKAY 0
#define CB_ERR (-1)
#define CB_ERRSPACE (-2)

#define CBN_ERRSPACE (-1)
#define CBN_SELCHANGE 1u
#define CBN_DBLCLK 2u
// One lower than LBN_SETFOCUS: 3 from a list box is LBN_SELCANCEL. A handler has to know which
// class sent the code before it reads it.
#define CBN_SETFOCUS 3u
#define CBN_KILLFOCUS 4u
#define CBN_EDITCHANGE 5u
#define CBN_EDITUPDATE 6u
#define CBN_DROPDOWN 7u
#define CBN_CLOSEUP 8u
// Tells that the choice was accepted, and CBN_SELENDCANCEL that it was dropped; CBN_CLOSEUP by
// itself says neither.
#define CBN_SELENDOK 9u
#define CBN_SELENDCANCEL 10u

// ---- SCROLLBAR ----
#define SBS_HORZ 0x0000u
#define SBS_VERT 0x0001u
#define SBS_TOPALIGN 0x0002u
// Shares its bit with SBS_TOPALIGN: SBS_VERT decides which meaning holds. The 0x0004 bit is shared
// in the same way, and with SBS_SIZEBOX the two bits choose a corner instead.
#define SBS_LEFTALIGN 0x0002u
#define SBS_BOTTOMALIGN 0x0004u
#define SBS_RIGHTALIGN 0x0004u
#define SBS_SIZEBOXTOPLEFTALIGN 0x0002u
#define SBS_SIZEBOXBOTTOMRIGHTALIGN 0x0004u
#define SBS_SIZEBOX 0x0008u
#define SBS_SIZEGRIP 0x0010u

#define SBM_SETPOS 0x00E0u
#define SBM_GETPOS 0x00E1u
#define SBM_SETRANGE 0x00E2u
#define SBM_GETRANGE 0x00E3u
#define SBM_ENABLE_ARROWS 0x00E4u
#define SBM_SETRANGEREDRAW 0x00E6u
#define SBM_SETSCROLLINFO 0x00E9u
#define SBM_GETSCROLLINFO 0x00EAu

#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL 2
// Names a pair of bars, so it suits ShowScrollBar and EnableScrollBar but not the calls that read
// or set one bar's values.
#define SB_BOTH 3

// WM_HSCROLL / WM_VSCROLL request codes (low word of wParam).
#define SB_LINEUP 0
// Horizontal and vertical names share their numbers; the message, WM_HSCROLL or WM_VSCROLL, gives
// the direction. One routine can serve both axes, but a switch can use just one name of each pair.
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGELEFT 2
#define SB_PAGEDOWN 3
#define SB_PAGERIGHT 3
// This code and SB_THUMBTRACK carry a position in the high word of wParam. That is 16 bits, so a
// longer range has to be read with GetScrollInfo, using SIF_TRACKPOS during the drag.
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_LEFT 6
#define SB_BOTTOM 7
#define SB_RIGHT 7
#define SB_ENDSCROLL 8

// The ESB bits say what is disabled, which makes enabling both arrows zero: bit 1 turns off left
// or up, bit 2 right or down, and 3 is both.
#define ESB_ENABLE_BOTH 0x0000u
#define ESB_DISABLE_BOTH 0x0003u
#define ESB_DISABLE_LEFT 0x0001u
#define ESB_DISABLE_RIGHT 0x0002u
#define ESB_DISABLE_UP 0x0001u
#define ESB_DISABLE_DOWN 0x0002u
#define ESB_DISABLE_LTUP ESB_DISABLE_LEFT
#define ESB_DISABLE_RTDN ESB_DISABLE_RIGHT

#define SIF_RANGE 0x0001u
#define SIF_PAGE 0x0002u
#define SIF_POS 0x0004u
#define SIF_DISABLENOSCROLL 0x0008u
#define SIF_TRACKPOS 0x0010u
// The four value fields, 0x17. SIF_DISABLENOSCROLL is left out because it is an instruction
// (disable the bar instead of hiding it), so add it explicitly when it is wanted.
#define SIF_ALL (SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS)

// The caller sets cbSize to the record's size and fMask to the fields it means before either call;
// fields not named in fMask take no part. Seven four-byte fields give 28 with no padding.
struct SCROLLINFO {
  UINT cbSize;     //  0
  UINT fMask;      //  4 SIF_*
  int nMin;        //  8
  int nMax;        // 12
  // Unsigned among signed fields: with nMax 5 and nPage 10, nMax - nPage + 1 is computed as
  // unsigned and gives 4294967292, not -4. Convert it to int first. For nMin 0, nMax 99 and nPage
  // 10 the highest position is 90.
  UINT nPage;      // 16
  int nPos;        // 20
  int nTrackPos;   // 24
};
VXP_CHECK_SIZE(SCROLLINFO, 28);
using LPSCROLLINFO = SCROLLINFO*;
using LPCSCROLLINFO = const SCROLLINFO*;

#define ERROR_NO_SCROLLBARS 1447L
#define ERROR_INVALID_SCROLLBAR_RANGE 1448L

// Scroll bar calls. SB_CTL: the scroll bar control itself (its SBM_* messages); SB_HORZ /
// SB_VERT: the standard bars of a window with WS_HSCROLL / WS_VSCROLL, kept as values only
// (the stand-in draws no non-client bars). The position is kept within nMin..nMax - nPage + 1.
VXP_API int SetScrollInfo(HWND window, int bar, LPCSCROLLINFO info, BOOL redraw);
// The record is input as well as output: cbSize and fMask have to be filled in before the call.
VXP_API BOOL GetScrollInfo(HWND window, int bar, LPSCROLLINFO info);
VXP_API int SetScrollPos(HWND window, int bar, int pos, BOOL redraw);  // the previous one
VXP_API int GetScrollPos(HWND window, int bar);
VXP_API BOOL SetScrollRange(HWND window, int bar, int min_pos, int max_pos, BOOL redraw);
VXP_API BOOL GetScrollRange(HWND window, int bar, LPINT min_pos, LPINT max_pos);
// Here arrows takes an ESB_* value, and bar may be SB_BOTH.
VXP_API BOOL EnableScrollBar(HWND window, UINT bar, UINT arrows);
VXP_API BOOL ShowScrollBar(HWND window, int bar, BOOL show);

// ---- Trackbar ----
#define TBS_AUTOTICKS 0x0001u
#define TBS_VERT 0x0002u
// Horizontal is the absence of TBS_VERT, as TBS_BOTTOM and TBS_RIGHT are the absence of 0x0004.
// TBS_TOP and TBS_LEFT are one bit, read according to the orientation.
#define TBS_HORZ 0x0000u
#define TBS_TOP 0x0004u
#define TBS_BOTTOM 0x0000u
#define TBS_LEFT 0x0004u
#define TBS_RIGHT 0x0000u
#define TBS_BOTH 0x0008u
#define TBS_NOTICKS 0x0010u
#define TBS_ENABLESELRANGE 0x0020u
#define TBS_FIXEDLENGTH 0x0040u
#define TBS_NOTHUMB 0x0080u
#define TBS_TOOLTIPS 0x0100u
#define TBS_REVERSED 0x0200u
#define TBS_DOWNISLEFT 0x0400u

// Numbers from WM_USER up belong to the receiving class, so these mean something else, or nothing,
// when sent to a window that is not a trackbar.
#define TBM_GETPOS (WM_USER)
#define TBM_GETRANGEMIN (WM_USER + 1)
#define TBM_GETRANGEMAX (WM_USER + 2)
#define TBM_GETTIC (WM_USER + 3)
#define TBM_SETTIC (WM_USER + 4)
#define TBM_SETPOS (WM_USER + 5)
// Packs both ends into the two 16-bit words of lParam; ends that do not fit go through
// TBM_SETRANGEMIN and TBM_SETRANGEMAX.
#define TBM_SETRANGE (WM_USER + 6)
#define TBM_SETRANGEMIN (WM_USER + 7)
#define TBM_SETRANGEMAX (WM_USER + 8)
#define TBM_CLEARTICS (WM_USER + 9)
#define TBM_SETSEL (WM_USER + 10)
#define TBM_SETSELSTART (WM_USER + 11)
#define TBM_SETSELEND (WM_USER + 12)
#define TBM_GETPTICS (WM_USER + 14)
#define TBM_GETTICPOS (WM_USER + 15)
#define TBM_GETNUMTICS (WM_USER + 16)
#define TBM_GETSELSTART (WM_USER + 17)
#define TBM_GETSELEND (WM_USER + 18)
#define TBM_CLEARSEL (WM_USER + 19)
#define TBM_SETTICFREQ (WM_USER + 20)
#define TBM_SETPAGESIZE (WM_USER + 21)
#define TBM_GETPAGESIZE (WM_USER + 22)
#define TBM_SETLINESIZE (WM_USER + 23)
#define TBM_GETLINESIZE (WM_USER + 24)
#define TBM_GETTHUMBRECT (WM_USER + 25)
#define TBM_GETCHANNELRECT (WM_USER + 26)
#define TBM_SETTHUMBLENGTH (WM_USER + 27)
#define TBM_GETTHUMBLENGTH (WM_USER + 28)
#define TBM_SETBUDDY (WM_USER + 32)
#define TBM_GETBUDDY (WM_USER + 33)

// WM_HSCROLL / WM_VSCROLL codes of a trackbar.
#define TB_LINEUP 0
// The trackbar codes 0 to 8 have the same numbers as the SB_* codes, so a scroll handler can treat
// both alike and use the message's lParam, the control's window, to tell the sender.
#define TB_LINEDOWN 1
#define TB_PAGEUP 2
#define TB_PAGEDOWN 3
#define TB_THUMBPOSITION 4
#define TB_THUMBTRACK 5
#define TB_TOP 6
#define TB_BOTTOM 7
#define TB_ENDTRACK 8

// ---- Up-down ----
#define UDS_WRAP 0x0001u
#define UDS_SETBUDDYINT 0x0002u
#define UDS_ALIGNRIGHT 0x0004u
#define UDS_ALIGNLEFT 0x0008u
// Takes the window just before it in z-order as its buddy, so the buddy has to be created first,
// directly before the up-down.
#define UDS_AUTOBUDDY 0x0010u
#define UDS_ARROWKEYS 0x0020u
#define UDS_HORZ 0x0040u
#define UDS_NOTHOUSANDS 0x0080u
#define UDS_HOTTRACK 0x0100u

#define UD_MAXVAL 0x7FFF
// -32767, the mirror of the maximum, and not the lowest 16-bit number, -32768.
#define UD_MINVAL (-UD_MAXVAL)

#define UDM_SETRANGE (WM_USER + 101)
#define UDM_GETRANGE (WM_USER + 102)
#define UDM_SETPOS (WM_USER + 103)
#define UDM_GETPOS (WM_USER + 104)
#define UDM_SETBUDDY (WM_USER + 105)
#define UDM_GETBUDDY (WM_USER + 106)
#define UDM_SETACCEL (WM_USER + 107)
#define UDM_GETACCEL (WM_USER + 108)
#define UDM_SETBASE (WM_USER + 109)
#define UDM_GETBASE (WM_USER + 110)
// The 32-bit forms pass the two ends in wParam and lParam; UDM_SETRANGE squeezes them into 16-bit
// words, hence UD_MINVAL and UD_MAXVAL.
#define UDM_SETRANGE32 (WM_USER + 111)
#define UDM_GETRANGE32 (WM_USER + 112)
#define UDM_SETPOS32 (WM_USER + 113)
#define UDM_GETPOS32 (WM_USER + 114)

#define UDN_FIRST (0u - 721u)
#define UDN_DELTAPOS (UDN_FIRST - 1u)

// One step of an acceleration table passed as an array with UDM_SETACCEL: after nSec seconds of
// holding the arrow, the position moves by nInc. An entry {2, 5} means steps of 5 from the second
// second on.
struct UDACCEL {
  UINT nSec;
  UINT nInc;
};
VXP_CHECK_SIZE(UDACCEL, 8);

// UDN_DELTAPOS: a non-zero answer refuses the change.
struct NMUPDOWN {
  // The head comes first, so a WM_NOTIFY handler can read lParam as an NMHDR, check the code and
  // then read the same address as the larger record.
  NMHDR hdr;    //  0
  int iPos;     // 24
  int iDelta;   // 28
};
VXP_CHECK_SIZE(NMUPDOWN, 32);
using LPNMUPDOWN = NMUPDOWN*;

// ---- Tab ----
#define TCS_SCROLLOPPOSITE 0x0001u
#define TCS_BOTTOM 0x0002u
// The same bit as TCS_BOTTOM: TCS_VERTICAL makes it mean the right side.
#define TCS_RIGHT 0x0002u
#define TCS_MULTISELECT 0x0004u
#define TCS_FLATBUTTONS 0x0008u
#define TCS_FORCEICONLEFT 0x0010u
#define TCS_FORCELABELLEFT 0x0020u
#define TCS_HOTTRACK 0x0040u
#define TCS_VERTICAL 0x0080u
#define TCS_TABS 0x0000u
#define TCS_BUTTONS 0x0100u
#define TCS_SINGLELINE 0x0000u
#define TCS_MULTILINE 0x0200u
#define TCS_RIGHTJUSTIFY 0x0000u
#define TCS_FIXEDWIDTH 0x0400u
#define TCS_RAGGEDRIGHT 0x0800u
#define TCS_FOCUSONBUTTONDOWN 0x1000u
#define TCS_OWNERDRAWFIXED 0x2000u
#define TCS_TOOLTIPS 0x4000u
#define TCS_FOCUSNEVER 0x8000u

#define TCM_FIRST 0x1300u
#define TCM_GETIMAGELIST (TCM_FIRST + 2)
#define TCM_SETIMAGELIST (TCM_FIRST + 3)
#define TCM_GETITEMCOUNT (TCM_FIRST + 4)
#define TCM_DELETEITEM (TCM_FIRST + 8)
#define TCM_DELETEALLITEMS (TCM_FIRST + 9)
#define TCM_GETITEMRECT (TCM_FIRST + 10)
#define TCM_GETCURSEL (TCM_FIRST + 11)
// Selecting by message sends neither TCN_SELCHANGING nor TCN_SELCHANGE, so a program that switches
// its page in those handlers has to do it itself after this call.
#define TCM_SETCURSEL (TCM_FIRST + 12)
#define TCM_HITTEST (TCM_FIRST + 13)
#define TCM_SETITEMEXTRA (TCM_FIRST + 14)
#define TCM_ADJUSTRECT (TCM_FIRST + 40)
#define TCM_SETITEMSIZE (TCM_FIRST + 41)
#define TCM_GETROWCOUNT (TCM_FIRST + 44)
#define TCM_GETCURFOCUS (TCM_FIRST + 47)
#define TCM_SETCURFOCUS (TCM_FIRST + 48)
#define TCM_GETITEMW (TCM_FIRST + 60)
// Changes just the fields that the item's mask names. The property-sheet host's ApplyTitle relies
// on this: it sends TCIF_TEXT alone, so the tab's image and lParam stay as they were.
#define TCM_SETITEMW (TCM_FIRST + 61)
#define TCM_INSERTITEMW (TCM_FIRST + 62)

#define TCIF_TEXT 0x0001u
#define TCIF_IMAGE 0x0002u
#define TCIF_RTLREADING 0x0004u
#define TCIF_PARAM 0x0008u
#define TCIF_STATE 0x0010u

#define TCIS_BUTTONPRESSED 0x0001u
#define TCIS_HIGHLIGHTED 0x0002u

#define TCHT_NOWHERE 0x0001u
#define TCHT_ONITEMICON 0x0002u
#define TCHT_ONITEMLABEL 0x0004u
// A union of two bits for use with &: a hit reports the part that was struck, so comparing flags
// for equality with this value misses it.
#define TCHT_ONITEM (TCHT_ONITEMICON | TCHT_ONITEMLABEL)

#define TCN_FIRST (0u - 550u)
#define TCN_KEYDOWN (TCN_FIRST - 0u)
// Sent after the change, while TCN_SELCHANGING, one number lower, comes before it. The numbers do
// not follow the order of events.
#define TCN_SELCHANGE (TCN_FIRST - 1u)
// A non-zero answer keeps the current tab.
#define TCN_SELCHANGING (TCN_FIRST - 2u)

// The mask says which fields count. Three 32-bit fields end at 12, so the text pointer is aligned
// up to 16.
struct TCITEMW {
  UINT mask;          //  0 TCIF_*
  DWORD dwState;      //  4
  DWORD dwStateMask;  //  8
  LPWSTR pszText;     // 16
  // The room in pszText, in characters, when text is read; setting text goes by its terminating
  // null instead.
  int cchTextMax;     // 24
  int iImage;         // 28
  LPARAM lParam;      // 32
};
VXP_CHECK_SIZE(TCITEMW, 40);
VXP_CHECK_OFFSET(TCITEMW, pszText, 16);
VXP_CHECK_OFFSET(TCITEMW, lParam, 32);
using LPTCITEMW = TCITEMW*;

// The caller fills pt and the control fills flags. The tab's index is the answer of TCM_HITTEST
// itself, so unlike the tree and list records this one has no item field.
struct TCHITTESTINFO {
  POINT pt;
  UINT flags;
};
VXP_CHECK_SIZE(TCHITTESTINFO, 12);

// ---- Tree view ----
struct VxpTreeItemTag;
using HTREEITEM = VxpTreeItemTag*;

#define TVS_HASBUTTONS 0x0001u
#define TVS_HASLINES 0x0002u
#define TVS_LINESATROOT 0x0004u
#define TVS_EDITLABELS 0x0008u
#define TVS_DISABLEDRAGDROP 0x0010u
#define TVS_SHOWSELALWAYS 0x0020u
#define TVS_RTLREADING 0x0040u
#define TVS_NOTOOLTIPS 0x0080u
#define TVS_CHECKBOXES 0x0100u
#define TVS_TRACKSELECT 0x0200u
#define TVS_SINGLEEXPAND 0x0400u
#define TVS_INFOTIP 0x0800u
#define TVS_FULLROWSELECT 0x1000u
#define TVS_NOSCROLL 0x2000u
#define TVS_NONEVENHEIGHT 0x4000u
#define TVS_NOHSCROLL 0x8000u

#define TVIF_TEXT 0x0001u
#define TVIF_IMAGE 0x0002u
#define TVIF_PARAM 0x0004u
#define TVIF_STATE 0x0008u
#define TVIF_HANDLE 0x0010u
#define TVIF_SELECTEDIMAGE 0x0020u
#define TVIF_CHILDREN 0x0040u
// Refers to iIntegral, a field that TVITEMEXW has and TVITEMW lacks, so it may be set only when
// the larger record is passed.
#define TVIF_INTEGRAL 0x0080u

#define TVIS_SELECTED 0x0002u
#define TVIS_CUT 0x0004u
#define TVIS_DROPHILITED 0x0008u
#define TVIS_BOLD 0x0010u
#define TVIS_EXPANDED 0x0020u
#define TVIS_EXPANDEDONCE 0x0040u
#define TVIS_EXPANDPARTIAL 0x0080u
#define TVIS_OVERLAYMASK 0x0F00u
// A four-bit index, not flags. Writing uses INDEXTOSTATEIMAGEMASK: checked is 2 << 12 = 0x2000,
// with this mask in stateMask. Reading shifts back: state 0x2022 gives (0x2022 & 0xF000) >> 12 =
// 2.
#define TVIS_STATEIMAGEMASK 0xF000u
#define TVIS_USERMASK 0xF000u

// The state image index (1 unchecked, 2 checked with TVS_CHECKBOXES) in bits 12..15.
#define INDEXTOSTATEIMAGEMASK(i) (static_cast<UINT>(i) << 12)

// Small negative numbers widened to pointer size, here 0xFFFFFFFFFFFF0000, with the other three
// just above it. They are markers to compare with, not items to follow, and the reinterpret_cast
// keeps them out of case labels and other constant expressions.
#define TVI_ROOT (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x10000)))
#define TVI_FIRST (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFF)))
#define TVI_LAST (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFE)))
#define TVI_SORT (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFD)))

#define TVE_COLLAPSE 0x0001u
#define TVE_EXPAND 0x0002u
// Equals TVE_COLLAPSE | TVE_EXPAND, so mask with 3 and compare the result instead of testing
// single bits. The two high values below are modifiers: TVE_EXPANDPARTIAL goes with TVE_EXPAND,
// TVE_COLLAPSERESET with TVE_COLLAPSE.
#define TVE_TOGGLE 0x0003u
#define TVE_EXPANDPARTIAL 0x4000u
#define TVE_COLLAPSERESET 0x8000u

#define TVGN_ROOT 0x0000u
#define TVGN_NEXT 0x0001u
#define TVGN_PREVIOUS 0x0002u
#define TVGN_PARENT 0x0003u
#define TVGN_CHILD 0x0004u
#define TVGN_FIRSTVISIBLE 0x0005u
#define TVGN_NEXTVISIBLE 0x0006u
#define TVGN_PREVIOUSVISIBLE 0x0007u
#define TVGN_DROPHILITE 0x0008u
// The selected item: TVM_GETNEXTITEM reads it with this code and TVM_SELECTITEM sets it. The codes
// for the drop highlight and the first visible item serve both messages too.
#define TVGN_CARET 0x0009u
#define TVGN_LASTVISIBLE 0x000Au

#define TVC_UNKNOWN 0x0000u
#define TVC_BYMOUSE 0x0001u
#define TVC_BYKEYBOARD 0x0002u

#define TVHT_NOWHERE 0x0001u
#define TVHT_ONITEMICON 0x0002u
#define TVHT_ONITEMLABEL 0x0004u
#define TVHT_ONITEMINDENT 0x0008u
#define TVHT_ONITEMBUTTON 0x0010u
#define TVHT_ONITEMRIGHT 0x0020u
#define TVHT_ONITEMSTATEICON 0x0040u
// 0x46: icon, label and state icon. The indent, the expand button and the space to the right of
// the label are left out, so a click there does not count as a click on the item, although the hit
// test still names the item in that row.
#define TVHT_ONITEM (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)

#define TV_FIRST 0x1100u
#define TVM_DELETEITEM (TV_FIRST + 1)
#define TVM_EXPAND (TV_FIRST + 2)
#define TVM_GETITEMRECT (TV_FIRST + 4)
#define TVM_GETCOUNT (TV_FIRST + 5)
#define TVM_GETINDENT (TV_FIRST + 6)
#define TVM_SETINDENT (TV_FIRST + 7)
#define TVM_GETIMAGELIST (TV_FIRST + 8)
#define TVM_SETIMAGELIST (TV_FIRST + 9)
#define TVM_GETNEXTITEM (TV_FIRST + 10)
#define TVM_SELECTITEM (TV_FIRST + 11)
#define TVM_GETVISIBLECOUNT (TV_FIRST + 16)
#define TVM_HITTEST (TV_FIRST + 17)
#define TVM_SORTCHILDREN (TV_FIRST + 19)
#define TVM_ENSUREVISIBLE (TV_FIRST + 20)
#define TVM_SETITEMHEIGHT (TV_FIRST + 27)
#define TVM_GETITEMHEIGHT (TV_FIRST + 28)
#define TVM_SETBKCOLOR (TV_FIRST + 29)
#define TVM_SETTEXTCOLOR (TV_FIRST + 30)
#define TVM_GETBKCOLOR (TV_FIRST + 31)
#define TVM_GETTEXTCOLOR (TV_FIRST + 32)
#define TVM_GETITEMSTATE (TV_FIRST + 39)
#define TVM_INSERTITEMW (TV_FIRST + 50)
#define TVM_GETITEMW (TV_FIRST + 62)
#define TVM_SETITEMW (TV_FIRST + 63)

#define TVN_FIRST (0u - 400u)
#define TVN_KEYDOWN (TVN_FIRST - 12u)
// Sent before the selection moves, and a non-zero answer keeps it where it is; TVN_SELCHANGEDW
// follows once it has moved. TVN_ITEMEXPANDINGW and TVN_ITEMEXPANDEDW form the same kind of pair.
#define TVN_SELCHANGINGW (TVN_FIRST - 50u)
#define TVN_SELCHANGEDW (TVN_FIRST - 51u)
#define TVN_GETDISPINFOW (TVN_FIRST - 52u)
#define TVN_SETDISPINFOW (TVN_FIRST - 53u)
#define TVN_ITEMEXPANDINGW (TVN_FIRST - 54u)
#define TVN_ITEMEXPANDEDW (TVN_FIRST - 55u)
#define TVN_BEGINDRAGW (TVN_FIRST - 56u)
// The place to release whatever the item's lParam owns; the item going away is described in
// itemOld.
#define TVN_DELETEITEMW (TVN_FIRST - 58u)

// Text given as this (not a pointer) is asked of the parent with TVN_GETDISPINFOW.
#define LPSTR_TEXTCALLBACKW (reinterpret_cast<LPWSTR>(static_cast<LONG_PTR>(-1)))
// A value for cChildren: the tree asks the parent whether the item has children when it needs to
// know, so a branch can be filled in on its first expansion.
#define I_CHILDRENCALLBACK (-1)

struct TVITEMW {
  UINT mask;            //  0 TVIF_*
  HTREEITEM hItem;      //  8
  UINT state;           // 16
  // The bits of state that count: when setting, bits outside it keep their value, so a change of
  // TVIS_BOLD needs TVIS_BOLD here even when clearing it.
  UINT stateMask;       // 20
  LPWSTR pszText;       // 24
  int cchTextMax;       // 32
  int iImage;           // 36
  int iSelectedImage;   // 40
  int cChildren;        // 44
  LPARAM lParam;        // 48
};
VXP_CHECK_SIZE(TVITEMW, 56);
VXP_CHECK_OFFSET(TVITEMW, pszText, 24);
VXP_CHECK_OFFSET(TVITEMW, lParam, 48);
using LPTVITEMW = TVITEMW*;

// Repeats TVITEMW field for field up to lParam, ending at 56, and then adds its own. The two share
// a union in TVINSERTSTRUCTW, so a change to the common part has to be made in both.
struct TVITEMEXW {
  UINT mask;            //  0
  HTREEITEM hItem;      //  8
  UINT state;           // 16
  UINT stateMask;       // 20
  LPWSTR pszText;       // 24
  int cchTextMax;       // 32
  int iImage;           // 36
  int iSelectedImage;   // 40
  int cChildren;        // 44
  LPARAM lParam;        // 48
  int iIntegral;        // 56
  UINT uStateEx;        // 60
  HWND hwnd;            // 64
  int iExpandedImage;   // 72
  int iReserved;        // 76
};
VXP_CHECK_SIZE(TVITEMEXW, 80);

struct TVINSERTSTRUCTW {
  HTREEITEM hParent;       //  0 TVI_ROOT or null: a top item
  HTREEITEM hInsertAfter;  //  8 TVI_FIRST / TVI_LAST / TVI_SORT or a sibling
  union {
    // The larger member sets the size: 16 + 80 = 96, even when a caller fills in just the 72 bytes
    // that end with item.
    TVITEMEXW itemex;
    TVITEMW item;
  };                       // 16
};
VXP_CHECK_SIZE(TVINSERTSTRUCTW, 96);
VXP_CHECK_OFFSET(TVINSERTSTRUCTW, item, 16);
using LPTVINSERTSTRUCTW = TVINSERTSTRUCTW*;

struct NMTREEVIEWW {
  NMHDR hdr;          //   0
  // Read it by notification: 1 is TVC_BYMOUSE for a selection change but TVE_COLLAPSE for an
  // expansion. Four bytes of padding follow before itemOld at 32.
  UINT action;        //  24 TVC_* / TVE_*
  TVITEMW itemOld;    //  32
  TVITEMW itemNew;    //  88
  POINT ptDrag;       // 144
};
VXP_CHECK_SIZE(NMTREEVIEWW, 152);
VXP_CHECK_OFFSET(NMTREEVIEWW, itemNew, 88);
using LPNMTREEVIEWW = NMTREEVIEWW*;

struct NMTVDISPINFOW {
  NMHDR hdr;
  // For TVN_GETDISPINFOW the mask names what the tree wants, and the parent writes its answer into
  // these same fields. The size is 24 + 56 = 80.
  TVITEMW item;
};
VXP_CHECK_SIZE(NMTVDISPINFOW, 80);

// The caller sets pt in client coordinates; TVM_HITTEST fills in the rest, with hItem null when no
// item is there.
struct TVHITTESTINFO {
  POINT pt;          //  0
  UINT flags;        //  8
  HTREEITEM hItem;   // 16
};
VXP_CHECK_SIZE(TVHITTESTINFO, 24);

// ---- List view ----
#define LVS_ICON 0x0000u
#define LVS_REPORT 0x0001u
#define LVS_SMALLICON 0x0002u
#define LVS_LIST 0x0003u
// The view is a number in the low two bits: LVS_LIST (3) contains the bits of both LVS_REPORT and
// LVS_SMALLICON, so mask before comparing.
#define LVS_TYPEMASK 0x0003u
#define LVS_SINGLESEL 0x0004u
#define LVS_SHOWSELALWAYS 0x0008u
#define LVS_SORTASCENDING 0x0010u
#define LVS_SORTDESCENDING 0x0020u
#define LVS_SHAREIMAGELISTS 0x0040u
#define LVS_NOLABELWRAP 0x0080u
#define LVS_AUTOARRANGE 0x0100u
#define LVS_EDITLABELS 0x0200u
#define LVS_OWNERDRAWFIXED 0x0400u
#define LVS_ALIGNTOP 0x0000u
#define LVS_ALIGNLEFT 0x0800u
// The list stores no item contents: the program sets the number of rows with LVM_SETITEMCOUNT and
// supplies their text through LVN_GETDISPINFOW.
#define LVS_OWNERDATA 0x1000u
#define LVS_NOSCROLL 0x2000u
#define LVS_NOCOLUMNHEADER 0x4000u
#define LVS_NOSORTHEADER 0x8000u

// These are not window styles. They are set with LVM_SETEXTENDEDLISTVIEWSTYLE; as extended styles
// at window creation the same bits mean other things, 0x20 being WS_EX_TRANSPARENT.
#define LVS_EX_GRIDLINES 0x00000001u
#define LVS_EX_SUBITEMIMAGES 0x00000002u
#define LVS_EX_CHECKBOXES 0x00000004u
#define LVS_EX_TRACKSELECT 0x00000008u
#define LVS_EX_HEADERDRAGDROP 0x00000010u
#define LVS_EX_FULLROWSELECT 0x00000020u
#define LVS_EX_ONECLICKACTIVATE 0x00000040u
#define LVS_EX_TWOCLICKACTIVATE 0x00000080u
#define LVS_EX_DOUBLEBUFFER 0x00010000u

#define LVM_FIRST 0x1000u
#define LVM_GETBKCOLOR (LVM_FIRST + 0)
#define LVM_SETBKCOLOR (LVM_FIRST + 1)
#define LVM_GETIMAGELIST (LVM_FIRST + 2)
#define LVM_SETIMAGELIST (LVM_FIRST + 3)
#define LVM_GETITEMCOUNT (LVM_FIRST + 4)
#define LVM_DELETEITEM (LVM_FIRST + 8)
#define LVM_DELETEALLITEMS (LVM_FIRST + 9)
// Starts after the item in wParam, so -1 begins at the first row. Feeding each answer back in with
// LVNI_SELECTED walks the selection until the answer is -1.
#define LVM_GETNEXTITEM (LVM_FIRST + 12)
#define LVM_GETITEMRECT (LVM_FIRST + 14)
#define LVM_HITTEST (LVM_FIRST + 18)
#define LVM_ENSUREVISIBLE (LVM_FIRST + 19)
#define LVM_REDRAWITEMS (LVM_FIRST + 21)
#define LVM_ARRANGE (LVM_FIRST + 22)
#define LVM_DELETECOLUMN (LVM_FIRST + 28)
#define LVM_GETCOLUMNWIDTH (LVM_FIRST + 29)
#define LVM_SETCOLUMNWIDTH (LVM_FIRST + 30)
#define LVM_GETTEXTCOLOR (LVM_FIRST + 35)
#define LVM_SETTEXTCOLOR (LVM_FIRST + 36)
#define LVM_GETTEXTBKCOLOR (LVM_FIRST + 37)
#define LVM_SETTEXTBKCOLOR (LVM_FIRST + 38)
#define LVM_GETTOPINDEX (LVM_FIRST + 39)
#define LVM_GETCOUNTPERPAGE (LVM_FIRST + 40)
#define LVM_UPDATE (LVM_FIRST + 42)
// The row is in wParam, and -1 applies the change to every row; the state and stateMask of the
// record say what changes.
#define LVM_SETITEMSTATE (LVM_FIRST + 43)
#define LVM_GETITEMSTATE (LVM_FIRST + 44)
#define LVM_SETITEMCOUNT (LVM_FIRST + 47)
#define LVM_GETSELECTEDCOUNT (LVM_FIRST + 50)
// wParam is the mask of bits to change; zero replaces the whole set with lParam, clearing styles
// set earlier.
#define LVM_SETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 54)
#define LVM_GETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 55)
#define LVM_GETSELECTIONMARK (LVM_FIRST + 66)
#define LVM_SETSELECTIONMARK (LVM_FIRST + 67)
#define LVM_GETITEMW (LVM_FIRST + 75)
#define LVM_SETITEMW (LVM_FIRST + 76)
#define LVM_INSERTITEMW (LVM_FIRST + 77)
#define LVM_FINDITEMW (LVM_FIRST + 83)
#define LVM_GETCOLUMNW (LVM_FIRST + 95)
#define LVM_SETCOLUMNW (LVM_FIRST + 96)
#define LVM_INSERTCOLUMNW (LVM_FIRST + 97)
#define LVM_GETITEMTEXTW (LVM_FIRST + 115)
#define LVM_SETITEMTEXTW (LVM_FIRST + 116)

#define LVIF_TEXT 0x0001u
#define LVIF_IMAGE 0x0002u
#define LVIF_PARAM 0x0004u
#define LVIF_STATE 0x0008u
#define LVIF_INDENT 0x0010u
#define LVIF_GROUPID 0x0100u
#define LVIF_COLUMNS 0x0200u
// Asks for the stored value as it is: text left to the parent comes back as LPSTR_TEXTCALLBACKW
// instead of causing an LVN_GETDISPINFOW.
#define LVIF_NORECOMPUTE 0x0800u

#define LVIS_FOCUSED 0x0001u
#define LVIS_SELECTED 0x0002u
#define LVIS_CUT 0x0004u
#define LVIS_DROPHILITED 0x0008u
#define LVIS_ACTIVATING 0x0020u
#define LVIS_OVERLAYMASK 0x0F00u
// The same bits 12..15 as in the tree view, so INDEXTOSTATEIMAGEMASK serves here too, for instance
// with LVS_EX_CHECKBOXES.
#define LVIS_STATEIMAGEMASK 0xF000u

#define LVNI_ALL 0x0000u
#define LVNI_FOCUSED 0x0001u
#define LVNI_SELECTED 0x0002u
#define LVNI_CUT 0x0004u
#define LVNI_DROPHILITED 0x0008u
#define LVNI_ABOVE 0x0100u
#define LVNI_BELOW 0x0200u
#define LVNI_TOLEFT 0x0400u
#define LVNI_TORIGHT 0x0800u

#define LVCF_FMT 0x0001u
#define LVCF_WIDTH 0x0002u
// Column and item masks are numbered differently: LVIF_TEXT is 0x0001, which in a column's mask
// would mean LVCF_FMT. The compiler does not notice the mix-up.
#define LVCF_TEXT 0x0004u
#define LVCF_SUBITEM 0x0008u
#define LVCF_IMAGE 0x0010u
#define LVCF_ORDER 0x0020u

#define LVCFMT_LEFT 0x0000
#define LVCFMT_RIGHT 0x0001
#define LVCFMT_CENTER 0x0002
#define LVCFMT_JUSTIFYMASK 0x0003

// Negative widths are requests to LVM_SETCOLUMNWIDTH to measure: this one fits the items, and
// LVSCW_AUTOSIZE_USEHEADER takes the header text into account as well.
#define LVSCW_AUTOSIZE (-1)
#define LVSCW_AUTOSIZE_USEHEADER (-2)

#define LVSIL_NORMAL 0
#define LVSIL_SMALL 1
#define LVSIL_STATE 2

// The LVIR_* choice goes into the left field of the RECT passed with LVM_GETITEMRECT. The answer
// overwrites it, so it has to be set again before each call.
#define LVIR_BOUNDS 0
#define LVIR_ICON 1
#define LVIR_LABEL 2
#define LVIR_SELECTBOUNDS 3

#define LVHT_NOWHERE 0x0001u
#define LVHT_ONITEMICON 0x0002u
#define LVHT_ONITEMLABEL 0x0004u
// 0x0008 here, but 0x0040 in the tree view, where 0x0008 is the indent; the hit flags of the two
// controls are not interchangeable.
#define LVHT_ONITEMSTATEICON 0x0008u
#define LVHT_ONITEM (LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON)

#define LVFI_PARAM 0x0001u
#define LVFI_STRING 0x0002u
// Matches items whose text begins with psz, where LVFI_STRING alone needs the whole text to match.
#define LVFI_PARTIAL 0x0008u
#define LVFI_WRAP 0x0020u

#define LVN_FIRST (0u - 100u)
// A non-zero answer refuses the change.
#define LVN_ITEMCHANGING (LVN_FIRST - 0u)
#define LVN_ITEMCHANGED (LVN_FIRST - 1u)
#define LVN_INSERTITEM (LVN_FIRST - 2u)
#define LVN_DELETEITEM (LVN_FIRST - 3u)
// Comes once before the list is emptied; a non-zero answer spares the parent the LVN_DELETEITEM
// for each row.
#define LVN_DELETEALLITEMS (LVN_FIRST - 4u)
#define LVN_COLUMNCLICK (LVN_FIRST - 8u)
#define LVN_ITEMACTIVATE (LVN_FIRST - 14u)
#define LVN_KEYDOWN (LVN_FIRST - 55u)
#define LVN_GETDISPINFOW (LVN_FIRST - 77u)
#define LVN_SETDISPINFOW (LVN_FIRST - 78u)

struct LVITEMW {
  UINT mask;          //  0 LVIF_*
  int iItem;          //  4
  // Zero for the item itself; 1 and up for the further columns of the report view.
  int iSubItem;       //  8
  UINT state;         // 12
  UINT stateMask;     // 16
  LPWSTR pszText;     // 24
  int cchTextMax;     // 32
  int iImage;         // 36
  LPARAM lParam;      // 40
  int iIndent;        // 48
  int iGroupId;       // 52
  UINT cColumns;      // 56
  UINT* puColumns;    // 64
  // Runs parallel to puColumns, with cColumns entries in each.
  int* piColFmt;      // 72
  // Ends at 84; the pointers in the record force a multiple of eight, hence the size of 88.
  int iGroup;         // 80
};
VXP_CHECK_SIZE(LVITEMW, 88);
VXP_CHECK_OFFSET(LVITEMW, pszText, 24);
VXP_CHECK_OFFSET(LVITEMW, lParam, 40);
VXP_CHECK_OFFSET(LVITEMW, iIndent, 48);
using LPLVITEMW = LVITEMW*;

// The mask takes LVCF_* bits. Padding follows cx (12 to 16) and cxIdeal (52 to 56).
struct LVCOLUMNW {
  UINT mask;          //  0 LVCF_*
  int fmt;            //  4
  int cx;             //  8
  LPWSTR pszText;     // 16
  int cchTextMax;     // 24
  int iSubItem;       // 28
  int iImage;         // 32
  int iOrder;         // 36
  int cxMin;          // 40
  int cxDefault;      // 44
  int cxIdeal;        // 48
};
VXP_CHECK_SIZE(LVCOLUMNW, 56);
VXP_CHECK_OFFSET(LVCOLUMNW, pszText, 16);
VXP_CHECK_OFFSET(LVCOLUMNW, iSubItem, 28);
using LPLVCOLUMNW = LVCOLUMNW*;

struct NMLISTVIEW {
  NMHDR hdr;          //  0
  int iItem;          // 24
  int iSubItem;       // 28
  // Compare it with uOldState to find what changed: a row was newly selected when LVIS_SELECTED is
  // set here and clear there. Moving the selection reports the row losing it separately from the
  // row gaining it.
  UINT uNewState;     // 32
  UINT uOldState;     // 36
  UINT uChanged;      // 40 LVIF_*
  POINT ptAction;     // 44
  LPARAM lParam;      // 56
};
VXP_CHECK_SIZE(NMLISTVIEW, 64);
VXP_CHECK_OFFSET(NMLISTVIEW, uChanged, 40);
VXP_CHECK_OFFSET(NMLISTVIEW, lParam, 56);
using LPNMLISTVIEW = NMLISTVIEW*;

struct NMLVDISPINFOW {
  NMHDR hdr;
  // Filled in by the parent for LVN_GETDISPINFOW, as far as its mask asks; iItem and iSubItem name
  // the cell. The size is 24 + 88 = 112.
  LVITEMW item;
};
VXP_CHECK_SIZE(NMLVDISPINFOW, 112);

struct LVHITTESTINFO {
  POINT pt;        //  0
  UINT flags;      //  8
  // -1 when the point is on no item, so check it before using it as an index.
  int iItem;       // 12
  int iSubItem;    // 16
  int iGroup;      // 20
};
VXP_CHECK_SIZE(LVHITTESTINFO, 24);

// The flags decide which fields are read: lParam for LVFI_PARAM, psz for the text searches. The
// last field ends at 36, and padding makes it 40.
struct LVFINDINFOW {
  UINT flags;        //  0 LVFI_*
  LPCWSTR psz;       //  8
  LPARAM lParam;     // 16
  POINT pt;          // 24
  UINT vkDirection;  // 32
};
VXP_CHECK_SIZE(LVFINDINFOW, 40);
