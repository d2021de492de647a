// Property sheets: a tabbed dialog of pages, each page a dialog of its own created when it is
// first shown. The sheet tells its pages what happens through WM_NOTIFY (PSN_*, a PSHNOTIFY
// record); a page answers through DWLP_MSGRESULT (PSNRET_*). Records carry their Win64 layouts.
//
// Order of a sheet's life (what the tests script):
// - PropertySheetW creates the sheet, then the start page (PSPCB_CREATE when the page asks for
//   its callback, WM_INITDIALOG with the PROPSHEETPAGEW copy as lParam), PSN_SETACTIVE to it.
// - Changing the tab: PSN_KILLACTIVE to the current page (a TRUE answer keeps it), then the
//   new page is created when needed and gets PSN_SETACTIVE.
// - OK: PSN_KILLACTIVE to the current page, then PSN_APPLY (lParam TRUE) to every created page
//   in page order; PSNRET_INVALID makes that page current and keeps the sheet open,
//   PSNRET_INVALID_NOCHANGEPAGE keeps the sheet open on the current page. Then the sheet ends.
// - Apply: the same with lParam FALSE, and the sheet stays; the Apply button is disabled
//   again until the next PSM_CHANGED.
// - Cancel (or Escape, or the close box): PSN_QUERYCANCEL to the current page (TRUE keeps the
//   sheet), then PSN_RESET to every created page in page order, then the sheet ends.
// - Every page window is destroyed when the sheet ends; PSPCB_RELEASE is called for every page
//   with a callback, created or not, when its HPROPSHEETPAGE goes.
// - A page's answer is what its dialog procedure leaves in DWLP_MSGRESULT (returning TRUE).
#pragma once

#include "vxp/commctrl.h"
#include "vxp/user.h"

struct VxpPropSheetPageTag;
using HPROPSHEETPAGE = VxpPropSheetPageTag*;

// ---- PROPSHEETPAGEW::dwFlags ----
#define PSP_DEFAULT 0x00000000u
#define PSP_DLGINDIRECT 0x00000001u
#define PSP_USEHICON 0x00000002u
#define PSP_USEICONID 0x00000004u
#define PSP_USETITLE 0x00000008u
#define PSP_RTLREADING 0x00000010u
#define PSP_HASHELP 0x00000020u
#define PSP_USEREFPARENT 0x00000040u
#define PSP_USECALLBACK 0x00000080u
#define PSP_PREMATURE 0x00000400u
#define PSP_HIDEHEADER 0x00000800u
#define PSP_USEHEADERTITLE 0x00001000u
#define PSP_USEHEADERSUBTITLE 0x00002000u
#define PSP_USEFUSIONCONTEXT 0x00004000u

// Page callback messages.
#define PSPCB_ADDREF 0u
#define PSPCB_RELEASE 1u
#define PSPCB_CREATE 2u

struct PROPSHEETPAGEW;
using LPFNPSPCALLBACKW = UINT (*)(HWND window, UINT message, PROPSHEETPAGEW* page);

// The full record (the third version, 96 bytes). Smaller dwSize values of the older versions
// (72 and 88 bytes) are accepted and read only as far as they go.
struct PROPSHEETPAGEW {
  DWORD dwSize;                    //  0
  DWORD dwFlags;                   //  4
  HINSTANCE hInstance;             //  8
  union {
    LPCWSTR pszTemplate;           // 16: a name or MAKEINTRESOURCEW id in hInstance
    LPCDLGTEMPLATEW pResource;     //     with PSP_DLGINDIRECT
  };
  union {
    HICON hIcon;                   // 24
    LPCWSTR pszIcon;
  };
  LPCWSTR pszTitle;                // 32: with PSP_USETITLE; a MAKEINTRESOURCEW string id too
  DLGPROC pfnDlgProc;              // 40
  LPARAM lParam;                   // 48
  LPFNPSPCALLBACKW pfnCallback;    // 56
  UINT* pcRefParent;               // 64: with PSP_USEREFPARENT
  LPCWSTR pszHeaderTitle;          // 72
  LPCWSTR pszHeaderSubTitle;       // 80
  HANDLE hActCtx;                  // 88
};
using LPPROPSHEETPAGEW = PROPSHEETPAGEW*;
using LPCPROPSHEETPAGEW = const PROPSHEETPAGEW*;
VXP_CHECK_SIZE(PROPSHEETPAGEW, 96);
VXP_CHECK_OFFSET(PROPSHEETPAGEW, hInstance, 8);
VXP_CHECK_OFFSET(PROPSHEETPAGEW, pszTemplate, 16);
VXP_CHECK_OFFSET(PROPSHEETPAGEW, hIcon, 24);
VXP_CHECK_OFFSET(PROPSHEETPAGEW, pszTitle, 32);
VXP_CHECK_OFFSET(PROPSHEETPAGEW, pfnDlgProc, 40);
VXP_CHECK_OFFSET(PROPSHEETPAGEW, lParam, 48);
VXP_CHECK_OFFSET(PROPSHEETPAGEW, pfnCallback, 56);
VXP_CHECK_OFFSET(PROPSHEETPAGEW, pcRefParent, 64);
VXP_CHECK_OFFSET(PROPSHEETPAGEW, pszHeaderTitle, 72);
VXP_CHECK_OFFSET(PROPSHEETPAGEW, hActCtx, 88);
#define PROPSHEETPAGEW_V1_SIZE 72u
#define PROPSHEETPAGEW_V2_SIZE 88u
#define PROPSHEETPAGEW_V3_SIZE 96u

// ---- PROPSHEETHEADERW::dwFlags ----
#define PSH_DEFAULT 0x00000000u
#define PSH_PROPTITLE 0x00000001u
#define PSH_USEHICON 0x00000002u
#define PSH_USEICONID 0x00000004u
#define PSH_PROPSHEETPAGE 0x00000008u
#define PSH_WIZARDHASFINISH 0x00000010u
#define PSH_WIZARD 0x00000020u
#define PSH_USEPSTARTPAGE 0x00000040u
#define PSH_NOAPPLYNOW 0x00000080u
#define PSH_USECALLBACK 0x00000100u
#define PSH_HASHELP 0x00000200u
#define PSH_MODELESS 0x00000400u
#define PSH_RTLREADING 0x00000800u
#define PSH_WIZARDCONTEXTHELP 0x00001000u
#define PSH_NOCONTEXTHELP 0x02000000u

// Sheet callback messages (PSH_USECALLBACK).
#define PSCB_INITIALIZED 1u
#define PSCB_PRECREATE 2u
#define PSCB_BUTTONPRESSED 3u
using PFNPROPSHEETCALLBACK = int (*)(HWND window, UINT message, LPARAM lparam);

// The second version, 96 bytes; the first (72 bytes) is accepted as well.
struct PROPSHEETHEADERW {
  DWORD dwSize;                          //  0
  DWORD dwFlags;                         //  4
  HWND hwndParent;                       //  8
  HINSTANCE hInstance;                   // 16
  union {
    HICON hIcon;                         // 24
    LPCWSTR pszIcon;
  };
  LPCWSTR pszCaption;                    // 32: a MAKEINTRESOURCEW string id too
  UINT nPages;                           // 40
  union {
    UINT nStartPage;                     // 48
    LPCWSTR pStartPage;                  //     with PSH_USEPSTARTPAGE: the page's title
  };
  union {
    LPCPROPSHEETPAGEW ppsp;              // 56: with PSH_PROPSHEETPAGE
    HPROPSHEETPAGE* phpage;              //     otherwise
  };
  PFNPROPSHEETCALLBACK pfnCallback;      // 64
  union {
    HGDIOBJ hbmWatermark;                // 72
    LPCWSTR pszbmWatermark;
  };
  HGDIOBJ hplWatermark;                  // 80
  union {
    HGDIOBJ hbmHeader;                   // 88
    LPCWSTR pszbmHeader;
  };
};
using LPPROPSHEETHEADERW = PROPSHEETHEADERW*;
using LPCPROPSHEETHEADERW = const PROPSHEETHEADERW*;
VXP_CHECK_SIZE(PROPSHEETHEADERW, 96);
VXP_CHECK_OFFSET(PROPSHEETHEADERW, hwndParent, 8);
VXP_CHECK_OFFSET(PROPSHEETHEADERW, hInstance, 16);
VXP_CHECK_OFFSET(PROPSHEETHEADERW, hIcon, 24);
VXP_CHECK_OFFSET(PROPSHEETHEADERW, pszCaption, 32);
VXP_CHECK_OFFSET(PROPSHEETHEADERW, nPages, 40);
VXP_CHECK_OFFSET(PROPSHEETHEADERW, nStartPage, 48);
VXP_CHECK_OFFSET(PROPSHEETHEADERW, ppsp, 56);
VXP_CHECK_OFFSET(PROPSHEETHEADERW, pfnCallback, 64);
VXP_CHECK_OFFSET(PROPSHEETHEADERW, hbmWatermark, 72);
VXP_CHECK_OFFSET(PROPSHEETHEADERW, hbmHeader, 88);
#define PROPSHEETHEADERW_V1_SIZE 72u
#define PROPSHEETHEADERW_V2_SIZE 96u

// ---- Notifications to a page (WM_NOTIFY, a PSHNOTIFY) ----
#define PSN_FIRST (0u - 200u)
#define PSN_SETACTIVE (PSN_FIRST - 0u)
#define PSN_KILLACTIVE (PSN_FIRST - 1u)
#define PSN_APPLY (PSN_FIRST - 2u)
#define PSN_RESET (PSN_FIRST - 3u)
#define PSN_HELP (PSN_FIRST - 5u)
#define PSN_WIZBACK (PSN_FIRST - 6u)
#define PSN_WIZNEXT (PSN_FIRST - 7u)
#define PSN_WIZFINISH (PSN_FIRST - 8u)
#define PSN_QUERYCANCEL (PSN_FIRST - 9u)
#define PSN_GETOBJECT (PSN_FIRST - 10u)
#define PSN_TRANSLATEACCELERATOR (PSN_FIRST - 12u)
#define PSN_QUERYINITIALFOCUS (PSN_FIRST - 13u)
#define PSN_LAST (0u - 299u)

// hdr.hwndFrom is the sheet; lParam: PSN_APPLY TRUE for OK (FALSE for Apply), PSN_RESET TRUE
// when the sheet was closed by its close box.
struct PSHNOTIFY {
  NMHDR hdr;      //  0
  LPARAM lParam;  // 24
};
using LPPSHNOTIFY = PSHNOTIFY*;
VXP_CHECK_SIZE(PSHNOTIFY, 32);

// A page's answer to PSN_APPLY (and PSN_KILLACTIVE's TRUE/FALSE) through DWLP_MSGRESULT.
#define PSNRET_NOERROR 0
#define PSNRET_INVALID 1
#define PSNRET_INVALID_NOCHANGEPAGE 2
#define PSNRET_MESSAGEHANDLED 3

// ---- Messages to the sheet (sent to GetParent(page)) ----
#define PSM_SETCURSEL (WM_USER + 101)       // wParam index, lParam HPROPSHEETPAGE (wins when given)
#define PSM_REMOVEPAGE (WM_USER + 102)      // wParam index, lParam HPROPSHEETPAGE
#define PSM_ADDPAGE (WM_USER + 103)         // lParam HPROPSHEETPAGE
#define PSM_CHANGED (WM_USER + 104)         // wParam the page window: enables Apply
#define PSM_RESTARTWINDOWS (WM_USER + 105)
#define PSM_REBOOTSYSTEM (WM_USER + 106)
#define PSM_CANCELTOCLOSE (WM_USER + 107)
#define PSM_QUERYSIBLINGS (WM_USER + 108)   // PSM_QUERYSIBLINGS to each created page; first non-zero
#define PSM_UNCHANGED (WM_USER + 109)
#define PSM_APPLY (WM_USER + 110)           // as the Apply button; TRUE when every page accepted
#define PSM_SETTITLEW (WM_USER + 120)       // wParam PSH_PROPTITLE, lParam text
#define PSM_SETWIZBUTTONS (WM_USER + 112)
#define PSM_PRESSBUTTON (WM_USER + 113)     // wParam PSBTN_*
#define PSM_SETCURSELID (WM_USER + 114)
#define PSM_SETFINISHTEXTW (WM_USER + 121)
#define PSM_GETTABCONTROL (WM_USER + 116)
#define PSM_ISDIALOGMESSAGE (WM_USER + 117)
#define PSM_GETCURRENTPAGEHWND (WM_USER + 118)
#define PSM_INSERTPAGE (WM_USER + 119)      // wParam index before, or HPROPSHEETPAGE after
#define PSM_HWNDTOINDEX (WM_USER + 129)
#define PSM_INDEXTOHWND (WM_USER + 130)
#define PSM_PAGETOINDEX (WM_USER + 131)
#define PSM_INDEXTOPAGE (WM_USER + 132)
#define PSM_IDTOINDEX (WM_USER + 133)
#define PSM_INDEXTOID (WM_USER + 134)
#define PSM_GETRESULT (WM_USER + 135)
#define PSM_RECALCPAGESIZES (WM_USER + 136)

// PSM_PRESSBUTTON.
#define PSBTN_BACK 0
#define PSBTN_NEXT 1
#define PSBTN_FINISH 2
#define PSBTN_OK 3
#define PSBTN_APPLYNOW 4
#define PSBTN_CANCEL 5
#define PSBTN_HELP 6

// PropertySheetW's answer bits after PSM_RESTARTWINDOWS / PSM_REBOOTSYSTEM.
#define ID_PSRESTARTWINDOWS 0x2
#define ID_PSREBOOTSYSTEM (ID_PSRESTARTWINDOWS | 0x1)

// Control ids of the sheet's own children.
#define IDC_PSHEET_TAB 0x3020
#define IDC_PSHEET_APPLY 0x3021
#define IDC_PSHEET_HELP IDHELP

// A page from its record: the dwSize bytes the caller gave are copied (a caller's own data may
// follow the fields; the copy is what WM_INITDIALOG and the callback get), the title (a text
// or a string id of hInstance) and the dialog template (PSP_DLGINDIRECT, else hInstance's
// RT_DIALOG resource) too; PSPCB_ADDREF is called on the copy, *pcRefParent counted up. Null
// with ERROR_INVALID_PARAMETER for a null record or a dwSize below the first version's or
// above 64 KiB, the resource errors for a missing template, ERROR_INVALID_DATA for a
// malformed one.
VXP_API HPROPSHEETPAGE CreatePropertySheetPageW(LPCPROPSHEETPAGEW page);
// A page that no sheet took (PSPCB_RELEASE when it has a callback, *pcRefParent down); FALSE
// with ERROR_INVALID_PARAMETER for a handle that is no live page.
VXP_API BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page);
// Modal: runs the sheet on the calling thread (its owner disabled meanwhile) until it ends;
// 1 when an apply completed (OK, or Apply before the sheet ended), ID_PSRESTARTWINDOWS /
// ID_PSREBOOTSYSTEM in its place when a page asked for them, 0 when nothing was applied, -1
// on failure: a header dwSize below the first version's, no pages or more than 100, a record
// of the array with a bad dwSize, no page that lets itself be created. With PSH_MODELESS:
// the sheet's window (as INT_PTR); the caller's loop sends PSM_ISDIALOGMESSAGE, and destroys
// the sheet when PSM_GETCURRENTPAGEHWND answers null (PSM_GETRESULT then answers what a modal
// sheet would have returned; -1 before). The sheet takes the HPROPSHEETPAGEs it is given and
// releases them with its window (handles that are no live page are passed over).
VXP_API INT_PTR PropertySheetW(LPCPROPSHEETHEADERW header);
