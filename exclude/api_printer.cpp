// The printer behind a handle and its driver files: reopening the printer by its stored name
// for one call, the driver defaults ini with its optional feature bits, and the bidirectional
// state a settings session takes over. Keeps no state: the ini is read again at every test.
// Every path it builds is bounded by the caller's capacity; a path that does not fit is empty.
#include <cstring>

#include "common/items/dm_fields.h"
#include "common/store/env_file.h"
#include "common/store/env_memory.h"
#include "common/store/env_spooler.h"
#include "exclude/api_internal.h"
#include "ui64/setup/common/inst_services.h"
#include "vxp/spool.h"
#include "vxp/text.h"

namespace {

constexpr WCHAR kApiSection[] = u"VRAXAPI";
constexpr WCHAR kFunc1Key[] = u"VRAXAPIFunc1";

uint32_t Length(const WCHAR* s, uint32_t cap) {
  uint32_t n = 0;
  while (n < cap && s[n]) ++n;
  return n;
}

// Copies head then tail into out; false (out empty) when they do not fit with the terminator.
bool Join(WCHAR* out, uint32_t capacity, const WCHAR* head, uint32_t head_len, const WCHAR* tail,
          uint32_t tail_len) {
  if (head_len + tail_len + 1 > capacity) {
    out[0] = 0;
    return false;
  }
  std::memcpy(out, head, head_len * sizeof(WCHAR));
  std::memcpy(out + head_len, tail, tail_len * sizeof(WCHAR));
  out[head_len + tail_len] = 0;
  return true;
}

int32_t ReadFunc1Of(DriverContext* ctx) {
  if (!ctx) return 0;
  return ApiReadFunc1(ctx->printer, kApiSection, kFunc1Key);
}

}  // namespace

int32_t ApiReopenPrinter(DriverContext* ctx, HANDLE* out, PRINTER_DEFAULTSW* defaults) {
  if (!ctx || !ctx->work || !out) return 0;
  WCHAR* name = ctx->work->printerName;
  if (Length(name, kWorkPathChars) == 0 || Length(name, kWorkPathChars) == kWorkPathChars)
    return 0;
  HANDLE printer = nullptr;
  if (!OpenPrinterW(name, &printer, defaults) || !printer) return 0;
  ctx->printer = printer;
  ctx->printer2 = printer;
  *out = printer;
  return 1;
}

uint32_t ApiGetDriverDirectory(HANDLE printer, WCHAR* out, uint32_t capacity) {
  if (!out || capacity == 0) return 0;
  out[0] = 0;
  if (!printer) return 0;
  auto* info = static_cast<DRIVER_INFO_3W*>(EnvGetPrinterDriverInfo(printer, 3));
  if (!info) return 0;
  uint32_t len = 0;
  if (info->pDriverPath) {
    const WCHAR* path = info->pDriverPath;
    const uint32_t n = Length(path, 0xFFFF);
    uint32_t cut = 0;  // just after the last backslash
    for (uint32_t i = 0; i < n; ++i)
      if (path[i] == u'\\') cut = i + 1;
    if (Join(out, capacity, path, cut, u"", 0)) len = cut;
  }
  EnvFreeMemory(info);
  return len;
}

uint32_t ApiGetDriverIniPath(HANDLE printer, WCHAR* out, uint32_t capacity) {
  if (!out || capacity == 0) return 0;
  out[0] = 0;
  const WCHAR* name = g_EnvModelRecord.defaultsIniName;
  if (!name || !name[0]) return 0;
  const uint32_t name_len = Length(name, kWorkPathChars);
  // A whole path ("C:\...") is used as it stands.
  if (name_len > 1 && name[1] == u':')
    return Join(out, capacity, name, name_len, u"", 0) ? name_len : 0;
  // Without the driver's folder the bare name is left, which the profile functions look up
  // in the Windows folder.
  WCHAR dir[kWorkPathChars] = {};
  const uint32_t dir_len = ApiGetDriverDirectory(printer, dir, kWorkPathChars);
  return Join(out, capacity, dir, dir_len, name, name_len) ? dir_len + name_len : 0;
}

int32_t ApiReadPrinterIniInt(HANDLE printer, const WCHAR* section, const WCHAR* key,
                             int32_t fallback) {
  if (!section || !key) return fallback;
  WCHAR path[kWorkPathChars] = {};
  if (ApiGetDriverIniPath(printer, path, kWorkPathChars) == 0) return fallback;
  // A negative value comes back as its bit pattern.
  return static_cast<int32_t>(EnvIniGetInt(section, key, fallback, path));
}

int32_t ApiReadFunc1(HANDLE printer, const WCHAR* section, const WCHAR* key) {
  return ApiReadPrinterIniInt(printer, section, key, 0);
}

int32_t ApiHasFunc1Bit0(DriverContext* ctx) { return (ReadFunc1Of(ctx) & 0x1) ? 1 : 0; }

int32_t ApiHasFunc1Bit1(DriverContext* ctx) { return (ReadFunc1Of(ctx) & 0x2) ? 1 : 0; }

int32_t ApiHasFunc1Bit2(DriverContext* ctx) { return (ReadFunc1Of(ctx) & 0x4) ? 1 : 0; }

int32_t ApiHasFunc1Bits(DriverContext* ctx, uint32_t mask) {
  return (static_cast<uint32_t>(ReadFunc1Of(ctx)) & mask) ? 1 : 0;
}

int32_t ApiRefreshBidiState(DriverContext* ctx, int32_t query) {
  if (!ctx || !ctx->work || !ctx->settings) return 0;
  // What the information file remembers for the printer decides, unless the settings come from
  // a server; else the printer data flag does.
  bool on = false;
  if (DmGetVdmServerClientMode(ctx) != 1 && BidiHasInfoFileFlag(ctx))
    on = BidiIsInfoFileFlagOn(ctx) != 0;
  else
    on = BidiIsFlagOn(ctx->printer, ctx) != 0;
  if (on) return BidiSetSupportState(ctx);
  if (query) return BidiRefreshQuietly(ctx);
  DmSetVdmBiDirect(ctx, 0);
  return 0;
}

ApiReopenedPrinter::ApiReopenedPrinter(DriverContext* ctx, PRINTER_DEFAULTSW* defaults)
    : ctx_(ctx) {
  if (!ctx) return;
  savedPrinter_ = ctx->printer;
  savedPrinter2_ = ctx->printer2;
  HANDLE h = nullptr;
  if (ApiReopenPrinter(ctx, &h, defaults)) handle_ = h;
}

ApiReopenedPrinter::~ApiReopenedPrinter() {
  if (!handle_) return;
  ClosePrinter(handle_);
  ctx_->printer = savedPrinter_;
  ctx_->printer2 = savedPrinter2_;
}
