// The window system of the stand-in machine, headless: windows are objects of a table,
// messages flow through one queue per thread in Windows' order, dialogs are made from the
// templates of resource modules, and any window can be drawn into a PNG (VxpRenderWindow).
// Nothing is shown on a screen: input comes from the test calls VxpSendMouseClick,
// VxpSendKey and VxpSendChar, which go through hit testing and focus as real input would.
// A message box is recorded and answered from a script that tests set, else with its default
// button. Window handles are opaque numbers checked against the window table, never reused; a
// stale or forged one is refused.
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
#define IDCLOSE 8
#define IDHELP 9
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

// ---- Errors of the window manager ----
#define ERROR_INVALID_MENU_HANDLE 1401L
#define ERROR_INVALID_CURSOR_HANDLE 1402L
#define ERROR_TLW_WITH_WSCHILD 1406L
#define ERROR_CANNOT_FIND_WND_CLASS 1407L
#define ERROR_WINDOW_OF_OTHER_THREAD 1408L
#define ERROR_CLASS_ALREADY_EXISTS 1410L
#define ERROR_CLASS_DOES_NOT_EXIST 1411L
#define ERROR_CLASS_HAS_WINDOWS 1412L
#define ERROR_INVALID_INDEX 1413L
#define ERROR_INVALID_ICON_HANDLE 1414L
#define ERROR_CONTROL_ID_NOT_FOUND 1421L
#define ERROR_INVALID_THREAD_ID 1444L

// ---- Handles and callbacks ----
// The GDI object handles the window records carry (user-mode GDI, vxp/gdi_user.h, makes and
// draws them); menus, icons and cursors are the window manager's.
struct VxpGdiObjTag;
struct VxpMenuTag;
struct VxpIconTag;
using HGDIOBJ = VxpGdiObjTag*;
using HBRUSH = VxpGdiObjTag*;
using HFONT = VxpGdiObjTag*;
using HRGN = VxpGdiObjTag*;
using HMENU = VxpMenuTag*;
using HICON = VxpIconTag*;
using HCURSOR = HICON;
using COLORREF = DWORD;

using WNDPROC = LRESULT (*)(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
using DLGPROC = INT_PTR (*)(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
using TIMERPROC = void (*)(HWND window, UINT message, UINT_PTR id, DWORD time);
using WNDENUMPROC = BOOL (*)(HWND window, LPARAM lparam);

// ---- Messages ----
#define WM_NULL 0x0000u
#define WM_CREATE 0x0001u
#define WM_DESTROY 0x0002u
#define WM_MOVE 0x0003u
#define WM_SIZE 0x0005u
#define WM_ACTIVATE 0x0006u
#define WM_SETFOCUS 0x0007u
#define WM_KILLFOCUS 0x0008u
#define WM_ENABLE 0x000Au
#define WM_SETREDRAW 0x000Bu
#define WM_SETTEXT 0x000Cu
#define WM_GETTEXT 0x000Du
#define WM_GETTEXTLENGTH 0x000Eu
#define WM_PAINT 0x000Fu
#define WM_CLOSE 0x0010u
#define WM_QUIT 0x0012u
#define WM_ERASEBKGND 0x0014u
#define WM_SYSCOLORCHANGE 0x0015u
#define WM_SHOWWINDOW 0x0018u
#define WM_SETTINGCHANGE 0x001Au
#define WM_ACTIVATEAPP 0x001Cu
#define WM_CANCELMODE 0x001Fu
#define WM_SETCURSOR 0x0020u
#define WM_MOUSEACTIVATE 0x0021u
#define WM_GETMINMAXINFO 0x0024u
#define WM_NEXTDLGCTL 0x0028u
#define WM_DRAWITEM 0x002Bu
#define WM_MEASUREITEM 0x002Cu
#define WM_DELETEITEM 0x002Du
#define WM_VKEYTOITEM 0x002Eu
#define WM_CHARTOITEM 0x002Fu
#define WM_SETFONT 0x0030u
#define WM_GETFONT 0x0031u
#define WM_QUERYDRAGICON 0x0037u
#define WM_COMPAREITEM 0x0039u
#define WM_WINDOWPOSCHANGING 0x0046u
#define WM_WINDOWPOSCHANGED 0x0047u
#define WM_NOTIFY 0x004Eu
#define WM_HELP 0x0053u
#define WM_NOTIFYFORMAT 0x0055u
#define WM_CONTEXTMENU 0x007Bu
#define WM_STYLECHANGING 0x007Cu
#define WM_STYLECHANGED 0x007Du
#define WM_GETICON 0x007Fu
#define WM_SETICON 0x0080u
#define WM_NCCREATE 0x0081u
#define WM_NCDESTROY 0x0082u
#define WM_NCCALCSIZE 0x0083u
#define WM_NCHITTEST 0x0084u
#define WM_NCPAINT 0x0085u
#define WM_NCACTIVATE 0x0086u
#define WM_GETDLGCODE 0x0087u
#define WM_NCMOUSEMOVE 0x00A0u
#define WM_NCLBUTTONDOWN 0x00A1u
#define WM_NCLBUTTONUP 0x00A2u
#define WM_KEYFIRST 0x0100u
#define WM_KEYDOWN 0x0100u
#define WM_KEYUP 0x0101u
#define WM_CHAR 0x0102u
#define WM_DEADCHAR 0x0103u
#define WM_SYSKEYDOWN 0x0104u
#define WM_SYSKEYUP 0x0105u
#define WM_SYSCHAR 0x0106u
#define WM_KEYLAST 0x0109u
#define WM_INITDIALOG 0x0110u
#define WM_COMMAND 0x0111u
#define WM_SYSCOMMAND 0x0112u
#define WM_TIMER 0x0113u
#define WM_HSCROLL 0x0114u
#define WM_VSCROLL 0x0115u
#define WM_INITMENU 0x0116u
#define WM_INITMENUPOPUP 0x0117u
#define WM_MENUSELECT 0x011Fu
#define WM_MENUCHAR 0x0120u
#define WM_ENTERIDLE 0x0121u
#define WM_CHANGEUISTATE 0x0127u
#define WM_UPDATEUISTATE 0x0128u
#define WM_QUERYUISTATE 0x0129u
#define WM_CTLCOLORMSGBOX 0x0132u
#define WM_CTLCOLOREDIT 0x0133u
#define WM_CTLCOLORLISTBOX 0x0134u
#define WM_CTLCOLORBTN 0x0135u
#define WM_CTLCOLORDLG 0x0136u
#define WM_CTLCOLORSCROLLBAR 0x0137u
#define WM_CTLCOLORSTATIC 0x0138u
#define WM_MOUSEFIRST 0x0200u
#define WM_MOUSEMOVE 0x0200u
#define WM_LBUTTONDOWN 0x0201u
#define WM_LBUTTONUP 0x0202u
#define WM_LBUTTONDBLCLK 0x0203u
#define WM_RBUTTONDOWN 0x0204u
#define WM_RBUTTONUP 0x0205u
#define WM_RBUTTONDBLCLK 0x0206u
#define WM_MBUTTONDOWN 0x0207u
#define WM_MBUTTONUP 0x0208u
#define WM_MBUTTONDBLCLK 0x0209u
#define WM_MOUSEWHEEL 0x020Au
#define WM_MOUSELAST 0x020Au
#define WM_PARENTNOTIFY 0x0210u
#define WM_ENTERMENULOOP 0x0211u
#define WM_EXITMENULOOP 0x0212u
#define WM_CAPTURECHANGED 0x0215u
#define WM_MOUSEHOVER 0x02A1u
#define WM_MOUSELEAVE 0x02A3u
#define WM_CUT 0x0300u
#define WM_COPY 0x0301u
#define WM_PASTE 0x0302u
#define WM_CLEAR 0x0303u
#define WM_UNDO 0x0304u
#define WM_PRINT 0x0317u
#define WM_PRINTCLIENT 0x0318u
#define WM_THEMECHANGED 0x031Au
#define WM_USER 0x0400u
#define WM_APP 0x8000u

// Dialog messages.
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DM_REPOSITION (WM_USER + 2)
#define DC_HASDEFID 0x534Bu

// WM_PRINT / WM_PRINTCLIENT flags.
#define PRF_CHECKVISIBLE 0x00000001u
#define PRF_NONCLIENT 0x00000002u
#define PRF_CLIENT 0x00000004u
#define PRF_ERASEBKGND 0x00000008u
#define PRF_CHILDREN 0x00000010u

// WM_SIZE kinds.
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2
// WM_ACTIVATE states.
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2
// WM_MOUSEACTIVATE answers.
#define MA_ACTIVATE 1
#define MA_ACTIVATEANDEAT 2
#define MA_NOACTIVATE 3
#define MA_NOACTIVATEANDEAT 4
// WM_SYSCOMMAND commands.
#define SC_CLOSE 0xF060u
#define SC_CONTEXTHELP 0xF180u
// WM_HELP kinds.
#define HELPINFO_WINDOW 0x0001
#define HELPINFO_MENUITEM 0x0002

// WM_NCHITTEST answers.
#define HTERROR (-2)
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTSYSMENU 3
#define HTMENU 5
#define HTHSCROLL 6
#define HTVSCROLL 7
#define HTBORDER 18
#define HTCLOSE 20
#define HTHELP 21

// Mouse key flags of mouse messages' wParam.
#define MK_LBUTTON 0x0001u
#define MK_RBUTTON 0x0002u
#define MK_SHIFT 0x0004u
#define MK_CONTROL 0x0008u
#define MK_MBUTTON 0x0010u

// WM_GETDLGCODE answers.
#define DLGC_WANTARROWS 0x0001u
#define DLGC_WANTTAB 0x0002u
#define DLGC_WANTALLKEYS 0x0004u
#define DLGC_WANTMESSAGE 0x0004u
#define DLGC_HASSETSEL 0x0008u
#define DLGC_DEFPUSHBUTTON 0x0010u
#define DLGC_UNDEFPUSHBUTTON 0x0020u
#define DLGC_RADIOBUTTON 0x0040u
#define DLGC_WANTCHARS 0x0080u
#define DLGC_STATIC 0x0100u
#define DLGC_BUTTON 0x2000u

// WM_CHANGEUISTATE / WM_UPDATEUISTATE.
#define UIS_SET 1
#define UIS_CLEAR 2
#define UIS_INITIALIZE 3
#define UISF_HIDEFOCUS 0x1
#define UISF_HIDEACCEL 0x2

// Virtual keys.
#define VK_LBUTTON 0x01u
#define VK_RBUTTON 0x02u
#define VK_CANCEL 0x03u
#define VK_MBUTTON 0x04u
#define VK_BACK 0x08u
#define VK_TAB 0x09u
#define VK_CLEAR 0x0Cu
#define VK_RETURN 0x0Du
#define VK_SHIFT 0x10u
#define VK_CONTROL 0x11u
#define VK_MENU 0x12u
#define VK_PAUSE 0x13u
#define VK_CAPITAL 0x14u
#define VK_ESCAPE 0x1Bu
#define VK_SPACE 0x20u
#define VK_PRIOR 0x21u
#define VK_NEXT 0x22u
#define VK_END 0x23u
#define VK_HOME 0x24u
#define VK_LEFT 0x25u
#define VK_UP 0x26u
#define VK_RIGHT 0x27u
#define VK_DOWN 0x28u
#define VK_INSERT 0x2Du
#define VK_DELETE 0x2Eu
#define VK_HELP 0x2Fu
#define VK_NUMPAD0 0x60u
#define VK_MULTIPLY 0x6Au
#define VK_ADD 0x6Bu
#define VK_SUBTRACT 0x6Du
#define VK_DECIMAL 0x6Eu
#define VK_DIVIDE 0x6Fu
#define VK_F1 0x70u
#define VK_F4 0x73u
#define VK_F10 0x79u
#define VK_F12 0x7Bu
#define VK_LSHIFT 0xA0u
#define VK_RSHIFT 0xA1u
#define VK_LCONTROL 0xA2u
#define VK_RCONTROL 0xA3u
#define VK_LMENU 0xA4u
#define VK_RMENU 0xA5u
#define VK_OEM_COMMA 0xBCu
#define VK_OEM_MINUS 0xBDu
#define VK_OEM_PERIOD 0xBEu
#define VK_PACKET 0xE7u

// ---- Styles ----
#define WS_OVERLAPPED 0x00000000u
#define WS_POPUP 0x80000000u
#define WS_CHILD 0x40000000u
#define WS_MINIMIZE 0x20000000u
#define WS_VISIBLE 0x10000000u
#define WS_DISABLED 0x08000000u
#define WS_CLIPSIBLINGS 0x04000000u
#define WS_CLIPCHILDREN 0x02000000u
#define WS_MAXIMIZE 0x01000000u
#define WS_CAPTION 0x00C00000u
#define WS_BORDER 0x00800000u
#define WS_DLGFRAME 0x00400000u
#define WS_VSCROLL 0x00200000u
#define WS_HSCROLL 0x00100000u
#define WS_SYSMENU 0x00080000u
#define WS_THICKFRAME 0x00040000u
#define WS_GROUP 0x00020000u
#define WS_TABSTOP 0x00010000u
#define WS_MINIMIZEBOX 0x00020000u
#define WS_MAXIMIZEBOX 0x00010000u
#define WS_CHILDWINDOW WS_CHILD
#define WS_OVERLAPPEDWINDOW \
  (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)

#define WS_EX_DLGMODALFRAME 0x00000001u
#define WS_EX_NOPARENTNOTIFY 0x00000004u
#define WS_EX_TOPMOST 0x00000008u
#define WS_EX_ACCEPTFILES 0x00000010u
#define WS_EX_TRANSPARENT 0x00000020u
#define WS_EX_MDICHILD 0x00000040u
#define WS_EX_TOOLWINDOW 0x00000080u
#define WS_EX_WINDOWEDGE 0x00000100u
#define WS_EX_CLIENTEDGE 0x00000200u
#define WS_EX_CONTEXTHELP 0x00000400u
#define WS_EX_RIGHT 0x00001000u
#define WS_EX_RTLREADING 0x00002000u
#define WS_EX_LEFTSCROLLBAR 0x00004000u
#define WS_EX_CONTROLPARENT 0x00010000u
#define WS_EX_STATICEDGE 0x00020000u
#define WS_EX_APPWINDOW 0x00040000u
#define WS_EX_NOINHERITLAYOUT 0x00100000u
#define WS_EX_LAYOUTRTL 0x00400000u
#define WS_EX_OVERLAPPEDWINDOW (WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE)

// Class styles.
#define CS_VREDRAW 0x0001u
#define CS_HREDRAW 0x0002u
#define CS_DBLCLKS 0x0008u
#define CS_OWNDC 0x0020u
#define CS_CLASSDC 0x0040u
#define CS_PARENTDC 0x0080u
#define CS_NOCLOSE 0x0200u
#define CS_SAVEBITS 0x0800u
#define CS_GLOBALCLASS 0x4000u

// Dialog styles.
#define DS_ABSALIGN 0x0001u
#define DS_SYSMODAL 0x0002u
#define DS_3DLOOK 0x0004u
#define DS_FIXEDSYS 0x0008u
#define DS_NOFAILCREATE 0x0010u
#define DS_LOCALEDIT 0x0020u
#define DS_SETFONT 0x0040u
#define DS_MODALFRAME 0x0080u
#define DS_NOIDLEMSG 0x0100u
#define DS_SETFOREGROUND 0x0200u
#define DS_CONTROL 0x0400u
#define DS_CENTER 0x0800u
#define DS_CENTERMOUSE 0x1000u
#define DS_CONTEXTHELP 0x2000u
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)

// ---- Window and class longs ----
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWLP_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWLP_USERDATA (-21)
// A dialog's own longs (the window extra bytes of the dialog class, Win64 offsets).
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC 8
#define DWLP_USER 16
#define DLGWINDOWEXTRA 30

#define GCLP_MENUNAME (-8)
#define GCLP_HBRBACKGROUND (-10)
#define GCLP_HCURSOR (-12)
#define GCLP_HICON (-14)
#define GCLP_HMODULE (-16)
#define GCL_CBWNDEXTRA (-18)
#define GCL_CBCLSEXTRA (-20)
#define GCLP_WNDPROC (-24)
#define GCL_STYLE (-26)
#define GCLP_HICONSM (-34)

// ---- Positions, showing, painting ----
#define CW_USEDEFAULT (static_cast<int>(0x80000000u))
#define HWND_DESKTOP (static_cast<HWND>(nullptr))
#define HWND_TOP (reinterpret_cast<HWND>(static_cast<LONG_PTR>(0)))
#define HWND_BOTTOM (reinterpret_cast<HWND>(static_cast<LONG_PTR>(1)))
#define HWND_TOPMOST (reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1)))
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(static_cast<LONG_PTR>(-2)))
#define HWND_MESSAGE (reinterpret_cast<HWND>(static_cast<LONG_PTR>(-3)))
#define HWND_BROADCAST (reinterpret_cast<HWND>(static_cast<LONG_PTR>(0xFFFF)))

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

#define SWP_NOSIZE 0x0001u
#define SWP_NOMOVE 0x0002u
#define SWP_NOZORDER 0x0004u
#define SWP_NOREDRAW 0x0008u
#define SWP_NOACTIVATE 0x0010u
#define SWP_FRAMECHANGED 0x0020u
#define SWP_SHOWWINDOW 0x0040u
#define SWP_HIDEWINDOW 0x0080u
#define SWP_NOCOPYBITS 0x0100u
#define SWP_NOOWNERZORDER 0x0200u
#define SWP_NOSENDCHANGING 0x0400u

#define GW_HWNDFIRST 0u
#define GW_HWNDLAST 1u
#define GW_HWNDNEXT 2u
#define GW_HWNDPREV 3u
#define GW_OWNER 4u
#define GW_CHILD 5u
#define GW_ENABLEDPOPUP 6u

#define RDW_INVALIDATE 0x0001u
#define RDW_INTERNALPAINT 0x0002u
#define RDW_ERASE 0x0004u
#define RDW_VALIDATE 0x0008u
#define RDW_NOINTERNALPAINT 0x0010u
#define RDW_NOERASE 0x0020u
#define RDW_NOCHILDREN 0x0040u
#define RDW_ALLCHILDREN 0x0080u
#define RDW_UPDATENOW 0x0100u
#define RDW_ERASENOW 0x0200u
#define RDW_FRAME 0x0400u
#define RDW_NOFRAME 0x0800u

#define PM_NOREMOVE 0x0000u
#define PM_REMOVE 0x0001u
#define PM_NOYIELD 0x0002u

// ---- Records (Win64 layout) ----
struct WNDCLASSEXW {
  UINT cbSize;              //  0
  UINT style;               //  4
  WNDPROC lpfnWndProc;      //  8
  int cbClsExtra;           // 16
  int cbWndExtra;           // 20
  HINSTANCE hInstance;      // 24
  HICON hIcon;              // 32
  HCURSOR hCursor;          // 40
  HBRUSH hbrBackground;     // 48
  LPCWSTR lpszMenuName;     // 56
  LPCWSTR lpszClassName;    // 64
  HICON hIconSm;            // 72
};
VXP_CHECK_SIZE(WNDCLASSEXW, 80);
VXP_CHECK_OFFSET(WNDCLASSEXW, hbrBackground, 48);
VXP_CHECK_OFFSET(WNDCLASSEXW, hIconSm, 72);

struct WNDCLASSW {
  UINT style;               //  0
  WNDPROC lpfnWndProc;      //  8
  int cbClsExtra;           // 16
  int cbWndExtra;           // 20
  HINSTANCE hInstance;      // 24
  HICON hIcon;              // 32
  HCURSOR hCursor;          // 40
  HBRUSH hbrBackground;     // 48
  LPCWSTR lpszMenuName;     // 56
  LPCWSTR lpszClassName;    // 64
};
VXP_CHECK_SIZE(WNDCLASSW, 72);

struct MSG {
  HWND hwnd;                //  0
  UINT message;             //  8
  WPARAM wParam;            // 16
  LPARAM lParam;            // 24
  DWORD time;               // 32
  POINT pt;                 // 36
};
VXP_CHECK_SIZE(MSG, 48);
VXP_CHECK_OFFSET(MSG, pt, 36);
using LPMSG = MSG*;

struct CREATESTRUCTW {
  LPVOID lpCreateParams;    //  0
  HINSTANCE hInstance;      //  8
  HMENU hMenu;              // 16
  HWND hwndParent;          // 24
  int cy;                   // 32
  int cx;                   // 36
  int y;                    // 40
  int x;                    // 44
  LONG style;               // 48
  LPCWSTR lpszName;         // 56
  LPCWSTR lpszClass;        // 64
  DWORD dwExStyle;          // 72
};
VXP_CHECK_SIZE(CREATESTRUCTW, 80);
VXP_CHECK_OFFSET(CREATESTRUCTW, style, 48);

struct PAINTSTRUCT {
  HDC hdc;                  //  0
  BOOL fErase;              //  8
  RECT rcPaint;             // 12
  BOOL fRestore;            // 28
  BOOL fIncUpdate;          // 32
  BYTE rgbReserved[32];     // 36
};
VXP_CHECK_SIZE(PAINTSTRUCT, 72);
VXP_CHECK_OFFSET(PAINTSTRUCT, rcPaint, 12);
using LPPAINTSTRUCT = PAINTSTRUCT*;

struct WINDOWPOS {
  HWND hwnd;                //  0
  HWND hwndInsertAfter;     //  8
  int x;                    // 16
  int y;                    // 20
  int cx;                   // 24
  int cy;                   // 28
  UINT flags;               // 32
};
VXP_CHECK_SIZE(WINDOWPOS, 40);

struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
};
VXP_CHECK_SIZE(MINMAXINFO, 40);

struct HELPINFO {
  UINT cbSize;              //  0
  int iContextType;         //  4 HELPINFO_*
  int iCtrlId;              //  8
  HANDLE hItemHandle;       // 16
  DWORD_PTR dwContextId;    // 24
  POINT MousePos;           // 32
};
VXP_CHECK_SIZE(HELPINFO, 40);
VXP_CHECK_OFFSET(HELPINFO, hItemHandle, 16);

// lParam of WM_STYLECHANGING / WM_STYLECHANGED (wParam GWL_STYLE or GWL_EXSTYLE).
struct STYLESTRUCT {
  DWORD styleOld;
  DWORD styleNew;
};
VXP_CHECK_SIZE(STYLESTRUCT, 8);

// Dialog templates as LockResource gives them: a DLGTEMPLATE (or DLGTEMPLATEEX, recognised by
// its signature 0xFFFF) followed by the menu, class, caption and font fields and the item
// templates, each item on a DWORD boundary. Packed to 2 bytes as the binary form is.
#pragma pack(push, 2)
struct DLGTEMPLATE {
  DWORD style;
  DWORD dwExtendedStyle;
  WORD cdit;
  short x;
  short y;
  short cx;
  short cy;
};
struct DLGITEMTEMPLATE {
  DWORD style;
  DWORD dwExtendedStyle;
  short x;
  short y;
  short cx;
  short cy;
  WORD id;
};
#pragma pack(pop)
VXP_CHECK_SIZE(DLGTEMPLATE, 18);
VXP_CHECK_SIZE(DLGITEMTEMPLATE, 18);
using LPCDLGTEMPLATEW = const DLGTEMPLATE*;

// ---- Classes (win_class.cpp) ----
// Names of the system classes (registered for every thread by the controls).
#define WC_BUTTONW u"Button"
#define WC_STATICW u"Static"
#define WC_EDITW u"Edit"
#define WC_LISTBOXW u"ListBox"
#define WC_COMBOBOXW u"ComboBox"
#define WC_SCROLLBARW u"ScrollBar"
// The dialog class, by its atom.
#define WC_DIALOG (MAKEINTRESOURCEW(0x8002))

// A class of the process (instance ignored for lookup, as CS_GLOBALCLASS would), with its
// atom (0xC000 and up). ERROR_CLASS_ALREADY_EXISTS for a name already registered,
// ERROR_INVALID_PARAMETER for a bad size, a null procedure or negative extra bytes (at most 40
// class and 4096 window bytes).
VXP_API ATOM RegisterClassExW(const WNDCLASSEXW* cls);
VXP_API ATOM RegisterClassW(const WNDCLASSW* cls);
// ERROR_CLASS_HAS_WINDOWS while windows of it exist, ERROR_CLASS_DOES_NOT_EXIST.
VXP_API BOOL UnregisterClassW(LPCWSTR class_name, HINSTANCE instance);
// A registered or system class (by name or atom); cbSize must be set.
VXP_API BOOL GetClassInfoExW(HINSTANCE instance, LPCWSTR class_name, WNDCLASSEXW* cls);
VXP_API BOOL GetClassInfoW(HINSTANCE instance, LPCWSTR class_name, WNDCLASSW* cls);
// The class name as registered; characters copied.
VXP_API int GetClassNameW(HWND window, LPWSTR buffer, int size);
VXP_API ULONG_PTR GetClassLongPtrW(HWND window, int index);
VXP_API ULONG_PTR SetClassLongPtrW(HWND window, int index, LONG_PTR value);
VXP_API UINT RegisterWindowMessageW(LPCWSTR name);

// ---- Windows (win_window.cpp) ----
// Sends WM_GETMINMAXINFO (top-level), WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE (-1 or FALSE
// from either fails the call after WM_DESTROY/WM_NCDESTROY), then WM_SHOWWINDOW, WM_SIZE and
// WM_MOVE; a child with WS_VISIBLE... is shown; the parent gets WM_PARENTNOTIFY unless
// WS_EX_NOPARENTNOTIFY. menu is the child's id for WS_CHILD windows. CW_USEDEFAULT is a
// fixed place and size on the stand-in screen.
VXP_API HWND CreateWindowExW(DWORD ex_style, LPCWSTR class_name, LPCWSTR window_name,
                             DWORD style, int x, int y, int width, int height, HWND parent,
                             HMENU menu, HINSTANCE instance, LPVOID param);
// WM_DESTROY to the window, then to its children (parent first), then WM_NCDESTROY children
// first; owned windows are destroyed before. Only the owner thread may destroy a window
// (ERROR_ACCESS_DENIED otherwise). FALSE with ERROR_INVALID_WINDOW_HANDLE for an unknown one.
VXP_API BOOL DestroyWindow(HWND window);
VXP_API BOOL IsWindow(HWND window);
VXP_API BOOL IsChild(HWND parent, HWND window);
VXP_API HWND GetParent(HWND window);
VXP_API HWND SetParent(HWND window, HWND new_parent);
VXP_API HWND GetWindow(HWND window, UINT relation);
VXP_API HWND GetTopWindow(HWND window);
VXP_API HWND GetDesktopWindow();
VXP_API HWND GetAncestor(HWND window, UINT flags);
#define GA_PARENT 1u
#define GA_ROOT 2u
#define GA_ROOTOWNER 3u
VXP_API BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lparam);
VXP_API BOOL EnumThreadWindows(DWORD thread_id, WNDENUMPROC proc, LPARAM lparam);
VXP_API DWORD GetWindowThreadProcessId(HWND window, LPDWORD process_id);
// The first top-level window of the given class and/or caption (null matches any; names
// without case). The lookup is recorded (VxpGetRecordedCalls).
VXP_API HWND FindWindowW(LPCWSTR class_name, LPCWSTR window_name);

VXP_API LONG_PTR GetWindowLongPtrW(HWND window, int index);
// Returns the previous value (0 with the last error set on failure: check GetLastError).
// GWLP_WNDPROC subclasses: the new procedure gets every message and forwards with
// CallWindowProcW(previous, ...). GWL_STYLE sends WM_STYLECHANGING / WM_STYLECHANGED.
VXP_API LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value);
VXP_API LONG GetWindowLongW(HWND window, int index);
VXP_API LONG SetWindowLongW(HWND window, int index, LONG value);
VXP_API WORD GetWindowWord(HWND window, int index);
VXP_API LRESULT CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wparam,
                                LPARAM lparam);
VXP_API LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// WM_SETTEXT to the window (its procedure keeps the text: DefWindowProcW does).
VXP_API BOOL SetWindowTextW(HWND window, LPCWSTR text);
// WM_GETTEXT: characters copied (cut to size - 1, terminated), 0 for an empty text or a bad
// handle.
VXP_API int GetWindowTextW(HWND window, LPWSTR buffer, int size);
VXP_API int GetWindowTextLengthW(HWND window);

VXP_API BOOL ShowWindow(HWND window, int command);  // whether it was visible before
VXP_API BOOL IsWindowVisible(HWND window);          // it and all its parents
// Returns whether the window was disabled before; sends WM_ENABLE on a change, and a window
// disabled with the focus loses it (to null).
VXP_API BOOL EnableWindow(HWND window, BOOL enable);
VXP_API BOOL IsWindowEnabled(HWND window);
VXP_API BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
// WM_WINDOWPOSCHANGING, then the change, WM_WINDOWPOSCHANGED, WM_MOVE / WM_SIZE.
VXP_API BOOL SetWindowPos(HWND window, HWND insert_after, int x, int y, int width, int height,
                          UINT flags);
VXP_API BOOL BringWindowToTop(HWND window);
// Screen coordinates.
VXP_API BOOL GetWindowRect(HWND window, LPRECT rect);
// Client coordinates: left and top are 0.
VXP_API BOOL GetClientRect(HWND window, LPRECT rect);
VXP_API BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD ex_style);
VXP_API BOOL ClientToScreen(HWND window, POINT* point);
VXP_API BOOL ScreenToClient(HWND window, POINT* point);
// Null from or to is the screen. Returns the offset (x in the low word, y in the high word).
VXP_API int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
// The visible, enabled-or-not child deepest under a screen point (hidden windows skipped).
VXP_API HWND WindowFromPoint(POINT point);
VXP_API HWND ChildWindowFromPoint(HWND parent, POINT point);
VXP_API BOOL IsIconic(HWND window);
VXP_API BOOL IsZoomed(HWND window);

// Activation and focus (win_input.cpp). SetFocus sends WM_KILLFOCUS to the old window, then
// WM_SETFOCUS to the new one; it returns the previous focus. Null removes the focus.
VXP_API HWND SetFocus(HWND window);
VXP_API HWND GetFocus();
// This thread's active top-level window, or null.
VXP_API HWND GetActiveWindow();
VXP_API HWND SetActiveWindow(HWND window);
VXP_API HWND GetForegroundWindow();
VXP_API BOOL SetForegroundWindow(HWND window);
// Every mouse message goes to the capture window until released (WM_CAPTURECHANGED to it).
VXP_API HWND SetCapture(HWND window);
VXP_API BOOL ReleaseCapture();
VXP_API HWND GetCapture();
// The state of a key as of the message last retrieved (high bit: down; low bit: toggled).
VXP_API SHORT GetKeyState(int virtual_key);
// The state now (high bit: down).
VXP_API SHORT GetAsyncKeyState(int virtual_key);
VXP_API BOOL GetCursorPos(POINT* point);
VXP_API BOOL SetCursorPos(int x, int y);
VXP_API HCURSOR SetCursor(HCURSOR cursor);
VXP_API HCURSOR GetCursor();
// Carets are recorded only (nothing blinks).
VXP_API BOOL CreateCaret(HWND window, HGDIOBJ bitmap, int width, int height);
VXP_API BOOL DestroyCaret();
VXP_API BOOL ShowCaret(HWND window);
VXP_API BOOL HideCaret(HWND window);
VXP_API BOOL SetCaretPos(int x, int y);
VXP_API BOOL GetCaretPos(POINT* point);
VXP_API UINT GetDoubleClickTime();

// ---- Rectangles and packed words (win_misc.cpp) ----
// The words of a message parameter: low word first, zero-extended as Windows packs them.
#ifndef MAKELONG
#define MAKELONG(low, high)                                                   \
  (static_cast<LONG>(static_cast<DWORD>(static_cast<WORD>(low)) |             \
                     (static_cast<DWORD>(static_cast<WORD>(high)) << 16)))
#endif
#define MAKEWPARAM(low, high) (static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(low, high))))
#define MAKELPARAM(low, high) (static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(low, high))))
#define MAKELRESULT(low, high) (static_cast<LRESULT>(static_cast<DWORD>(MAKELONG(low, high))))
// A rectangle holds the points left <= x < right, top <= y < bottom; it is empty when
// right <= left or bottom <= top. A null rectangle argument makes the call answer FALSE
// (IsRectEmpty: TRUE).
VXP_API BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom);
VXP_API BOOL SetRectEmpty(LPRECT rect);
VXP_API BOOL CopyRect(LPRECT dst, const RECT* src);
// Grows each side outwards by dx, dy (negative values shrink).
VXP_API BOOL InflateRect(LPRECT rect, int dx, int dy);
VXP_API BOOL OffsetRect(LPRECT rect, int dx, int dy);
// The common part; an empty one is stored as 0,0,0,0 and answers FALSE.
VXP_API BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b);
// The smallest rectangle holding both, empty ones ignored; FALSE (0,0,0,0) when both are.
VXP_API BOOL UnionRect(LPRECT dst, const RECT* a, const RECT* b);
VXP_API BOOL EqualRect(const RECT* a, const RECT* b);
VXP_API BOOL IsRectEmpty(const RECT* rect);
VXP_API BOOL PtInRect(const RECT* rect, POINT point);

// ---- Painting (win_window.cpp, win_render.cpp) ----
// The update region is kept as its bounding rectangle, in client coordinates. A null rect is
// the whole client area; erase asks for WM_ERASEBKGND at BeginPaint.
VXP_API BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
VXP_API BOOL ValidateRect(HWND window, const RECT* rect);
VXP_API BOOL InvalidateRgn(HWND window, HRGN region, BOOL erase);
// Sends WM_PAINT at once when the window has an update region (its children are not painted).
VXP_API BOOL UpdateWindow(HWND window);
// RDW_INVALIDATE / RDW_VALIDATE / RDW_ERASE / RDW_ALLCHILDREN / RDW_UPDATENOW with a rect
// (the region argument is taken as the whole window when given).
VXP_API BOOL RedrawWindow(HWND window, const RECT* rect, HRGN region, UINT flags);
// Whether an update region exists; its bounds into rect when given.
VXP_API BOOL GetUpdateRect(HWND window, LPRECT rect, BOOL erase);
// Validates the update region, sends WM_ERASEBKGND when it was asked for, hides the caret.
VXP_API HDC BeginPaint(HWND window, LPPAINTSTRUCT paint);
VXP_API BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
VXP_API HDC GetDC(HWND window);
VXP_API HDC GetWindowDC(HWND window);
VXP_API int ReleaseDC(HWND window, HDC dc);
VXP_API BOOL LockWindowUpdate(HWND window);

// ---- Messages and queues (win_message.cpp) ----
// Calls the window procedure at once (on the calling thread; a window of another thread is
// called on this one too: the stand-in has no cross-thread marshalling) and returns its answer.
VXP_API LRESULT SendMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
VXP_API LRESULT SendDlgItemMessageW(HWND dialog, int item_id, UINT message, WPARAM wparam,
                                    LPARAM lparam);
VXP_API BOOL SendNotifyMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Queues on the window's thread (a null window: the calling thread's queue).
VXP_API BOOL PostMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
VXP_API BOOL PostThreadMessageW(DWORD thread_id, UINT message, WPARAM wparam, LPARAM lparam);
VXP_API void PostQuitMessage(int exit_code);
// Order: posted messages, input (mouse and keys, routed when taken), WM_QUIT, WM_PAINT for a
// window with an update region, WM_TIMER for a timer that is due. window null: any window of
// the thread and thread messages; (HWND)-1: thread messages only. A WM_PAINT is never removed
// (it ends when the region is validated).
VXP_API BOOL PeekMessageW(LPMSG msg, HWND window, UINT filter_min, UINT filter_max,
                          UINT remove);
// Waits for a message (an idle thread runs the idle hook, VxpSetIdleHook, then sleeps until
// another thread posts or a timer is due); FALSE for WM_QUIT, -1 for a bad window.
VXP_API BOOL GetMessageW(LPMSG msg, HWND window, UINT filter_min, UINT filter_max);
VXP_API BOOL WaitMessage();
// WM_KEYDOWN / WM_SYSKEYDOWN post WM_CHAR / WM_SYSCHAR for keys that make a character.
VXP_API BOOL TranslateMessage(const MSG* msg);
// Calls the procedure (a WM_TIMER with a TIMERPROC in lParam calls that).
VXP_API LRESULT DispatchMessageW(const MSG* msg);
VXP_API LONG GetMessageTime();
VXP_API DWORD GetMessagePos();
VXP_API BOOL InSendMessage();
// Timers run on the window manager's clock: GetTickCount64() plus what VxpAdvanceClock added
// (or, frozen by VxpFreezeClock, the tick count at the freeze plus that).
// A due timer gives one WM_TIMER however many periods passed. id 0 with a null window makes a
// new id. Elapse is clamped to 10..0x7FFFFFFF ms.
VXP_API UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc);
VXP_API BOOL KillTimer(HWND window, UINT_PTR id);

// ---- Dialogs (win_dialog.cpp) ----
// A modeless dialog from the module's RT_DIALOG template (ERROR_RESOURCE_NAME_NOT_FOUND /
// ERROR_RESOURCE_TYPE_NOT_FOUND, ERROR_INVALID_DATA for a malformed template). The dialog
// window gets WM_SETFONT, its controls are made in template order, then WM_INITDIALOG
// (lparam init_param; TRUE: focus to the first tab stop); shown when WS_VISIBLE.
VXP_API HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR template_name, HWND owner,
                                DLGPROC dialog_proc, LPARAM init_param);
VXP_API HWND CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialog_template,
                                        HWND owner, DLGPROC dialog_proc, LPARAM init_param);
// Modal: disables the owner, runs its own message loop until EndDialog for this dialog, then
// enables the owner, destroys the dialog and returns EndDialog's result (-1 on failure). A
// WM_QUIT ends the loop and is posted again for the outer loop.
VXP_API INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR template_name, HWND owner,
                                DLGPROC dialog_proc, LPARAM init_param);
VXP_API INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialog_template,
                                        HWND owner, DLGPROC dialog_proc, LPARAM init_param);
// Ends the modal loop of this dialog (not a nested one of another dialog) with result.
VXP_API BOOL EndDialog(HWND dialog, INT_PTR result);
// The dialog procedure first; its TRUE answer returns DWLP_MSGRESULT (the value itself for
// WM_CTLCOLOR*, WM_COMPAREITEM, WM_VKEYTOITEM, WM_CHARTOITEM, WM_QUERYDRAGICON and
// WM_INITDIALOG); else the dialog defaults (WM_CLOSE as IDCANCEL, DM_GETDEFID, focus ...).
VXP_API LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
// Tab / Shift+Tab, arrows in a group, Enter (default button or IDOK), Escape (IDCANCEL) for a
// message of the dialog or its controls; TRUE when the message was handled (dispatched).
VXP_API BOOL IsDialogMessageW(HWND dialog, LPMSG msg);
VXP_API HWND GetDlgItem(HWND dialog, int item_id);
VXP_API int GetDlgCtrlID(HWND window);
VXP_API BOOL SetDlgItemTextW(HWND dialog, int item_id, LPCWSTR text);
VXP_API UINT GetDlgItemTextW(HWND dialog, int item_id, LPWSTR buffer, int size);
VXP_API BOOL SetDlgItemInt(HWND dialog, int item_id, UINT value, BOOL is_signed);
// Leading and trailing blanks allowed; *translated FALSE for no number or an overflow.
VXP_API UINT GetDlgItemInt(HWND dialog, int item_id, BOOL* translated, BOOL is_signed);
VXP_API BOOL CheckDlgButton(HWND dialog, int item_id, UINT check);
VXP_API UINT IsDlgButtonChecked(HWND dialog, int item_id);
VXP_API BOOL CheckRadioButton(HWND dialog, int first_id, int last_id, int check_id);
VXP_API HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
VXP_API HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
// Dialog units to pixels with the dialog's font (base units of its average character).
VXP_API BOOL MapDialogRect(HWND dialog, LPRECT rect);
// The system font's base units: width in the low word, height in the high word.
VXP_API LONG GetDialogBaseUnits();
#define BST_UNCHECKED 0x0000u
#define BST_CHECKED 0x0001u
#define BST_INDETERMINATE 0x0002u

// ---- Message boxes as windows, help, beeps, menus, icons, cursors (msgbox.cpp,
// win_resource.cpp) ----
VXP_API BOOL MessageBeep(UINT type);
#define HELP_CONTEXT 0x0001u
#define HELP_QUIT 0x0002u
#define HELP_INDEX 0x0003u
#define HELP_CONTENTS 0x0003u
#define HELP_HELPONHELP 0x0004u
#define HELP_SETINDEX 0x0005u
#define HELP_CONTEXTPOPUP 0x0008u
#define HELP_FINDER 0x000Bu
#define HELP_WM_HELP 0x000Cu
#define HELP_CONTEXTMENU 0x000Au
#define HELP_SETPOPUP_POS 0x000Du
// Recorded (help file, command, data); TRUE.
VXP_API BOOL WinHelpW(HWND window, LPCWSTR help_file, UINT command, ULONG_PTR data);

#define IDC_ARROW MAKEINTRESOURCEW(32512)
#define IDC_IBEAM MAKEINTRESOURCEW(32513)
#define IDC_WAIT MAKEINTRESOURCEW(32514)
#define IDC_CROSS MAKEINTRESOURCEW(32515)
#define IDC_UPARROW MAKEINTRESOURCEW(32516)
#define IDC_SIZENWSE MAKEINTRESOURCEW(32642)
#define IDC_SIZENESW MAKEINTRESOURCEW(32643)
#define IDC_SIZEWE MAKEINTRESOURCEW(32644)
#define IDC_SIZENS MAKEINTRESOURCEW(32645)
#define IDC_SIZEALL MAKEINTRESOURCEW(32646)
#define IDC_NO MAKEINTRESOURCEW(32648)
#define IDC_HAND MAKEINTRESOURCEW(32649)
#define IDC_APPSTARTING MAKEINTRESOURCEW(32650)
#define IDC_HELP MAKEINTRESOURCEW(32651)
#define IDI_APPLICATION MAKEINTRESOURCEW(32512)
#define IDI_HAND MAKEINTRESOURCEW(32513)
#define IDI_QUESTION MAKEINTRESOURCEW(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCEW(32515)
#define IDI_ASTERISK MAKEINTRESOURCEW(32516)
#define IDI_WINLOGO MAKEINTRESOURCEW(32517)
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_ERROR IDI_HAND
#define IDI_INFORMATION IDI_ASTERISK
// A null instance with an IDC_ / IDI_ id: the system's; else the module's RT_GROUP_CURSOR /
// RT_GROUP_ICON (or RT_CURSOR / RT_ICON) resource. Shared: never freed.
VXP_API HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);
VXP_API HICON LoadIconW(HINSTANCE instance, LPCWSTR name);
VXP_API BOOL DestroyIcon(HICON icon);
VXP_API BOOL DestroyCursor(HCURSOR cursor);

#define MF_STRING 0x00000000u
#define MF_ENABLED 0x00000000u
#define MF_BYCOMMAND 0x00000000u
#define MF_UNCHECKED 0x00000000u
#define MF_GRAYED 0x00000001u
#define MF_DISABLED 0x00000002u
#define MF_CHECKED 0x00000008u
#define MF_POPUP 0x00000010u
#define MF_MENUBARBREAK 0x00000020u
#define MF_MENUBREAK 0x00000040u
#define MF_OWNERDRAW 0x00000100u
#define MF_BYPOSITION 0x00000400u
#define MF_SEPARATOR 0x00000800u
#define MF_DEFAULT 0x00001000u
#define TPM_LEFTBUTTON 0x0000u
#define TPM_RIGHTBUTTON 0x0002u
#define TPM_LEFTALIGN 0x0000u
#define TPM_CENTERALIGN 0x0004u
#define TPM_RIGHTALIGN 0x0008u
#define TPM_TOPALIGN 0x0000u
#define TPM_VCENTERALIGN 0x0010u
#define TPM_BOTTOMALIGN 0x0020u
#define TPM_NONOTIFY 0x0080u
#define TPM_RETURNCMD 0x0100u
// Menus from a module's RT_MENU resource (the binary menu template), or made empty.
VXP_API HMENU LoadMenuW(HINSTANCE instance, LPCWSTR name);
VXP_API HMENU CreatePopupMenu();
VXP_API HMENU CreateMenu();
VXP_API BOOL DestroyMenu(HMENU menu);
VXP_API HMENU GetSubMenu(HMENU menu, int position);
VXP_API int GetMenuItemCount(HMENU menu);
VXP_API UINT GetMenuItemID(HMENU menu, int position);
VXP_API BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text);
VXP_API BOOL DeleteMenu(HMENU menu, UINT item, UINT flags);
VXP_API BOOL RemoveMenu(HMENU menu, UINT item, UINT flags);
// Previous state, or (DWORD)-1 for a missing item.
VXP_API DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);
VXP_API BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags);
VXP_API UINT GetMenuState(HMENU menu, UINT item, UINT flags);
VXP_API int GetMenuStringW(HMENU menu, UINT item, LPWSTR buffer, int size, UINT flags);
// Recorded; answers the command a test scripted (VxpScriptMenuCommands), else 0 (dismissed).
// With TPM_RETURNCMD the command is returned; else it is posted as WM_COMMAND to window and
// the call returns TRUE when one was chosen.
VXP_API BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND window,
                            const RECT* rect);

// ---- The platform's own calls for tests (no Windows counterpart) ----
// Clicks (down then up) at a point: in the client coordinates of window, or of the screen
// when window is null. Queued as real input on the calling thread: the target is found when
// the message is taken (capture first, else hit testing: hidden windows skipped, disabled ones
// pass the click to nothing, WM_NCHITTEST asked), as a WM_MOUSEMOVE, the button-down and the
// button-up. button: VXP_MOUSE_LEFT or VXP_MOUSE_RIGHT; VXP_MOUSE_DOUBLE makes it a double
// click (down, up, DBLCLK for CS_DBLCLKS classes else down, up).
#define VXP_MOUSE_LEFT 0x0001u
#define VXP_MOUSE_RIGHT 0x0002u
#define VXP_MOUSE_DOUBLE 0x0100u
#define VXP_MOUSE_DOWN_ONLY 0x0200u
#define VXP_MOUSE_UP_ONLY 0x0400u
#define VXP_MOUSE_MOVE_ONLY 0x0800u
VXP_API BOOL VxpSendMouseClick(HWND window, int x, int y, UINT button);
// A key pressed and released (WM_KEYDOWN, WM_KEYUP to the focus window, or to the active
// window when none has the focus), queued on the calling thread; TranslateMessage makes the
// WM_CHAR. flags: VXP_KEY_SHIFT / VXP_KEY_CONTROL hold those keys, VXP_KEY_DOWN_ONLY /
// VXP_KEY_UP_ONLY send one half.
#define VXP_KEY_SHIFT 0x0001u
#define VXP_KEY_CONTROL 0x0002u
#define VXP_KEY_DOWN_ONLY 0x0100u
#define VXP_KEY_UP_ONLY 0x0200u
VXP_API BOOL VxpSendKey(UINT virtual_key, UINT flags);
// A typed character: the key that makes it down, the WM_CHAR (through TranslateMessage), the
// key up; a character with no key of its own comes as VK_PACKET.
VXP_API BOOL VxpSendChar(WCHAR ch);
// Advances the window manager's clock (timers) by ms.
VXP_API void VxpAdvanceClock(DWORD ms);
// Frozen, the window manager's clock stops following real time and moves only by
// VxpAdvanceClock, so a test's timer ticks do not depend on how fast the machine runs.
// Unfrozen, it follows real time again (it jumps forward by the time spent frozen).
VXP_API void VxpFreezeClock(BOOL freeze);
// Dispatches every message the calling thread has (posted, input, paints, due timers), with
// IsDialogMessageW for dialogs; returns how many were dispatched. Stops at WM_QUIT (left in
// the queue) or after limit messages (0: 100000).
VXP_API DWORD VxpPumpMessages(DWORD limit);
// Called on a thread whose message loop found nothing to do (GetMessageW, a modal loop), so a
// test can act inside DialogBoxParamW; null removes it. Per thread.
using VxpIdleHook = void (*)(void* context);
VXP_API void VxpSetIdleHook(VxpIdleHook hook, void* context);
// Paints the window and its children (WM_ERASEBKGND and WM_PAINT in Z order, children after
// their parent) into its top-level window's surface and writes the window's rectangle as a
// PNG (a Windows path).
VXP_API BOOL VxpRenderWindow(HWND window, LPCWSTR png_path);
// ---- Clipboard ----
// One clipboard per process. CF_TEXT (ANSI, code page of the machine) and CF_UNICODETEXT are
// converted into each other on demand, as the system does. SetClipboardData takes over the
// global block (GlobalAlloc); the data handles stay the clipboard's and are freed by
// EmptyClipboard. Without an open clipboard the calls fail with ERROR_CLIPBOARD_NOT_OPEN.
#define CF_TEXT 1u
#define CF_UNICODETEXT 13u
#define ERROR_CLIPBOARD_NOT_OPEN 1418L
// FALSE with ERROR_ACCESS_DENIED while another thread holds it open.
VXP_API BOOL OpenClipboard(HWND new_owner);
VXP_API BOOL CloseClipboard();
VXP_API BOOL EmptyClipboard();
// The block handed over, or null (ERROR_INVALID_PARAMETER for a null block, which would ask
// for delayed rendering: not offered).
VXP_API HANDLE SetClipboardData(UINT format, HANDLE memory);
// Null when the format (or the one it converts from) is not there.
VXP_API HANDLE GetClipboardData(UINT format);
VXP_API BOOL IsClipboardFormatAvailable(UINT format);
// Records of the calls the stand-in only notes: "WinHelpW", "MessageBeep", "FindWindowW",
// "TrackPopupMenu", one line each: the call name, a tab, its arguments as text. Returns the
// number of lines recorded since the last clear; copies up to capacity characters of them
// (lines ended by '\n', terminated).
VXP_API DWORD VxpGetRecordedCalls(LPWSTR buffer, DWORD capacity);
VXP_API void VxpClearRecordedCalls();
// The next count TrackPopupMenu calls choose these commands in order (0: dismissed).
VXP_API void VxpScriptMenuCommands(const UINT* commands, DWORD count);
