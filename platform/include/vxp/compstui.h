// The common property-sheet host: the system library "compstui.dll" in the system folder that
// printer user-interface libraries are called through. A caller loads it by its full path,
// gets "CommonPropertySheetUIW" and hands it a sheet callback (PFNPROPSHEETUI): the host calls
// it with PROPSHEETUI_REASON_INIT (the callback adds its pages through pfnComPropSheet), then
// PROPSHEETUI_REASON_GET_INFO_HEADER (caption, flags, icon), runs one property sheet of every
// page added, and ends with PROPSHEETUI_REASON_DESTROY (lParam TRUE when the sheet ended with
// OK). A callback may add a child callback (CPSFUNC_ADD_PFNPROPSHEETUIW), which gets the same
// reasons as a group of its own; CPSFUNC_SET_RESULT hands a result to the group's parents
// (PROPSHEETUI_REASON_SET_RESULT with a SETRESULT_INFO), and the top group's result is what the
// caller's result word receives. The host library links nothing of a driver.
#pragma once

#include "vxp/printui.h"
#include "vxp/prsht.h"

// The file in the system folder and its entry.
#define VXP_COMPSTUI_FILE u"compstui.dll"
#define VXP_COMPSTUI_ENTRY "CommonPropertySheetUIW"

// A sheet callback (the printer library's DrvDocumentPropertySheets is one).
using PFNPROPSHEETUI = LONG (*)(PROPSHEETUI_INFO* info, LPARAM lparam);
// The host's entry: CPSUI_OK or CPSUI_CANCEL (or a restart / reboot answer), or an ERR_CPSUI_*
// code; *result (may be null) receives the top group's result.
using PFN_CommonPropertySheetUIW = LONG (*)(HWND owner, PFNPROPSHEETUI callback, LPARAM lparam,
                                            DWORD* result);

// ---- pfnComPropSheet function codes ----
#define CPSFUNC_ADD_HPROPSHEETPAGE 0u     // lParam1 HPROPSHEETPAGE -> page handle or 0
#define CPSFUNC_ADD_PROPSHEETPAGEW 1u     // lParam1 PROPSHEETPAGEW* -> page handle or 0
#define CPSFUNC_ADD_PCOMPROPSHEETUIA 2u
#define CPSFUNC_ADD_PCOMPROPSHEETUIW 3u
#define CPSFUNC_ADD_PFNPROPSHEETUIA 4u
#define CPSFUNC_ADD_PFNPROPSHEETUIW 5u    // lParam1 PFNPROPSHEETUI, lParam2 its lParam -> group
#define CPSFUNC_DELETE_HCOMPROPSHEET 6u   // lParam1 a page or group handle
#define CPSFUNC_SET_HSTARTPAGE 7u         // lParam1 a page handle
#define CPSFUNC_GET_PAGECOUNT 8u          // -> pages of the group (and its children)
#define CPSFUNC_SET_RESULT 9u             // lParam1 page or group (0: this group), lParam2 result
#define CPSFUNC_GET_HPSUIPAGES 10u        // lParam1 HANDLE array, lParam2 its count -> filled
#define CPSFUNC_LOAD_CPSUI_STRINGA 11u
#define CPSFUNC_LOAD_CPSUI_STRINGW 12u
#define CPSFUNC_LOAD_CPSUI_ICON 13u
#define CPSFUNC_GET_PFNPROPSHEETUI_ICON 14u
#define CPSFUNC_ADD_PROPSHEETPAGEA 15u
#define CPSFUNC_INSERT_PSUIPAGEA 16u
#define CPSFUNC_INSERT_PSUIPAGEW 17u
#define CPSFUNC_SET_PSUIPAGE_TITLEA 18u
#define CPSFUNC_SET_PSUIPAGE_TITLEW 19u   // lParam1 page handle, lParam2 LPCWSTR
#define CPSFUNC_SET_PSUIPAGE_ICON 20u
#define CPSFUNC_SET_DATABLOCK 21u
#define CPSFUNC_QUERY_DATABLOCK 22u
#define CPSFUNC_SET_DMPUB_HIDEBITS 23u
#define CPSFUNC_IGNORE_CPSUI_PSN_APPLY 24u
#define CPSFUNC_DO_APPLY_CPSUI 25u
#define CPSFUNC_SET_FUSION_CONTEXT 26u
#define MAX_CPSFUNC_INDEX 26u

// ---- CommonPropertySheetUIW answers ----
#define CPSUI_CANCEL 0
#define CPSUI_OK 1
#define CPSUI_RESTARTWINDOWS 2
#define CPSUI_REBOOTSYSTEM 3
#define ERR_CPSUI_GETLASTERROR (-1)
#define ERR_CPSUI_ALLOCMEM_FAILED (-2)
#define ERR_CPSUI_INVALID_PDATA (-3)
#define ERR_CPSUI_INVALID_LPARAM (-4)
#define ERR_CPSUI_NULL_HINST (-5)
#define ERR_CPSUI_NULL_CALLERNAME (-6)
#define ERR_CPSUI_NULL_OPTITEMNAME (-7)
#define ERR_CPSUI_NO_PROPSHEETPAGE (-8)
#define ERR_CPSUI_TOO_MANY_PROPSHEETPAGES (-9)
#define ERR_CPSUI_CREATEPROPPAGE_FAILED (-10)
#define ERR_CPSUI_MORE_THAN_ONE_TVPAGE (-11)
#define ERR_CPSUI_MORE_THAN_ONE_STDPAGE (-12)
#define ERR_CPSUI_INVALID_PDLGPAGE (-13)
#define ERR_CPSUI_INVALID_DLGPAGE_CBSIZE (-14)
#define ERR_CPSUI_TOO_MANY_DLGPAGES (-15)
#define ERR_CPSUI_INVALID_DLGPAGEIDX (-16)
#define ERR_CPSUI_SUBITEM_DIFF_DLGPAGEIDX (-17)
#define ERR_CPSUI_NULL_POPTITEM (-18)
#define ERR_CPSUI_INVALID_OPTITEM_CBSIZE (-19)
#define ERR_CPSUI_INVALID_OPTTYPE_CBSIZE (-20)
#define ERR_CPSUI_INVALID_OPTTYPE_COUNT (-21)
#define ERR_CPSUI_NULL_POPTPARAM (-22)
#define ERR_CPSUI_INVALID_OPTPARAM_CBSIZE (-23)
#define ERR_CPSUI_INVALID_EDITBOX_PSEL (-24)
#define ERR_CPSUI_INVALID_EDITBOX_BUF_SIZE (-25)
#define ERR_CPSUI_INVALID_ECB_CBSIZE (-26)
#define ERR_CPSUI_NULL_ECB_PTITLE (-27)
#define ERR_CPSUI_NULL_ECB_PCHECKEDNAME (-28)
#define ERR_CPSUI_INVALID_DMPUBID (-29)
#define ERR_CPSUI_INVALID_DMPUB_TVOT (-30)
#define ERR_CPSUI_CREATE_TRACKBAR_FAILED (-31)
#define ERR_CPSUI_CREATE_UDARROW_FAILED (-32)
#define ERR_CPSUI_CREATE_IMAGELIST_FAILED (-33)
#define ERR_CPSUI_INVALID_TVOT_TYPE (-34)
#define ERR_CPSUI_INVALID_LBCB_TYPE (-35)
#define ERR_CPSUI_SUBITEM_DIFF_OPTIF_HIDE (-36)
#define ERR_CPSUI_INVALID_PUSHBUTTON_TYPE (-38)
#define ERR_CPSUI_INVALID_EXTPUSH_CBSIZE (-39)
#define ERR_CPSUI_NULL_EXTPUSH_DLGPROC (-40)
#define ERR_CPSUI_NO_EXTPUSH_DLGTEMPLATEID (-41)
#define ERR_CPSUI_NULL_EXTPUSH_CALLBACK (-42)
#define ERR_CPSUI_DMCOPIES_USE_EXTPUSH (-43)
#define ERR_CPSUI_ZERO_OPTITEM (-44)
#define ERR_CPSUI_FUNCTION_NOT_IMPLEMENTED (-9999)
#define ERR_CPSUI_INTERNAL_ERROR (-10000)

// ---- PROPSHEETUI_INFO_HEADER::Flags ----
#define PSUIHDRF_OBSOLETE 0x0001u
#define PSUIHDRF_NOAPPLYNOW 0x0002u
#define PSUIHDRF_PROPTITLE 0x0004u
#define PSUIHDRF_USEHICON 0x0008u
#define PSUIHDRF_DEFTITLE 0x0010u
#define PSUIHDRF_EXACT_PTITLE 0x0020u

// lParam of PROPSHEETUI_REASON_GET_INFO_HEADER: the callback fills in the sheet's caption and
// icon; hWndParent is the owner the caller gave.
struct PROPSHEETUI_INFO_HEADER {
  WORD cbSize;          //  0
  WORD Flags;           //  2: PSUIHDRF_*
  LPWSTR pTitle;        //  8
  HWND hWndParent;      // 16
  HINSTANCE hInst;      // 24
  union {
    HICON hIcon;        // 32: with PSUIHDRF_USEHICON
    ULONG_PTR IconID;   //     otherwise a resource id in hInst
  };
};
using PPROPSHEETUI_INFO_HEADER = PROPSHEETUI_INFO_HEADER*;
VXP_CHECK_SIZE(PROPSHEETUI_INFO_HEADER, 40);
VXP_CHECK_OFFSET(PROPSHEETUI_INFO_HEADER, pTitle, 8);
VXP_CHECK_OFFSET(PROPSHEETUI_INFO_HEADER, hWndParent, 16);
VXP_CHECK_OFFSET(PROPSHEETUI_INFO_HEADER, hInst, 24);
VXP_CHECK_OFFSET(PROPSHEETUI_INFO_HEADER, hIcon, 32);

// lParam of PROPSHEETUI_REASON_SET_RESULT: the child group or page whose result was set.
struct SETRESULT_INFO {
  WORD cbSize;          //  0
  WORD wReserved;       //  2
  HANDLE hSetResult;    //  8
  LRESULT Result;       // 16
};
using PSETRESULT_INFO = SETRESULT_INFO*;
VXP_CHECK_SIZE(SETRESULT_INFO, 24);
VXP_CHECK_OFFSET(SETRESULT_INFO, hSetResult, 8);
VXP_CHECK_OFFSET(SETRESULT_INFO, Result, 16);

// PROPSHEETUI_INFO::Version the host fills in.
#define PROPSHEETUI_INFO_VERSION 0x0100
// PROPSHEETUI_INFO::Flags: the caller is an ANSI one.
#define PSUIINFO_UNICODE 1
