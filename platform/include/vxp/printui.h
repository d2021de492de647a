// Records, constants and export types of a printer driver's user-interface library as the
// spooler and applications call it: document and printer events, device-mode conversion,
// the print-time check, device capabilities and the property-sheet entry points. Records carry
// their Win64 layouts and are checked here; never reorder a member.
#pragma once

#include "vxp/types.h"

// ---- DrvDocumentEvent codes (only the low 16 bits count) ----
#define DOCUMENTEVENT_CREATEDCPRE 1
#define DOCUMENTEVENT_CREATEDCPOST 2
#define DOCUMENTEVENT_RESETDCPRE 3
#define DOCUMENTEVENT_RESETDCPOST 4
#define DOCUMENTEVENT_STARTDOC 5
#define DOCUMENTEVENT_STARTPAGE 6
#define DOCUMENTEVENT_ENDPAGE 7
#define DOCUMENTEVENT_ENDDOC 8
#define DOCUMENTEVENT_ABORTDOC 9
#define DOCUMENTEVENT_DELETEDC 10
#define DOCUMENTEVENT_ESCAPE 11
#define DOCUMENTEVENT_ENDDOCPOST 12
#define DOCUMENTEVENT_STARTDOCPOST 13
#define DOCUMENTEVENT_QUERYFILTER 14
// DrvDocumentEvent answers: 0 tells the spooler the event was not handled.
#define DOCUMENTEVENT_SUCCESS 1
#define DOCUMENTEVENT_UNSUPPORTED 0
#define DOCUMENTEVENT_FAILURE (-1)

// ---- DrvPrinterEvent events ----
#define PRINTER_EVENT_ADD_CONNECTION 1
#define PRINTER_EVENT_DELETE_CONNECTION 2
#define PRINTER_EVENT_INITIALIZE 3
#define PRINTER_EVENT_DELETE 4
#define PRINTER_EVENT_ATTRIBUTES_CHANGED 7  // lParam: PRINTER_EVENT_ATTRIBUTES_INFO

// ---- DrvDriverEvent events ----
#define DRIVER_EVENT_INITIALIZE 1
#define DRIVER_EVENT_DELETE 2

// ---- DrvConvertDevMode modes ----
#define CDM_CONVERT 1
#define CDM_CONVERT351 2
#define CDM_DRIVER_DEFAULT 4

// ---- Document-properties modes (fMode) ----
#define DM_UPDATE 1u
#define DM_COPY 2u
#define DM_PROMPT 4u
#define DM_MODIFY 8u
#define DM_OUT_DEFAULT DM_UPDATE
#define DM_OUT_BUFFER DM_COPY
#define DM_IN_PROMPT DM_PROMPT
#define DM_IN_BUFFER DM_MODIFY
#define DM_ADVANCED 0x10u
#define DM_NOPERMISSION 0x20u
#define DM_USER_DEFAULT 0x40u

// ---- Device-mode values ----
#define DMBIN_MANUAL 4
#define DMBIN_ENVMANUAL 6
#define DMCOLOR_MONOCHROME 1
#define DMPAPER_USER 256

// ---- DrvDeviceCapabilities indexes ----
#define DC_FIELDS 1
#define DC_PAPERS 2
#define DC_PAPERSIZE 3
#define DC_MINEXTENT 4
#define DC_MAXEXTENT 5
#define DC_BINS 6
#define DC_DUPLEX 7
#define DC_SIZE 8
#define DC_EXTRA 9
#define DC_VERSION 10
#define DC_DRIVER 11
#define DC_BINNAMES 12
#define DC_ENUMRESOLUTIONS 13
#define DC_FILEDEPENDENCIES 14
#define DC_TRUETYPE 15
#define DC_PAPERNAMES 16
#define DC_ORIENTATION 17
#define DC_COPIES 18
#define DC_BINADJUST 19
#define DC_EMF_COMPLIANT 20
#define DC_DATATYPE_PRODUCED 21
#define DC_COLLATE 22
#define DC_MANUFACTURER 23
#define DC_MODEL 24
#define DC_PERSONALITY 25
#define DC_PRINTRATE 26
#define DC_PRINTRATEUNIT 27
#define DC_PRINTERMEM 28
#define DC_MEDIAREADY 29
#define DC_STAPLE 30
#define DC_PRINTRATEPPM 31
#define DC_COLORDEVICE 32
#define DC_NUP 33

// DC_TRUETYPE answer bits.
#define DCTT_BITMAP 1
#define DCTT_DOWNLOAD 2
#define DCTT_SUBDEV 4

// DC_PRINTRATEUNIT answers.
#define PRINTRATEUNIT_PPM 1

// DEVICEPROPERTYHEADER::Flags: the caller may not change the printer.
#define DPS_NOPERMISSION 1

// PROPSHEETUI_INFO::Reason.
#define PROPSHEETUI_REASON_INIT 0
#define PROPSHEETUI_REASON_GET_INFO_HEADER 1
#define PROPSHEETUI_REASON_DESTROY 2
#define PROPSHEETUI_REASON_SET_RESULT 3
#define PROPSHEETUI_REASON_GET_ICON 4

// ---- Records ----
// The document-properties call without a dialog, and DrvDocumentPropertySheets's parameter
// when it is called without a property-sheet record.
struct DOCUMENTPROPERTYHEADER {
  WORD cbSize;            //  0
  WORD Reserved;          //  2
  HANDLE hPrinter;        //  8
  LPWSTR pszPrinterName;  // 16
  DEVMODEW* pdmIn;        // 24
  DEVMODEW* pdmOut;       // 32
  DWORD cbOut;            // 40
  DWORD fMode;            // 44
};
using PDOCUMENTPROPERTYHEADER = DOCUMENTPROPERTYHEADER*;
VXP_CHECK_SIZE(DOCUMENTPROPERTYHEADER, 48);
VXP_CHECK_OFFSET(DOCUMENTPROPERTYHEADER, Reserved, 2);
VXP_CHECK_OFFSET(DOCUMENTPROPERTYHEADER, hPrinter, 8);
VXP_CHECK_OFFSET(DOCUMENTPROPERTYHEADER, pszPrinterName, 16);
VXP_CHECK_OFFSET(DOCUMENTPROPERTYHEADER, pdmIn, 24);
VXP_CHECK_OFFSET(DOCUMENTPROPERTYHEADER, pdmOut, 32);
VXP_CHECK_OFFSET(DOCUMENTPROPERTYHEADER, cbOut, 40);
VXP_CHECK_OFFSET(DOCUMENTPROPERTYHEADER, fMode, 44);

struct DEVICEPROPERTYHEADER {
  WORD cbSize;            //  0
  WORD Flags;             //  2: DPS_NOPERMISSION
  HANDLE hPrinter;        //  8
  LPWSTR pszPrinterName;  // 16
};
using PDEVICEPROPERTYHEADER = DEVICEPROPERTYHEADER*;
VXP_CHECK_SIZE(DEVICEPROPERTYHEADER, 24);
VXP_CHECK_OFFSET(DEVICEPROPERTYHEADER, Flags, 2);
VXP_CHECK_OFFSET(DEVICEPROPERTYHEADER, hPrinter, 8);
VXP_CHECK_OFFSET(DEVICEPROPERTYHEADER, pszPrinterName, 16);

// The print-time check's record. The error text buffer holds cchErrorStr characters.
struct DEVQUERYPRINT_INFO {
  WORD cbSize;         //  0
  WORD Level;          //  2
  HANDLE hPrinter;     //  8
  DEVMODEW* pDevMode;  // 16
  LPWSTR pszErrorStr;  // 24
  DWORD cchErrorStr;   // 32
  DWORD cchNeeded;     // 36
};
using PDEVQUERYPRINT_INFO = DEVQUERYPRINT_INFO*;
VXP_CHECK_SIZE(DEVQUERYPRINT_INFO, 40);

// PRINTER_EVENT_ATTRIBUTES_CHANGED's parameter: the printer's attributes before and after.
struct PRINTER_EVENT_ATTRIBUTES_INFO {
  DWORD cbSize;           // 0
  DWORD dwOldAttributes;  // 4
  DWORD dwNewAttributes;  // 8
};
VXP_CHECK_SIZE(PRINTER_EVENT_ATTRIBUTES_INFO, 12);
VXP_CHECK_OFFSET(PRINTER_EVENT_ATTRIBUTES_INFO, dwNewAttributes, 8);
VXP_CHECK_OFFSET(DEVQUERYPRINT_INFO, Level, 2);
VXP_CHECK_OFFSET(DEVQUERYPRINT_INFO, hPrinter, 8);
VXP_CHECK_OFFSET(DEVQUERYPRINT_INFO, pDevMode, 16);
VXP_CHECK_OFFSET(DEVQUERYPRINT_INFO, pszErrorStr, 24);
VXP_CHECK_OFFSET(DEVQUERYPRINT_INFO, cchErrorStr, 32);
VXP_CHECK_OFFSET(DEVQUERYPRINT_INFO, cchNeeded, 36);

struct DRIVER_UPGRADE_INFO_1W {
  LPWSTR pPrinterName;          // 0
  LPWSTR pOldDriverDirectory;   // 8
};
using PDRIVER_UPGRADE_INFO_1W = DRIVER_UPGRADE_INFO_1W*;
VXP_CHECK_SIZE(DRIVER_UPGRADE_INFO_1W, 16);
VXP_CHECK_OFFSET(DRIVER_UPGRADE_INFO_1W, pOldDriverDirectory, 8);

// The property-sheet host's callback (vxp/compstui.h).
using PFNCOMPROPSHEET = LONG_PTR (*)(HANDLE hComPropSheet, UINT function, LPARAM param1,
                                     LPARAM param2);

struct PROPSHEETUI_INFO {
  WORD cbSize;                      //  0
  WORD Version;                     //  2
  WORD Flags;                       //  4
  WORD Reason;                      //  6: PROPSHEETUI_REASON_*
  HANDLE hComPropSheet;             //  8
  PFNCOMPROPSHEET pfnComPropSheet;  // 16
  LPARAM lParamInit;                // 24
  ULONG_PTR UserData;               // 32
  ULONG_PTR Result;                 // 40
};
using PPROPSHEETUI_INFO = PROPSHEETUI_INFO*;
VXP_CHECK_SIZE(PROPSHEETUI_INFO, 48);
VXP_CHECK_OFFSET(PROPSHEETUI_INFO, Flags, 4);
VXP_CHECK_OFFSET(PROPSHEETUI_INFO, Reason, 6);
VXP_CHECK_OFFSET(PROPSHEETUI_INFO, hComPropSheet, 8);
VXP_CHECK_OFFSET(PROPSHEETUI_INFO, pfnComPropSheet, 16);
VXP_CHECK_OFFSET(PROPSHEETUI_INFO, lParamInit, 24);
VXP_CHECK_OFFSET(PROPSHEETUI_INFO, UserData, 32);
VXP_CHECK_OFFSET(PROPSHEETUI_INFO, Result, 40);

// ---- The library's exports, for GetProcAddress callers ----
using PFN_DrvDocumentEvent = INT (*)(HANDLE printer, HDC dc, INT code, ULONG in_size, PVOID in,
                                     ULONG out_size, PVOID out);
using PFN_DrvPrinterEvent = BOOL (*)(LPWSTR printer_name, INT event, DWORD flags, LPARAM param);
using PFN_DrvUpgradePrinter = BOOL (*)(DWORD level, LPBYTE info);
using PFN_DrvDriverEvent = BOOL (*)(DWORD event, DWORD level, LPBYTE info, LPARAM param);
using PFN_DrvConvertDevMode = BOOL (*)(LPWSTR printer_name, DEVMODEW* in, DEVMODEW* out,
                                       LONG* size, DWORD mode);
using PFN_DevQueryPrintEx = BOOL (*)(DEVQUERYPRINT_INFO* info);
using PFN_DrvDeviceCapabilities = DWORD (*)(HANDLE printer, LPWSTR device, WORD index, void* out,
                                            DEVMODEW* devmode);
using PFN_DrvDocumentPropertySheets = LONG (*)(PROPSHEETUI_INFO* info, LPARAM param);
using PFN_DrvDevicePropertySheets = LONG (*)(PROPSHEETUI_INFO* info, LPARAM param);
using PFN_DrvDocumentProperties = LONG (*)(HWND window, HANDLE printer, LPWSTR device,
                                           DEVMODEW* out, DEVMODEW* in, DWORD mode);
using PFN_DrvAdvancedDocumentProperties = LONG (*)(HWND window, HANDLE printer, LPWSTR device,
                                                   DEVMODEW* out, DEVMODEW* in);
using PFN_PrinterProperties = BOOL (*)(HWND window, HANDLE printer);
