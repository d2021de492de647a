// Common file dialogs: GetOpenFileNameW and GetSaveFileNameW in their old style (no
// OFN_EXPLORER): a modal dialog with the file name edit (1152), the file list (1120), the
// folder list (1121, the current folder's path from its drive root, one item per level, the
// selection on the current folder), the file type combo (1136) and the drive combo (1137).
//
// - OFN_ENABLETEMPLATE: the dialog is hInstance's template lpTemplateName, which must hold the
//   standard controls it wants to use; OFN_ENABLETEMPLATEHANDLE: hInstance is the template.
// - OFN_ENABLEHOOK: lpfnHook sees every message of the dialog first (WM_INITDIALOG with the
//   OPENFILENAMEW as lParam); a non-zero answer means handled, the dialog does nothing more.
//   Before the dialog accepts a name it sends the hook the registered message FILEOKSTRINGW
//   (lParam the OPENFILENAMEW, lpstrFile already filled): a non-zero answer keeps the dialog open.
// - OK with a pattern ("*.vst") in the name edit lists the folder with it; with a folder name
//   it changes into it; otherwise the name is checked (OFN_FILEMUSTEXIST, OFN_PATHMUSTEXIST,
//   OFN_OVERWRITEPROMPT, OFN_CREATEPROMPT) and the dialog ends with the full path in lpstrFile,
//   nFileOffset at the name and nFileExtension after its last '.' (at the terminator without
//   one, 0 for a name ending in '.'). lpstrDefExt (its first three characters) is appended
//   to a name typed without an extension; OFN_EXTENSIONDIFFERENT tells a different one.
// - OFN_ALLOWMULTISELECT: several names chosen give "folder name1 name2" (one space each),
//   nFileOffset at the first name; a single name gives the full path as usual.
// - A buffer too small for the answer: FALSE, CommDlgExtendedError FNERR_BUFFERTOOSMALL and the
//   size needed (in characters, with the terminator) in the first two WCHARs of lpstrFile as a
//   DWORD (low half first, so the first WCHAR alone reads right up to 65535). Nothing is ever
//   written past nMaxFile, nMaxFileTitle or nMaxCustFilter characters.
// - OFN_NOCHANGEDIR keeps the process's current directory; otherwise the dialog leaves it in
//   the folder the user went to.
// - OFN_EXPLORER shows the same old-style dialog.
// The machine's file system has no short (8.3) aliases: names are returned as they are, and a
// name with a space cannot be part of a multiple answer (the dialog refuses it with a message
// box and stays open).
#pragma once

#include "vxp/user.h"

using LPOFNHOOKPROC = UINT_PTR (*)(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

struct OPENFILENAMEW {
  DWORD lStructSize;            //   0
  HWND hwndOwner;               //   8
  HINSTANCE hInstance;          //  16
  LPCWSTR lpstrFilter;          //  24: pairs of description and pattern, then an empty string
  LPWSTR lpstrCustomFilter;     //  32
  DWORD nMaxCustFilter;         //  40
  DWORD nFilterIndex;           //  44: 1-based; 0 takes the custom filter
  LPWSTR lpstrFile;             //  48: in: the initial name; out: the chosen path(s)
  DWORD nMaxFile;               //  56: characters
  LPWSTR lpstrFileTitle;        //  64: out: the name without its folder
  DWORD nMaxFileTitle;          //  72
  LPCWSTR lpstrInitialDir;      //  80
  LPCWSTR lpstrTitle;           //  88
  DWORD Flags;                  //  96: OFN_*
  WORD nFileOffset;             // 100
  WORD nFileExtension;          // 102
  LPCWSTR lpstrDefExt;          // 104: appended (with a '.') to a name without an extension
  LPARAM lCustData;             // 112
  LPOFNHOOKPROC lpfnHook;       // 120
  LPCWSTR lpTemplateName;       // 128
  void* pvReserved;             // 136
  DWORD dwReserved;             // 144
  DWORD FlagsEx;                // 148
};
using LPOPENFILENAMEW = OPENFILENAMEW*;
VXP_CHECK_SIZE(OPENFILENAMEW, 152);
VXP_CHECK_OFFSET(OPENFILENAMEW, hwndOwner, 8);
VXP_CHECK_OFFSET(OPENFILENAMEW, hInstance, 16);
VXP_CHECK_OFFSET(OPENFILENAMEW, lpstrFilter, 24);
VXP_CHECK_OFFSET(OPENFILENAMEW, nMaxCustFilter, 40);
VXP_CHECK_OFFSET(OPENFILENAMEW, nFilterIndex, 44);
VXP_CHECK_OFFSET(OPENFILENAMEW, lpstrFile, 48);
VXP_CHECK_OFFSET(OPENFILENAMEW, nMaxFile, 56);
VXP_CHECK_OFFSET(OPENFILENAMEW, lpstrFileTitle, 64);
VXP_CHECK_OFFSET(OPENFILENAMEW, nMaxFileTitle, 72);
VXP_CHECK_OFFSET(OPENFILENAMEW, lpstrInitialDir, 80);
VXP_CHECK_OFFSET(OPENFILENAMEW, lpstrTitle, 88);
VXP_CHECK_OFFSET(OPENFILENAMEW, Flags, 96);
VXP_CHECK_OFFSET(OPENFILENAMEW, nFileOffset, 100);
VXP_CHECK_OFFSET(OPENFILENAMEW, nFileExtension, 102);
VXP_CHECK_OFFSET(OPENFILENAMEW, lpstrDefExt, 104);
VXP_CHECK_OFFSET(OPENFILENAMEW, lCustData, 112);
VXP_CHECK_OFFSET(OPENFILENAMEW, lpfnHook, 120);
VXP_CHECK_OFFSET(OPENFILENAMEW, lpTemplateName, 128);
VXP_CHECK_OFFSET(OPENFILENAMEW, pvReserved, 136);
VXP_CHECK_OFFSET(OPENFILENAMEW, dwReserved, 144);
VXP_CHECK_OFFSET(OPENFILENAMEW, FlagsEx, 148);
// The record without its last three members, as older callers give it.
#define OPENFILENAME_SIZE_VERSION_400W 136u

// ---- OPENFILENAMEW::Flags ----
#define OFN_READONLY 0x00000001u
#define OFN_OVERWRITEPROMPT 0x00000002u
#define OFN_HIDEREADONLY 0x00000004u
#define OFN_NOCHANGEDIR 0x00000008u
#define OFN_SHOWHELP 0x00000010u
#define OFN_ENABLEHOOK 0x00000020u
#define OFN_ENABLETEMPLATE 0x00000040u
#define OFN_ENABLETEMPLATEHANDLE 0x00000080u
#define OFN_NOVALIDATE 0x00000100u
#define OFN_ALLOWMULTISELECT 0x00000200u
#define OFN_EXTENSIONDIFFERENT 0x00000400u
#define OFN_PATHMUSTEXIST 0x00000800u
#define OFN_FILEMUSTEXIST 0x00001000u
#define OFN_CREATEPROMPT 0x00002000u
#define OFN_SHAREAWARE 0x00004000u
#define OFN_NOREADONLYRETURN 0x00008000u
#define OFN_NOTESTFILECREATE 0x00010000u
#define OFN_NONETWORKBUTTON 0x00020000u
#define OFN_NOLONGNAMES 0x00040000u
#define OFN_EXPLORER 0x00080000u
#define OFN_NODEREFERENCELINKS 0x00100000u
#define OFN_LONGNAMES 0x00200000u
#define OFN_ENABLEINCLUDENOTIFY 0x00400000u
#define OFN_ENABLESIZING 0x00800000u
#define OFN_DONTADDTORECENT 0x02000000u
#define OFN_FORCESHOWHIDDEN 0x10000000u

// ---- Control ids of the standard dialog ----
#define chx1 0x0410        // read-only check box
#define pshHelp 0x040e     // Help button
#define stc1 0x0440        // current folder text
#define stc2 0x0441        // "List files of type" label
#define stc3 0x0442        // "File name" label
#define stc4 0x0443        // "Drives" label
#define lst1 0x0460        // files (1120)
#define lst2 0x0461        // folders (1121)
#define cmb1 0x0470        // file types (1136)
#define cmb2 0x0471        // drives (1137)
#define edt1 0x0480        // file name (1152)

// ---- Registered messages sent to the hook ----
#define FILEOKSTRINGW u"commdlg_FileNameOK"
#define LBSELCHSTRINGW u"commdlg_LBSelChangedNotify"
#define SHAREVISTRINGW u"commdlg_ShareViolation"
#define HELPMSGSTRINGW u"commdlg_help"
// LBSELCHSTRINGW's lParam codes.
#define CD_LBSELNOITEMS (-1)
#define CD_LBSELCHANGE 0
#define CD_LBSELSUB 1
#define CD_LBSELADD 2

// ---- CommDlgExtendedError codes ----
#define CDERR_DIALOGFAILURE 0xFFFFu
#define CDERR_GENERALCODES 0x0000u
#define CDERR_STRUCTSIZE 0x0001u
#define CDERR_INITIALIZATION 0x0002u
#define CDERR_NOTEMPLATE 0x0003u
#define CDERR_NOHINSTANCE 0x0004u
#define CDERR_LOADSTRFAILURE 0x0005u
#define CDERR_FINDRESFAILURE 0x0006u
#define CDERR_LOADRESFAILURE 0x0007u
#define CDERR_LOCKRESFAILURE 0x0008u
#define CDERR_MEMALLOCFAILURE 0x0009u
#define CDERR_MEMLOCKFAILURE 0x000Au
#define CDERR_NOHOOK 0x000Bu
#define CDERR_REGISTERMSGFAIL 0x000Cu
#define FNERR_FILENAMECODES 0x3000u
#define FNERR_SUBCLASSFAILURE 0x3001u
#define FNERR_INVALIDFILENAME 0x3002u
#define FNERR_BUFFERTOOSMALL 0x3003u

// TRUE when the user chose a name (lpstrFile holds it); FALSE on Cancel (CommDlgExtendedError
// 0) or failure (its code). Modal on the calling thread; a test scripts the user through
// VxpSetIdleHook and the input calls of vxp/user.h.
VXP_API BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn);
VXP_API BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn);
// The calling thread's last common-dialog error, 0 after a success or a Cancel.
VXP_API DWORD CommDlgExtendedError();
// The name part of a path into title (size characters); 0, or the size needed when too small,
// or -1 for a bad name.
VXP_API short GetFileTitleW(LPCWSTR file, LPWSTR title, WORD size);
