// The job-information plug-in link: loading NRVJC64.DLL from the driver directory, the one
// connection a context holds to it, and the identity items read from it, written to it, cleared
// in the settings or mirrored in printer data. The plug-in is optional: when it is missing or
// refuses, the operations answer its code and leave the settings alone; no message is shown.
// Never trusts a size the plug-in reports: every answer is bounded by the buffer it goes into.
// Passwords pass through here: every exchange buffer is wiped before it goes, and neither a
// password nor the network key is ever written to printer data.
#include "ui64/setup/common/inst_services.h"

#include <cstddef>
#include <cstdint>

#include "common/base/context.h"
#include "common/base/jc_interface.h"
#include "common/items/cap_switches.h"
#include "common/items/dm_fields.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_query.h"
#include "common/store/env_lang.h"
#include "common/store/env_memory.h"
#include "common/store/env_paths.h"
#include "common/store/stg_item_io.h"
#include "common/store/stg_user_code.h"
#include "ui64/engine/common/ui_services.h"
#include "vxp/errors.h"
#include "vxp/module.h"
#include "vxp/spool.h"
#include "vxp/system.h"

namespace {

constexpr WCHAR kPluginFileW[] = u"NRVJC64.DLL";
// The interface versions the driver accepts, tried in this order.
constexpr DWORD kAcceptedVersions[] = {kJcVersionItems};
// A plug-in that claims to need more than this for one value is taken as broken.
constexpr DWORD kPlgJcMaxAnswerBytes = 64 * 1024;

// Kinds with a value form of their own.
constexpr uint32_t kKindTelLine = 7;
constexpr uint32_t kKindProduct = 256;
constexpr uint32_t kKindDriverVersion = 257;
constexpr uint32_t kKindLanguage = 258;
constexpr WCHAR kProductName[] = u"VRAX";
// The exchange buffer of the number and identity kinds, in characters.
constexpr uint32_t kNumberChars = 16;

// One kind of the plug-in and the setting item it travels with; capacity is the exchange
// buffer in wide characters, terminator included (0: the kind goes as a number).
struct JcKindEntry {
  uint32_t kind;
  uint32_t bit;
  uint32_t itemId;
  uint32_t capacity;
};

// Row n answers mask bit n; every mask operation walks the rows in this order.
constexpr JcKindEntry kKinds[] = {
    {1, 0x1, kItmId_vdmUserCode, 9},
    {2, 0x2, kItmId_vdmOwnerName, 17},
    {3, 0x4, kItmId_vdmJOBPassword, 9},
    {4, 0x8, kItmId_vdmUserID, 9},
    {5, 0x10, kItmId_vdmDocumentName, 17},
    {6, 0x20, kItmId_vdmTelNo, 65},
    {kKindTelLine, 0x40, kItmId_vdmTelLine, kNumberChars},
    {8, 0x80, kItmId_vdmStoredPassword, 9},
    {kKindProduct, 0x100, 0, kNumberChars},
    {kKindDriverVersion, 0x200, kItmId_wdmDriverVersion, kNumberChars},
    {kKindLanguage, 0x400, kItmId_vdmLanguageID, 0},
    {9, 0x800, kItmId_wdmAuthenticationUserName, 129},
    {10, 0x1000, kItmId_wdmAuthenticationPassword, 193},
    {11, 0x2000, kItmId_wdmAuthenticationNetworkKey, 33},
};
constexpr uint32_t kMaxChars = 193;

constexpr bool KindTableIsOrdered() {
  uint32_t row = 0;
  for (const JcKindEntry& e : kKinds) {
    if (e.bit != (1u << row) || e.capacity > kMaxChars) return false;
    ++row;
  }
  return true;
}
static_assert(KindTableIsOrdered(), "row n of the kind table must answer mask bit n");

const JcKindEntry* FindKind(uint32_t kind) {
  for (const JcKindEntry& e : kKinds)
    if (e.kind == kind) return &e;
  return nullptr;
}

// Kinds 256-258 are the driver's identity: sent only, never read, cleared or mirrored.
bool IsSentOnly(const JcKindEntry& e) { return (e.bit & kPlgJcMaskDriverIdentity) != 0; }
bool IsSecret(const JcKindEntry& e) { return (e.bit & kPlgJcMaskSecrets) != 0; }

JcPluginState* State(DriverContext* ctx) {
  return ctx && ctx->work ? &ctx->work->jcPlugin : nullptr;
}

// The state of a context with an open link and its table, else null.
JcPluginState* Linked(DriverContext* ctx) {
  JcPluginState* s = State(ctx);
  return s && s->link && s->table ? s : nullptr;
}

void Wipe(void* p, size_t n) {
  volatile auto* b = static_cast<volatile unsigned char*>(p);
  for (size_t i = 0; i < n; ++i) b[i] = 0;
}

// The exchange buffer of one kind, wiped whenever it goes out of scope.
struct ExchangeBuffer {
  WCHAR text[kMaxChars] = {};
  ~ExchangeBuffer() { Wipe(text, sizeof text); }
};

// Leading white space, an optional sign, then digits up to the first other character; no
// digits give 0, and a number beyond 32 bits stops at the 32-bit limit.
int64_t ParseDecimal(const WCHAR* text) {
  while (*text == u' ' || (*text >= u'\t' && *text <= u'\r')) ++text;
  bool negative = false;
  if (*text == u'+' || *text == u'-') negative = *text++ == u'-';
  int64_t value = 0;
  for (; *text >= u'0' && *text <= u'9'; ++text) {
    value = value * 10 + (*text - u'0');
    if (value > INT32_MAX) value = INT32_MAX + int64_t{negative};
  }
  return negative ? -value : value;
}

void FormatDecimal(uint64_t value, WCHAR* out, size_t chars) {
  WCHAR digits[24] = {};
  size_t n = 0;
  do {
    digits[n++] = static_cast<WCHAR>(u'0' + value % 10);
    value /= 10;
  } while (value && n < 24);
  size_t i = 0;
  while (n > 0 && i + 1 < chars) out[i++] = digits[--n];
  if (chars > 0) out[i] = 0;
}

// The language id kind 258 and the language property carry: the display language's row.
uint16_t DisplayLanguage(DriverContext* ctx, uint16_t* sub) {
  *sub = 0;
  return EnvGetLangIdOfLanguage(static_cast<uint32_t>(ItmGetValue(ctx, kItmId_vdmLanguageID,
                                                                  nullptr)),
                                sub);
}

// The second read of a value the sizing read found needed bytes for, bounded by the kind's
// buffer; a value larger than the buffer goes through a block of its own size and is cut.
// Returns the read's code (ERROR_NOT_ENOUGH_MEMORY when no block could be had).
DWORD ReadValue(const JcPluginState& s, const JcKindEntry& e, DWORD needed, WCHAR* buffer) {
  DWORD got = 0;
  DWORD r;
  if (needed <= e.capacity * sizeof(WCHAR)) {
    r = s.table->getItem(s.link, e.kind, kJcFormText, buffer, needed, &got);
  } else {
    // Whole characters, so an odd size never leaves half a character unread.
    const DWORD chars = (needed + 1) / sizeof(WCHAR);
    auto* block = static_cast<WCHAR*>(EnvAllocZeroed(static_cast<int32_t>(chars * sizeof(WCHAR))));
    if (!block) return ERROR_NOT_ENOUGH_MEMORY;
    r = s.table->getItem(s.link, e.kind, kJcFormText, block, needed, &got);
    for (uint32_t i = 0; i + 1 < e.capacity; ++i) buffer[i] = block[i];
    Wipe(block, chars * sizeof(WCHAR));
    EnvFreeMemory(block);
  }
  // Also when the plug-in filled the whole buffer.
  buffer[e.capacity - 1] = 0;
  return r;
}

// Walks the kinds of mask in table order; results are ignored, so one failing kind does not
// stop the others.
template <class Op>
void ForEachKind(uint32_t mask, Op op) {
  for (const JcKindEntry& e : kKinds)
    if (mask & e.bit) op(e.kind);
}

// The kinds a transfer over the link may carry: the authentication kinds only in a build with
// the authentication feature (every build has it).
uint32_t LinkKinds(DriverContext* ctx, uint32_t mask) {
  return PgIsFeatureSupported(ctx, kPgFeatureAuthentication, 0) ? mask
                                                                 : mask & ~kPlgJcMaskFeature0;
}

void GetKinds(DriverContext* ctx, uint32_t mask) {
  ForEachKind(LinkKinds(ctx, mask), [ctx](uint32_t kind) { PlgJcGetItem(ctx, kind); });
}

void SetKinds(DriverContext* ctx, uint32_t mask, uint32_t mode) {
  ForEachKind(LinkKinds(ctx, mask), [ctx, mode](uint32_t kind) { PlgJcSetItem(ctx, kind, mode); });
}

struct RequestRow {
  uint32_t code;
  DWORD (*run)(DriverContext* ctx, uint32_t kind_mask);
};

constexpr RequestRow kRequests[] = {
    {kPlgJcReqOpen, [](DriverContext* ctx, uint32_t) { return PlgJcOpen(ctx); }},
    {kPlgJcReqClose, [](DriverContext* ctx, uint32_t) { return PlgJcClose(ctx); }},
    {kPlgJcReqGet, PlgJcGetItems},
    {kPlgJcReqSet, PlgJcSetItems},
    {kPlgJcReqReset, PlgJcResetItems},
    {kPlgJcReqReadOnce, PlgJcReadItemsOnce},
    {kPlgJcReqWriteOnce, PlgJcWriteItemsOnce},
    {kPlgJcReqResetFlags, [](DriverContext* ctx, uint32_t) { return PlgJcResetUserCodeFlags(ctx); }},
};

// The kinds a deleted connection takes away from the plug-in; the fax number, fax line and
// network key belong to the machine, not to the user, and stay.
constexpr uint32_t kConnectionKinds[] = {2, 3, 4, 5, 8, 9, 10};
constexpr uint32_t kPrinterKinds[] = {kKindProduct, kKindDriverVersion, kKindLanguage};

}  // namespace

DWORD PlgJcRequest(DriverContext* ctx, uint32_t code, uint32_t kind_mask) {
  for (const RequestRow& row : kRequests)
    if (row.code == code) return row.run(ctx, kind_mask);
  return 0;
}

// ---- Loading and the link ----

DWORD PlgJcLoad(DriverContext* ctx) {
  JcPluginState* s = State(ctx);
  if (!s) return ERROR_INVALID_PARAMETER;
  if (!s->module) {
    *s = {};
    const WCHAR* path = EnvGetDriverDirFilePath(ctx, kPluginFileW);
    if (path && path[0]) s->module = LoadLibraryW(path);
    if (!s->module) {
      const DWORD error = GetLastError();
      return error ? error : ERROR_MOD_NOT_FOUND;
    }
  }
  // A module already loaded is asked for its entries and interface again (the earlier table
  // is not given back first).
  s->getInterface =
      reinterpret_cast<PFN_JCGetInterface>(GetProcAddress(s->module, kJcGetInterfaceName));
  s->disposeInterface =
      reinterpret_cast<PFN_JCDisposeInterface>(GetProcAddress(s->module, kJcDisposeInterfaceName));
  s->table = nullptr;
  DWORD r = 0;
  if (!s->getInterface || !s->disposeInterface) {
    r = GetLastError();
    if (r == 0) r = ERROR_PROC_NOT_FOUND;
  } else {
    for (DWORD version : kAcceptedVersions) {
      s->version = static_cast<uint16_t>(version);
      void* table = nullptr;
      r = s->getInterface(version, &table);
      // A plug-in that says yes without a table has not granted anything.
      if (r == 0 && !table) r = ERROR_INVALID_DATA;
      if (r == 0) {
        s->table = static_cast<JcItemsTable*>(table);
        break;
      }
    }
  }
  if (r != 0) PlgJcUnload(ctx);
  return r;
}

DWORD PlgJcUnload(DriverContext* ctx) {
  JcPluginState* s = State(ctx);
  if (!s) return 0;
  if (s->getInterface && s->disposeInterface && s->table) s->disposeInterface(s->table);
  s->getInterface = nullptr;
  s->disposeInterface = nullptr;
  s->table = nullptr;
  if (s->module) {
    FreeLibrary(s->module);
    s->module = nullptr;
    // A link of an unloaded plug-in is dead: forgetting it keeps a later open from taking it
    // for a live one and calling into freed code.
    s->link = nullptr;
  }
  return 0;
}

DWORD PlgJcOpenLink(DriverContext* ctx) {
  JcPluginState* s = State(ctx);
  if (!s) return ERROR_INVALID_PARAMETER;
  if (s->link) return 0;
  if (!s->table || !s->table->open) return kJcBadKind;
  const WCHAR* printer = EnvGetPrinterName(ctx);
  HANDLE link = nullptr;
  const DWORD r = s->table->open(printer ? printer : u"", &link);
  // A failed open never leaves a handle, and a "success" without one is no link.
  if (r != 0) return r;
  if (!link) return ERROR_INVALID_HANDLE;
  s->link = link;
  return 0;
}

DWORD PlgJcCloseLink(DriverContext* ctx) {
  JcPluginState* s = State(ctx);
  if (!s || !s->link) return 0;
  const DWORD r = s->table && s->table->close ? s->table->close(s->link) : 0;
  s->link = nullptr;
  return r;
}

DWORD PlgJcOpen(DriverContext* ctx) {
  const DWORD r = PlgJcLoad(ctx);
  return r != 0 ? r : PlgJcOpenLink(ctx);
}

DWORD PlgJcClose(DriverContext* ctx) {
  PlgJcCloseLink(ctx);
  PlgJcUnload(ctx);
  return 0;
}

// ---- Single kinds ----

DWORD PlgJcGetItem(DriverContext* ctx, uint32_t kind) {
  if (!State(ctx)) return kJcBadKind;
  const JcPluginState* s = Linked(ctx);
  if (!s) return 0;
  const JcKindEntry* e = FindKind(kind);
  if (!e || IsSentOnly(*e)) return kJcBadKind;
  SettingItem* row = ItmFindById(ctx, e->itemId);
  if (!row || !s->table->getItemFlags || !s->table->getItem) return kJcBadKind;

  DWORD flags = 0;
  DWORD r = s->table->getItemFlags(s->link, kind, &flags);
  if (r != 0) return r;
  if (!(flags & kJcItemFlagHasValue)) return 0;
  DWORD needed = 0;
  r = s->table->getItem(s->link, kind, kJcFormText, nullptr, 0, &needed);
  if ((r != kJcOk && r != kJcMoreData) || needed == 0) return r;
  if (needed > kPlgJcMaxAnswerBytes) return kJcBadKind;

  ExchangeBuffer buffer;
  // The value counts whatever the second read answered.
  r = ReadValue(*s, *e, needed, buffer.text);
  if (buffer.text[0] == 0) return r;  // an empty value never overwrites the setting
  if (kind == kKindTelLine) {
    // A one-byte item: "-1" keeps 255, "300" keeps 44.
    ItmSetItemValue(ctx, row, static_cast<uint64_t>(ParseDecimal(buffer.text)));
  } else {
    ItmSetItemText(ctx, row, buffer.text);
  }
  return r;
}

DWORD PlgJcSetItem(DriverContext* ctx, uint32_t kind, uint32_t mode) {
  if (!State(ctx)) return kJcBadKind;
  const JcPluginState* s = Linked(ctx);
  if (!s) return 0;
  const JcKindEntry* e = FindKind(kind);
  if (!e) return kJcBadKind;
  SettingItem* row = e->itemId ? ItmFindById(ctx, e->itemId) : nullptr;
  if ((e->itemId && !row) || !s->table->setItem) return kJcBadKind;

  if (mode == kPlgJcReqReset && !IsSentOnly(*e)) {
    if (kind == kKindTelLine)
      ItmSetItemValue(ctx, row,
                      static_cast<uint64_t>(MdlGetFeatureDefault(kItmId_vdmTelLine, ctx)));
    else
      ItmSetItemText(ctx, row, u"");
  }

  if (kind == kKindLanguage) {
    uint16_t sub = 0;
    const uint16_t primary = DisplayLanguage(ctx, &sub);
    const uint32_t number = PlgJcLanguageId(primary, sub);
    return s->table->setItem(s->link, kind, kJcFormNumber, &number, sizeof number);
  }

  ExchangeBuffer buffer;
  if (kind == kKindProduct) {
    // Always the product name, whatever the settings say.
    for (size_t i = 0; kProductName[i]; ++i) buffer.text[i] = kProductName[i];
  } else if (kind == kKindTelLine) {
    FormatDecimal(ItmGetValue(ctx, e->itemId, nullptr), buffer.text, e->capacity);
  } else {
    ItmGetItemText(ctx, row, buffer.text, static_cast<int>(e->capacity));
  }
  if (kind == kKindDriverVersion) {
    // A feature module may put its own version text in; whatever it wrote, the driver sends
    // its own 16 characters with the last one ending the text.
    UcfJobInfoTextRecord record = {buffer.text, e->capacity};
    UiRaiseUcfEvent(ctx, kUcfEvJobInfoText, &record);
    buffer.text[e->capacity - 1] = 0;
  }
  // The whole buffer goes, not just the text: the plug-in reads a fixed field per kind.
  return s->table->setItem(s->link, kind, kJcFormText, buffer.text,
                           e->capacity * static_cast<DWORD>(sizeof(WCHAR)));
}

DWORD PlgJcClearItem(DriverContext* ctx, uint32_t kind) {
  if (!State(ctx)) return kJcBadKind;
  const JcKindEntry* e = FindKind(kind);
  if (!e || IsSentOnly(*e)) return kJcBadKind;
  SettingItem* row = ItmFindById(ctx, e->itemId);
  if (!row) return kJcBadKind;
  if (kind == kKindTelLine)
    ItmSetItemValue(ctx, row, 0);
  else
    ItmSetItemText(ctx, row, u"");
  return 0;
}

DWORD PlgJcReadItemFromPrinterData(DriverContext* ctx, uint32_t kind) {
  if (!State(ctx)) return kJcBadKind;
  const JcKindEntry* e = FindKind(kind);
  // Passwords and the network key are never kept in printer data, so there is nothing to read.
  if (!e || IsSentOnly(*e) || IsSecret(*e)) return kJcBadKind;
  StgReadItemFromPrinterDataByName(ctx->printer, ctx, ItmFindById(ctx, e->itemId));
  return 0;
}

DWORD PlgJcWriteItemToPrinterData(DriverContext* ctx, uint32_t kind) {
  if (!State(ctx)) return kJcBadKind;
  const JcKindEntry* e = FindKind(kind);
  if (!e || IsSentOnly(*e)) return kJcBadKind;
  if (IsSecret(*e)) {
    // Printer data can be read by every user of the printer: a secret goes to the plug-in
    // only, and a clear copy an older driver left under the name is removed.
    const WCHAR* name = ItmGetName(ctx, e->itemId);
    if (ctx->printer && name) DeletePrinterDataW(ctx->printer, const_cast<LPWSTR>(name));
    return kJcBadKind;
  }
  StgWriteItemToPrinterDataByName(ctx->printer, ctx, ItmFindById(ctx, e->itemId));
  return 0;
}

DWORD PlgJcSendRequest(DriverContext* ctx, uint32_t kind) {
  const JcPluginState* s = Linked(ctx);
  if (!s) return 0;
  if (!s->table->deleteItem) return kJcBadKind;
  return s->table->deleteItem(s->link, kind);
}

DWORD PlgJcSetLanguage(DriverContext* ctx) {
  const JcPluginState* s = Linked(ctx);
  if (!s) return 0;
  if (!s->table->setProperty) return kJcBadKind;
  JcLanguageBlock block = {sizeof(JcLanguageBlock), 0, 0};
  block.primary = DisplayLanguage(ctx, &block.sub);
  return s->table->setProperty(s->link, kJcPropertyLanguage, &block);
}

uint32_t PlgJcLanguageId(uint16_t primary, uint16_t sub) {
  return (static_cast<uint32_t>(sub) << 10) | primary;
}

// ---- Mask operations ----

DWORD PlgJcGetItems(DriverContext* ctx, uint32_t kind_mask) {
  if (State(ctx)) GetKinds(ctx, kind_mask);
  return 0;
}

DWORD PlgJcSetItems(DriverContext* ctx, uint32_t kind_mask) {
  if (State(ctx)) SetKinds(ctx, kind_mask, kPlgJcReqSet);
  return 0;
}

DWORD PlgJcResetItems(DriverContext* ctx, uint32_t kind_mask) {
  if (State(ctx)) SetKinds(ctx, kind_mask, kPlgJcReqReset);
  return 0;
}

DWORD PlgJcClearItems(DriverContext* ctx, uint32_t kind_mask) {
  if (State(ctx)) ForEachKind(kind_mask, [ctx](uint32_t kind) { PlgJcClearItem(ctx, kind); });
  return 0;
}

DWORD PlgJcReadItemsFromPrinterData(DriverContext* ctx, uint32_t kind_mask) {
  if (State(ctx))
    ForEachKind(kind_mask, [ctx](uint32_t kind) { PlgJcReadItemFromPrinterData(ctx, kind); });
  return 0;
}

DWORD PlgJcWriteItemsToPrinterData(DriverContext* ctx, uint32_t kind_mask) {
  if (State(ctx))
    ForEachKind(kind_mask, [ctx](uint32_t kind) { PlgJcWriteItemToPrinterData(ctx, kind); });
  return 0;
}

DWORD PlgJcReadItemsOnce(DriverContext* ctx, uint32_t kind_mask) {
  if (!State(ctx)) return 0;
  const DWORD loaded = PlgJcLoad(ctx);
  if (loaded != 0) return loaded;
  const DWORD opened = PlgJcOpenLink(ctx);
  if (opened == 0) GetKinds(ctx, kind_mask);
  PlgJcClose(ctx);
  // Cleared after any load, also when the open failed.
  PlgJcResetUserCodeFlags(ctx);
  return opened;
}

DWORD PlgJcWriteItemsOnce(DriverContext* ctx, uint32_t kind_mask) {
  if (!State(ctx)) return 0;
  const DWORD loaded = PlgJcLoad(ctx);
  if (loaded != 0) return loaded;
  const DWORD opened = PlgJcOpenLink(ctx);
  if (opened == 0) SetKinds(ctx, kind_mask, kPlgJcReqWriteOnce);
  PlgJcClose(ctx);
  return opened;
}

DWORD PlgJcResetUserCodeFlags(DriverContext* ctx) {
  if (!State(ctx)) return 0;
  DmSetVdmUserCodeGetTo0(ctx);
  DmSetVdmUserCodeDLLTo0(ctx);
  return 0;
}

// ---- Installation and deletion ----

int PlgJcCanOpenLink(DriverContext* ctx) {
  JcPluginState* s = State(ctx);
  if (!s) return 0;
  // Inside a caller's bracket the module stays: unloading it would end that caller's link.
  const bool caller_link = s->link != nullptr;
  if (PlgJcLoad(ctx) != 0) return 0;
  int answer = 1;
  if (!s->link) {
    answer = PlgJcOpenLink(ctx) == 0 ? 1 : 0;
    if (answer) PlgJcCloseLink(ctx);
  }
  if (!caller_link) PlgJcUnload(ctx);
  return answer;
}

int PlgJcSendPrinterUserCode(DriverContext* ctx) {
  if (!State(ctx)) return 1;
  if (StgReadPrinterUserCode(ctx) != 0 && ItmGetValue(ctx, kItmId_vdmLogCodeUse, nullptr) != 0) {
    WCHAR code[9] = {};
    ItmGetItemText(ctx, ItmFindById(ctx, kItmId_vdmLogCode), code, 9);
    if (code[0]) {
      ItmSetItemText(ctx, ItmFindById(ctx, kItmId_vdmUserCode), code);
      PlgJcWriteItemsOnce(ctx, kPlgJcMaskUserCode);
    }
  }
  return 1;
}

DWORD PlgJcSyncPrinterItems(DriverContext* ctx) {
  if (!State(ctx)) return 0;
  if (PlgJcCanOpenLink(ctx) == 0) {
    PlgJcResetUserCodeFlags(ctx);
    PlgJcSendPrinterUserCode(ctx);
  }
  return PlgJcWriteItemsOnce(ctx, kPlgJcMaskDriverIdentity);
}

void PlgJcForgetConnection(DriverContext* ctx) {
  if (!State(ctx)) return;
  PlgJcOpen(ctx);
  ItmSetItemText(ctx, ItmFindById(ctx, kItmId_vdmUserCode), u"");
  PlgJcSetItems(ctx, kPlgJcMaskUserCode);
  for (uint32_t kind : kConnectionKinds) PlgJcSendRequest(ctx, kind);
  PlgJcClose(ctx);
}

void PlgJcForgetPrinter(DriverContext* ctx) {
  if (!State(ctx)) return;
  PlgJcOpen(ctx);
  for (uint32_t kind : kPrinterKinds) PlgJcSendRequest(ctx, kind);
  PlgJcClose(ctx);
}
