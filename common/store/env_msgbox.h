// Message boxes of the user interface: one composer (an optional prefix paragraph, a resource
// string used as a format with one text or up to eight numbers, an optional suffix paragraph)
// and the wrappers over it, the modeless "please wait" window and the system's text for an
// error code. Owns no state. Never hands a resource string to a formatter that could read
// more arguments than it was given.
#pragma once

#include <cstdint>

#include "vxp/types.h"

struct DriverContext;

// Argument kinds of a MessageBoxRequest.
constexpr uint16_t kEnvMsgArgNone = 0;
constexpr uint16_t kEnvMsgArgText = 1;     // one wide string
constexpr uint16_t kEnvMsgArgNumbers = 2;  // 1 to 8 unsigned 16-bit numbers
constexpr int kEnvMsgMaxNumbers = 8;

// Resource ids of the modeless message window and its text control.
constexpr uint16_t kEnvModelessDialogId = 4006;
constexpr uint16_t kEnvModelessTextId = 5005;

// Capacities (characters with the terminator) of the strings a box loads.
constexpr int kEnvMsgFormatChars = 1024;
constexpr int kEnvMsgCaptionChars = 261;

struct MessageBoxRequest {
  uint16_t textId;       // the resource string: the message or its format
  uint16_t captionId;    // the caption's resource string; 0 = the printer's name
  uint16_t iconFlags;    // MB_ICON*
  uint16_t buttonFlags;  // MB_OK, MB_OKCANCEL, ...
  const WCHAR* prefix;   // paragraph before the text, or null
  uint16_t argKind;      // kEnvMsgArg*
  uint16_t numberCount;  // for kEnvMsgArgNumbers
  const void* argument;  // the wide string, or an array of uint16_t numbers
  const WCHAR* suffix;   // paragraph after the text, or null
};

// Composes and shows the box; the MessageBoxW result, 0 when the request is refused (an
// argument without a kind, numbers without a count) or memory runs out.
int EnvMessageBoxEx(DriverContext* ctx, const MessageBoxRequest* request, HWND owner);
// Captioned with the printer name, no argument. A null owner means the active window.
int EnvMessageBoxById(DriverContext* ctx, HWND owner, uint16_t textId, uint16_t iconFlags,
                      uint16_t buttonFlags);
// MB_ICONWARNING with the given buttons / MB_OK / MB_OKCANCEL.
int EnvWarningBoxButtons(DriverContext* ctx, HWND owner, uint16_t textId, uint16_t buttonFlags);
int EnvWarningBox(DriverContext* ctx, HWND owner, uint16_t textId);
int EnvWarningBoxOkCancel(DriverContext* ctx, HWND owner, uint16_t textId);
// MB_ICONWARNING, MB_OK, the text id's string formatted with text as its one argument.
int EnvWarningBoxWithText(DriverContext* ctx, HWND owner, uint16_t textId, const WCHAR* text);
// Shows dialog 4006 of the UI resource module modeless, captioned with the printer name and
// showing the text id's string in control 5005; disables window (when given). Returns the
// message window, null when it cannot be made.
HWND EnvShowModelessMessage(DriverContext* ctx, HWND window, uint16_t textId);
// Enables window again (when given) and destroys the message window.
void EnvCloseModelessMessage(HWND window, HWND messageWindow);
// Shows the system's text for the error code in a warning box captioned with the printer
// name; nothing when the system has no text. Returns 1.
int EnvShowSystemErrorBox(DriverContext* ctx, DWORD errorCode, HWND owner);
