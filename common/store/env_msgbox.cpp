// Message boxes: the composer every box of the driver goes through, its wrappers, the
// modeless wait window and the system error box. Owns no state; the composer's three buffers
// live for one call. Never uses a resource string as a format except through the bounded
// formatter with typed arguments, so a string with more directives than arguments, or a
// directive of the wrong kind, prints nothing for them instead of reading stray memory.
#include "common/store/env_msgbox.h"

#include "common/store/env_context.h"
#include "common/store/env_memory.h"
#include "common/store/env_paths.h"
#include "ui64/engine/common/ui_services.h"
#include "vxp/errors.h"
#include "vxp/memory.h"
#include "vxp/system.h"
#include "vxp/text.h"
#include "vxp/user.h"

namespace {

constexpr WCHAR kParagraph[] = u"\r\n\r\n";
constexpr int kMsgExtraBytes = 2048;
constexpr int kBytesPerNumber = 32;

int TextBytes(const WCHAR* s) {
  size_t n = s ? VxpWcsLen(s) : 0;
  return n > 0x10000000 ? -1 : static_cast<int>((n + 1) * sizeof(WCHAR));
}

// Applies the loaded format with the request's argument into out (cap characters); false when
// nothing is to be appended.
bool FormatArgument(const MessageBoxRequest* r, const WCHAR* format, WCHAR* out, size_t cap) {
  VxpFormatArg args[kEnvMsgMaxNumbers] = {};
  size_t count = 0;
  if (r->argKind == kEnvMsgArgText) {
    args[0].kind = VXP_ARG_WSTR;
    args[0].value.ws = static_cast<const WCHAR*>(r->argument);
    count = 1;
  } else if (r->argKind == kEnvMsgArgNumbers) {
    const auto* numbers = static_cast<const uint16_t*>(r->argument);
    // An impossible count formats with the first number only.
    count = r->numberCount >= 1 && r->numberCount <= kEnvMsgMaxNumbers ? r->numberCount : 1;
    for (size_t i = 0; i < count; ++i) {
      args[i].kind = VXP_ARG_UINT;
      args[i].value.u = numbers[i];
    }
  } else {
    return false;
  }
  VxpFormatArgsW(out, cap, format, args, count);  // a cut result keeps what fitted
  return true;
}

HWND OwnerOrActive(HWND owner) { return owner ? owner : GetActiveWindow(); }

// The printer name of the context as a caption; empty without one.
const WCHAR* PrinterCaption(DriverContext* ctx) {
  const WCHAR* name = ctx ? EnvGetPrinterName(ctx) : nullptr;
  return name ? name : u"";
}

}  // namespace

int EnvMessageBoxEx(DriverContext* ctx, const MessageBoxRequest* request, HWND owner) {
  if (!request) return 0;
  const MessageBoxRequest* r = request;
  if ((r->argument && r->argKind == kEnvMsgArgNone) ||
      (r->argKind == kEnvMsgArgNumbers && r->numberCount == 0))
    return 0;

  int prefix_bytes = r->prefix ? TextBytes(r->prefix) : 0;
  int suffix_bytes = r->suffix ? TextBytes(r->suffix) : 0;
  int arg_bytes = 0;
  if (r->argKind == kEnvMsgArgText && r->argument)
    arg_bytes = TextBytes(static_cast<const WCHAR*>(r->argument));
  else if (r->argKind == kEnvMsgArgNumbers)
    arg_bytes = kBytesPerNumber * r->numberCount;
  if (prefix_bytes < 0 || suffix_bytes < 0 || arg_bytes < 0) return 0;
  int bytes = prefix_bytes + arg_bytes + suffix_bytes + kMsgExtraBytes;
  size_t chars = static_cast<size_t>(bytes) / sizeof(WCHAR);

  auto* message = static_cast<WCHAR*>(EnvAllocZeroed(bytes));
  auto* formatted = static_cast<WCHAR*>(EnvAllocZeroed(bytes));
  auto* format = static_cast<WCHAR*>(EnvAllocZeroed(bytes));
  int result = 0;
  if (message && formatted && format) {
    WCHAR caption[kEnvMsgCaptionChars] = {};
    if (r->captionId)
      UiLoadString(ctx, r->captionId, caption, kEnvMsgCaptionChars, 0);
    else
      VxpWcsCopy(caption, kEnvMsgCaptionChars, PrinterCaption(ctx));

    if (r->prefix) {
      VxpWcsCat(message, chars, r->prefix);
      VxpWcsCat(message, chars, kParagraph);
    }
    UiLoadString(ctx, r->textId, format, kEnvMsgFormatChars, 0);
    if (!r->argument)
      VxpWcsCat(message, chars, format);  // shown as written: a '%' stays
    else if (FormatArgument(r, format, formatted, chars))
      VxpWcsCat(message, chars, formatted);
    if (r->suffix) {
      VxpWcsCat(message, chars, kParagraph);
      VxpWcsCat(message, chars, r->suffix);
      VxpWcsCat(message, chars, kParagraph);
    }
    result = MessageBoxW(owner, message, caption,
                         static_cast<UINT>(r->iconFlags) | static_cast<UINT>(r->buttonFlags));
  }
  EnvFreeMemory(message);
  EnvFreeMemory(formatted);
  EnvFreeMemory(format);
  return result;
}

int EnvMessageBoxById(DriverContext* ctx, HWND owner, uint16_t textId, uint16_t iconFlags,
                      uint16_t buttonFlags) {
  MessageBoxRequest r = {};
  r.textId = textId;
  r.iconFlags = iconFlags;
  r.buttonFlags = buttonFlags;
  return EnvMessageBoxEx(ctx, &r, OwnerOrActive(owner));
}

int EnvWarningBoxButtons(DriverContext* ctx, HWND owner, uint16_t textId, uint16_t buttonFlags) {
  return EnvMessageBoxById(ctx, owner, textId, MB_ICONWARNING, buttonFlags);
}

int EnvWarningBox(DriverContext* ctx, HWND owner, uint16_t textId) {
  return EnvWarningBoxButtons(ctx, owner, textId, MB_OK);
}

int EnvWarningBoxOkCancel(DriverContext* ctx, HWND owner, uint16_t textId) {
  return EnvWarningBoxButtons(ctx, owner, textId, MB_OKCANCEL);
}

int EnvWarningBoxWithText(DriverContext* ctx, HWND owner, uint16_t textId, const WCHAR* text) {
  MessageBoxRequest r = {};
  r.textId = textId;
  r.iconFlags = MB_ICONWARNING;
  r.buttonFlags = MB_OK;
  r.argKind = kEnvMsgArgText;
  r.argument = text;
  return EnvMessageBoxEx(ctx, &r, OwnerOrActive(owner));
}

HWND EnvShowModelessMessage(DriverContext* ctx, HWND window, uint16_t textId) {
  if (!ctx || !ctx->work) return nullptr;
  HMODULE module = UiGetResourceModule(ctx);
  if (!module) return nullptr;
  HWND message = CreateDialogParamW(module, MAKEINTRESOURCEW(kEnvModelessDialogId),
                                    GetActiveWindow(), nullptr, 0);
  if (!message) return nullptr;
  SetWindowTextW(message, PrinterCaption(ctx));
  UiLoadString(ctx, textId, ctx->work->scratchText, kWorkScratchChars, 0);
  SetDlgItemTextW(message, kEnvModelessTextId, ctx->work->scratchText);
  if (window) EnableWindow(window, FALSE);
  return message;
}

void EnvCloseModelessMessage(HWND window, HWND messageWindow) {
  if (window) EnableWindow(window, TRUE);
  if (messageWindow) DestroyWindow(messageWindow);
}

int EnvShowSystemErrorBox(DriverContext* ctx, DWORD errorCode, HWND owner) {
  WCHAR* text = nullptr;
  DWORD n = FormatMessageW(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
      nullptr, errorCode, LANG_USER_DEFAULT, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  if (n > 0 && text) MessageBoxW(OwnerOrActive(owner), text, PrinterCaption(ctx), MB_ICONWARNING);
  if (text) LocalFree(text);
  return 1;
}
