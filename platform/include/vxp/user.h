// The user-interface calls the driver makes before the window system exists: message boxes
// and a small headless window layer (modeless dialogs from resource modules, enabling,
// texts). On the stand-in machine a message box shows nothing: it records what it would have
// shown and answers from a script that tests set, else with its default button. Window
// handles are opaque numbers checked against the window table; a stale one is refused.
#pragma once

#include "vxp/types.h"

// ---- Message boxes ----
// Buttons (MB_TYPEMASK).
#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_ABORTRETRYIGNORE 0x00000002u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_RETRYCANCEL 0x00000005u
#define MB_CANCELTRYCONTINUE 0x00000006u
// Icons (MB_ICONMASK).
#define MB_ICONHAND 0x00000010u
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONASTERISK 0x00000040u
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION MB_ICONASTERISK
// Default button (MB_DEFMASK).
#define MB_DEFBUTTON1 0x00000000u
#define MB_DEFBUTTON2 0x00000100u
#define MB_DEFBUTTON3 0x00000200u
#define MB_DEFBUTTON4 0x00000300u
// Modality and the rest.
#define MB_APPLMODAL 0x00000000u
#define MB_SYSTEMMODAL 0x00001000u
#define MB_TASKMODAL 0x00002000u
#define MB_SETFOREGROUND 0x00010000u
#define MB_TOPMOST 0x00040000u
#define MB_TYPEMASK 0x0000000Fu
#define MB_ICONMASK 0x000000F0u
#define MB_DEFMASK 0x00000F00u

// Answers.
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDTRYAGAIN 10
#define IDCONTINUE 11

// Records the box and answers: the next scripted answer when it names one of the box's
// buttons, else the default button (MB_DEFBUTTONn; the first button when n is beyond the
// buttons). A scripted 0 makes the call fail (0, ERROR_NOT_ENOUGH_MEMORY), as a box that
// could not be made. An unknown button type fails with ERROR_INVALID_PARAMETER. Null texts
// count as empty.
VXP_API int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
// The same with ANSI texts of the machine's code page.
VXP_API int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// ---- The platform's own calls for tests (no Windows counterpart) ----
#define VXP_MSGBOX_TEXT_CHARS 4096
#define VXP_MSGBOX_CAPTION_CHARS 512
// One recorded box. Texts longer than their field are cut (terminated); the lengths are the
// whole texts'.
struct VxpMessageBoxRecord {
  HWND owner;                                 //    0
  UINT type;                                  //    8 MB_* as given
  int answer;                                 //   12 what the call returned
  DWORD textLength;                           //   16
  DWORD captionLength;                        //   20
  WCHAR text[VXP_MSGBOX_TEXT_CHARS];          //   24
  WCHAR caption[VXP_MSGBOX_CAPTION_CHARS];    // 8216
};
VXP_CHECK_SIZE(VxpMessageBoxRecord, 9240);
VXP_CHECK_OFFSET(VxpMessageBoxRecord, text, 24);
VXP_CHECK_OFFSET(VxpMessageBoxRecord, caption, 8216);

// Replaces the script: the next count boxes answer these values in order (count 0 or a null
// array clears it). The script belongs to the process.
VXP_API void VxpScriptMessageBoxAnswers(const int* answers, DWORD count);
// Copies up to capacity records, oldest first, and returns how many boxes were recorded
// since the last clear (the process keeps the latest 256).
VXP_API DWORD VxpGetRecordedMessageBoxes(VxpMessageBoxRecord* records, DWORD capacity);
VXP_API void VxpClearRecordedMessageBoxes();

// ---- Headless windows ----
using WNDPROC = LRESULT (*)(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
using DLGPROC = INT_PTR (*)(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// A modeless dialog of a resource module: needs the module's RT_DIALOG resource of that name
// (ERROR_RESOURCE_NAME_NOT_FOUND / ERROR_RESOURCE_TYPE_NOT_FOUND otherwise). The template is
// not laid out: the window keeps a text per item id that SetDlgItemTextW writes. The
// procedure, when given, is kept but never called (no messages yet). Enabled and visible.
VXP_API HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR template_name, HWND owner,
                                DLGPROC dialog_proc, LPARAM init_param);
// Destroys the window and the windows it owns. FALSE with ERROR_INVALID_WINDOW_HANDLE for an
// unknown handle.
VXP_API BOOL DestroyWindow(HWND window);
VXP_API BOOL IsWindow(HWND window);
// Returns whether the window was disabled before (the Windows convention).
VXP_API BOOL EnableWindow(HWND window, BOOL enable);
VXP_API BOOL IsWindowEnabled(HWND window);
// The window of this thread that was made last and still exists, or null.
VXP_API HWND GetActiveWindow();
VXP_API BOOL SetWindowTextW(HWND window, LPCWSTR text);
// Characters copied (cut to size - 1, terminated), 0 for an empty text or a bad handle.
VXP_API int GetWindowTextW(HWND window, LPWSTR buffer, int size);
VXP_API BOOL SetDlgItemTextW(HWND dialog, int item_id, LPCWSTR text);
// As GetWindowTextW; 0 for an item that was never given a text.
VXP_API UINT GetDlgItemTextW(HWND dialog, int item_id, LPWSTR buffer, int size);
