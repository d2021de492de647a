// The query through the bidirectional printer library (qx4man64.dll): the probe, the model
// check, the full query with its snapshot of area 2 and the short one. The library fills one
// process-wide operations record, so every use of it, from the load to the free, holds
// g_bidiOpsLock: queries of one process take turns. A query started from inside another on the
// same thread (a feature module answering an event of the tray query) answers 0 at once instead
// of waiting for itself. Never trusts a size or count the library reports beyond the buffer it
// was given, and never takes more than kBidiMaxAnswerBytes for one answer.
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>

#include "common/base/bidi_interface.h"
#include "common/base/context.h"
#include "common/items/cap_switches.h"
#include "common/items/dm_fields.h"
#include "common/items/dm_layout.h"
#include "common/items/dm_values.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_file.h"
#include "common/store/env_paths.h"
#include "common/store/stg_device.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/setup/common/bidi_codemap.h"
#include "ui64/setup/common/inst_services.h"
#include "vxp/errors.h"
#include "vxp/module.h"
#include "vxp/text.h"

namespace {

// The largest answer the driver takes from the library for one data code or item; a larger
// needed size counts as a buffer that cannot be had.
constexpr DWORD kBidiMaxAnswerBytes = 65536;
// The model lists are "Models1", "Models2", ...; a driver ini never holds this many.
constexpr int kBidiMaxModelLists = 999;
// Default-tray candidates kept per kind; a printer reporting more trays has its later ones
// ignored as candidates.
constexpr size_t kBidiMaxCandidates = 32;
// The tray code whose source value stands in when no tray was reported as a default.
constexpr uint32_t kBidiFirstTrayCode = 3;
// The widest text item the query writes (vdmOther, 33 bytes).
constexpr uint32_t kBidiMaxTextItemBytes = 64;

// The printer's tray preference, best first, for picking one default tray of several.
constexpr uint32_t kTrayPriority[] = {3,  4,  5,  6,  7,  8,  9,  11, 2,  1,
                                      10, 12, 51, 52, 53, 54, 60, 61, 101};
static_assert(sizeof kTrayPriority / sizeof kTrayPriority[0] == 19);

std::mutex g_bidiOpsLock;
BidiApiOps g_bidiOps;  // guarded by g_bidiOpsLock; filled anew by every use of the library
thread_local bool t_queryRunning = false;

// Keeps the library's failing call as the last error of the programming interface's call.
void BidiRecordLibraryError(DriverContext* ctx) {
#if defined(VRAX_BUILD_EXC)
  ApiRecordLastError(ctx, GetLastError());
#else
  (void)ctx;
#endif
}

// A zero-filled buffer of at least size bytes (whole u32 entries), or null when it cannot be
// had or size is above the driver's limit.
std::unique_ptr<uint8_t[]> AnswerBuffer(DWORD size) {
  if (size > kBidiMaxAnswerBytes) return nullptr;
  const size_t bytes = (static_cast<size_t>(size) + 3) & ~static_cast<size_t>(3);
  return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[bytes ? bytes : 4]());
}

// One use of the library from the load to the free, holding the process lock; the printer
// handle is closed and the library freed when the session ends. The turn flag refuses a
// second session on a thread that already holds one.
class BidiSession {
 public:
  explicit BidiSession(DriverContext* ctx) : ctx_(ctx) {
    if (t_queryRunning) return;
    t_queryRunning = true;
    turn_ = true;
    lock_ = std::unique_lock<std::mutex>(g_bidiOpsLock);
  }
  ~BidiSession() {
    if (opened_ && g_bidiOps.close) g_bidiOps.close(printer_);
    if (module_) FreeLibrary(module_);
    if (turn_) {
      g_bidiOps = {};
      lock_.unlock();
      t_queryRunning = false;
    }
  }
  BidiSession(const BidiSession&) = delete;
  BidiSession& operator=(const BidiSession&) = delete;

  // Loads the library, fills the record and opens the printer by name; true when the printer
  // opened and the library reports it supported.
  bool Open() {
    if (!turn_) return false;
    const WCHAR* path = EnvGetDriverDirFilePath(ctx_, kBidiLibraryFile);
    module_ = path ? LoadLibraryW(path) : nullptr;
    if (!module_) return Failed();
    auto init = reinterpret_cast<PFN_BidiInitialize>(GetProcAddress(module_, kBidiInitializeName));
    if (!init) return Failed();
    g_bidiOps = {};
    if (!init(&g_bidiOps) || !g_bidiOps.open) return Failed();
    int32_t supported = 0;
    if (!g_bidiOps.open(EnvGetPrinterName(ctx_), &printer_, &supported)) return Failed();
    opened_ = true;
    return supported != 0;
  }

  HANDLE printer() const { return printer_; }

 private:
  bool Failed() {
    BidiRecordLibraryError(ctx_);
    return false;
  }

  DriverContext* ctx_;
  bool turn_ = false;
  std::unique_lock<std::mutex> lock_;
  HMODULE module_ = nullptr;
  HANDLE printer_ = nullptr;
  bool opened_ = false;
};

// A call that failed, or that answered FALSE with ERROR_SEM_IS_SET (the library's "already
// set up", which the driver takes as success).
bool CountsAsSuccess(BOOL ok) { return ok || GetLastError() == ERROR_SEM_IS_SET; }

// Stores the library's text bytes into a text item: at most the item's size - 1 bytes and a
// terminator (the printer's bytes need not end with one).
void StoreTextItem(DriverContext* ctx, uint32_t item_id, const uint8_t* bytes, size_t size) {
  SettingItem* row = ItmFindById(ctx, item_id);
  if (!row) return;
  const uint32_t capacity = ItmDescSize(row->descriptor);
  if (capacity == 0 || capacity > kBidiMaxTextItemBytes) return;
  uint8_t text[kBidiMaxTextItemBytes] = {};
  std::memcpy(text, bytes, std::min<size_t>(size, capacity - 1));
  ItmSetItemValue(ctx, row, reinterpret_cast<uintptr_t>(text));
}

// The u32 entries of one data code.
struct CodeAnswer {
  std::unique_ptr<uint8_t[]> bytes;
  size_t count = 0;  // whole entries usable
  uint32_t At(size_t i) const {
    uint32_t value = 0;
    if (i < count) std::memcpy(&value, bytes.get() + i * 4, 4);
    return value;  // an entry the printer did not report reads 0
  }
};
enum class Read { kFailed, kEmpty, kRead };

// Sizing read, then the read of a data code's u32 entries; the count is the smaller of the
// returned count and the whole entries of the size asked for (a negative count: none).
Read ReadEntries(DriverContext* ctx, HANDLE query, DWORD code, CodeAnswer* out) {
  if (!g_bidiOps.getData) return Read::kFailed;
  DWORD needed = 0;
  if (g_bidiOps.getData(query, code, nullptr, 0, &needed) < 0) BidiRecordLibraryError(ctx);
  if (needed == 0) return Read::kEmpty;
  out->bytes = AnswerBuffer(needed);
  if (!out->bytes) return Read::kFailed;
  DWORD returned = 0;
  const int32_t n = g_bidiOps.getData(query, code, out->bytes.get(), needed, &returned);
  if (n < 0) BidiRecordLibraryError(ctx);
  out->count = n < 0 ? 0 : std::min<size_t>(static_cast<size_t>(n), needed / 4);
  return Read::kRead;
}

// Default-tray candidates of one kind: the tray codes that reported the attribute.
struct Candidates {
  uint32_t item;  // the default-tray item
  DWORD attribute;
  uint8_t funcBit;
  uint32_t codes[kBidiMaxCandidates] = {};
  size_t count = 0;
};

// Tray query: installed trays, and with the details a feature module asks for, each tray's
// paper, media, lock, chapter separators and the default trays.
int BidiReadTrays(DriverContext* ctx, HANDLE query) {
  UcfAnswerRecord ask = {0};
  UiRaiseUcfEvent(ctx, kUcfEvBidiQueryStarts, &ask);
  const bool details = ask.answer != 0;

  CodeAnswer trays;
  Read read = ReadEntries(ctx, query, kBidiDataTrays, &trays);
  if (read != Read::kRead) return read == Read::kEmpty;

  CodeAnswer paper, media, attributes;
  if (details) {
    const Read reads[] = {ReadEntries(ctx, query, kBidiDataTrayPaper, &paper),
                          ReadEntries(ctx, query, kBidiDataTrayMedia, &media),
                          ReadEntries(ctx, query, kBidiDataTrayAttributes, &attributes)};
    for (Read r : reads)
      if (r == Read::kFailed) return 0;
    // A detail the printer has no data for makes the whole tray answer unusable: nothing is
    // set, not even the installed trays, and the query goes on.
    for (Read r : reads)
      if (r == Read::kEmpty) return 1;
    UiRaiseUcfEvent(ctx, kUcfEvBidiRefreshBegins, nullptr);
  }

  Candidates kinds[] = {
      {kItmId_vdmCoverDefTray, kBidiTrayCoverDefault, kBidiFuncCover},
      {kItmId_vdmMPDefTray, kBidiTrayMPDefault, kBidiFuncMP},
      {kItmId_vdmReverseCoverDefTray, kBidiTrayReverseCoverDefault, kBidiFuncReverseCover},
  };
  uint32_t separators[3] = {};
  uint8_t func = 0;
  SettingItem* media_type_row = ItmFindById(ctx, kItmId_vdmMediaType);

  for (size_t i = 0; i < trays.count; ++i) {
    const uint32_t code = trays.At(i);
    if (uint16_t field = BidiMapTrayField(code)) ItmSetValue(ctx, field, 1);
    if (!details) continue;

    uint32_t alternate = 0;
    uint16_t paper_value = BidiMapPaperSize(paper.At(i), &alternate);
    const uint16_t paper_id = BidiMapTrayPaper(code);
    SettingItem* paper_row = paper_id ? ItmFindById(ctx, paper_id) : nullptr;
    if (!paper_row || !ItmHasShownValue(ctx, paper_row, paper_value)) paper_value = 0;
    if (paper_row) {
      ItmSetItemValue(ctx, paper_row, paper_value);
      // The alternate size map is the other feed direction.
      if (uint16_t orient_id = BidiMapTrayOrient(code))
        ItmSetTrayValue(static_cast<int>(i), orient_id, alternate ? 1 : 0, ctx);
    }

    uint16_t media_value = BidiMapMediaType(media.At(i));
    if (!media_type_row || !ItmHasShownValue(ctx, media_type_row, media_value)) media_value = 0;
    if (uint16_t media_id = BidiMapTrayMedia(code))
      ItmSetValue(ctx, media_id, media_value ? media_value : 1);

    const uint32_t attr = attributes.At(i);
    const uint16_t lock_id = BidiMapTrayLock(code);
    if (lock_id) ItmSetValue(ctx, lock_id, attr & kBidiTrayLocked);

    for (uint64_t kind = 1; kind <= 3; ++kind) {
      UcfTrayFitsRecord fits = {attr, kind, 0};
      UiRaiseUcfEvent(ctx, kUcfEvBidiTrayFits, &fits);
      // A separator bit is the tray's place among the lock items; a tray without a lock item
      // has no place and marks nothing.
      if (static_cast<uint16_t>(fits.answer) != 0 && lock_id != 0)
        separators[kind - 1] |= 1u << ((lock_id - kItmId_vdmTrayLock0) % 32);
    }

    for (Candidates& k : kinds) {
      if (!(attr & k.attribute)) continue;
      ItmSetValue(ctx, k.item, BidiMapTrayCode(code));
      if (k.count < kBidiMaxCandidates) k.codes[k.count++] = code;
    }

    UcfTrayFitsRecord any_chapter = {attr, 0, 0};
    UiRaiseUcfEvent(ctx, kUcfEvBidiTrayFits, &any_chapter);
    if (static_cast<uint16_t>(any_chapter.answer) != 0) {
      UcfTrayReportRecord report = {attr, BidiMapTrayCode(code), &func};
      UiRaiseUcfEvent(ctx, kUcfEvBidiTrayReport, &report);
    }
  }
  if (!details) return 1;

  for (const Candidates& k : kinds) {
    // A best tray without a paper source of its own (e.g. 61) falls back like no tray at all.
    uint16_t source = BidiMapTrayCode(BidiPickPriorityTray(k.codes, k.count));
    ItmSetValue(ctx, k.item, source ? source : BidiMapTrayCode(kBidiFirstTrayCode));
    if (k.count) func |= k.funcBit;
  }
  const uint32_t separator_items[] = {kItmId_vdmTrayChapterSep1, kItmId_vdmTrayChapterSep2,
                                      kItmId_vdmTrayChapterSep3};
  const uint8_t separator_bits[] = {kBidiFuncSep1, kBidiFuncSep2, kBidiFuncSep3};
  for (int k = 0; k < 3; ++k) {
    if (separators[k]) func |= separator_bits[k];
    ItmSetValue(ctx, separator_items[k], separators[k]);
  }
  DmSetVdmBidiFunc(ctx, func);
  return 1;
}

// Option query: every reported option the driver knows is marked installed.
int BidiReadOptions(DriverContext* ctx, HANDLE query) {
  CodeAnswer options;
  Read read = ReadEntries(ctx, query, kBidiDataOptions, &options);
  if (read != Read::kRead) return read == Read::kEmpty;
  for (size_t i = 0; i < options.count; ++i)
    if (uint16_t id = BidiMapOptionCode(options.At(i), ctx)) ItmSetValue(ctx, id, 1);
  return 1;
}

// Memory query: the printer reports bytes, the driver keeps kilobytes.
int BidiReadMemory(DriverContext* ctx, HANDLE query) {
  if (!g_bidiOps.getData) return 0;
  DWORD needed = 0;
  if (g_bidiOps.getData(query, kBidiDataMemory, nullptr, 0, &needed) < 0)
    BidiRecordLibraryError(ctx);
  if (needed < 4) return 1;
  std::unique_ptr<uint8_t[]> buffer = AnswerBuffer(needed);
  if (!buffer) return 0;
  DWORD returned = 0;
  if (g_bidiOps.getData(query, kBidiDataMemory, buffer.get(), needed, &returned) == -1) {
    BidiRecordLibraryError(ctx);
    return 1;
  }
  uint32_t bytes = 0;
  std::memcpy(&bytes, buffer.get(), 4);
  ItmSetValue(ctx, kItmId_vdmPrinterMemory, bytes / 1024);
  return 1;
}

// The larger of the needed size and the text item's size: a short answer still fills the
// item's whole width (zero-filled).
DWORD TextBufferSize(DriverContext* ctx, uint32_t item_id, DWORD needed) {
  const SettingItem* row = ItmFindById(ctx, item_id);
  const DWORD item_size = row ? ItmDescSize(row->descriptor) : 0;
  return needed > item_size ? needed : item_size;
}

// System-version query.
int BidiReadSystemVersion(DriverContext* ctx, HANDLE query) {
  if (!g_bidiOps.getData) return 0;
  DWORD needed = 0;
  if (g_bidiOps.getData(query, kBidiDataSystemVersion, nullptr, 0, &needed) < 0)
    BidiRecordLibraryError(ctx);
  if (needed == 0) return 1;
  const DWORD size = TextBufferSize(ctx, kItmId_vdmSystemVersion, needed);
  std::unique_ptr<uint8_t[]> buffer = AnswerBuffer(size);
  if (!buffer) return 0;
  DWORD returned = 0;
  const int32_t n =
      g_bidiOps.getData(query, kBidiDataSystemVersion, buffer.get(), size, &returned);
  if (n != 0) StoreTextItem(ctx, kItmId_vdmSystemVersion, buffer.get(), size);
  if (n < 0) BidiRecordLibraryError(ctx);
  return 1;
}

// Begins second-level request 15 on the printer; the request handle replaces *request.
bool BeginSecondLevel(DriverContext* ctx, HANDLE printer, HANDLE* request) {
  if (!g_bidiOps.beginRequest) return false;
  if (CountsAsSuccess(g_bidiOps.beginRequest(printer, request, kBidiRequestSecondLevel, 1)))
    return true;
  BidiRecordLibraryError(ctx);
  return false;
}

// One text item of the second-level request into item_id; false when the sizing read refused
// (the rest of the request is skipped then).
bool ReadSecondLevelText(DriverContext* ctx, HANDLE request, DWORD item, uint32_t item_id) {
  if (!g_bidiOps.getSecondLevel) return false;
  DWORD needed = 0;
  const BOOL sized =
      g_bidiOps.getSecondLevel(request, kBidiRequestSecondLevel, item, nullptr, 0, &needed);
  // A library may refuse the sizing read with ERROR_ACCESS_DENIED and still report the size.
  if (!sized && !(GetLastError() == ERROR_ACCESS_DENIED && needed > 0)) {
    BidiRecordLibraryError(ctx);
    return false;
  }
  const DWORD size = TextBufferSize(ctx, item_id, needed);
  std::unique_ptr<uint8_t[]> buffer = AnswerBuffer(size);
  if (!buffer) return false;
  if (g_bidiOps.getSecondLevel(request, kBidiRequestSecondLevel, item, buffer.get(), size,
                               &needed))
    StoreTextItem(ctx, item_id, buffer.get(), size);
  else
    BidiRecordLibraryError(ctx);
  return true;
}

// Second-level query: memory type, emulation version, and the further text. Never fails the
// query.
void BidiReadSecondLevel(DriverContext* ctx, HANDLE printer, HANDLE query) {
  HANDLE request = query;
  if (!BeginSecondLevel(ctx, printer, &request) || !g_bidiOps.getSecondLevel) return;
  uint32_t type = 0;
  DWORD needed = 0;
  if (g_bidiOps.getSecondLevel(request, kBidiRequestSecondLevel, kBidiItemMemoryType, &type,
                               sizeof type, &needed)) {
    // No memory type reported: the printer has the common kind, and nothing more is asked.
    if (needed == 0) {
      ItmSetValue(ctx, kItmId_vdmMemoryType, 1);
      return;
    }
    ItmSetValue(ctx, kItmId_vdmMemoryType, type == 2 ? 0 : 1);
  } else {
    BidiRecordLibraryError(ctx);
  }
  if (!ReadSecondLevelText(ctx, request, kBidiItemEmulationVersion, kItmId_vdmEmulationVersion))
    return;
  ReadSecondLevelText(ctx, request, kBidiItemOther, kItmId_vdmOther);
}

// Puts area 2 back from its snapshot unless the query succeeded.
class Area2Restore {
 public:
  Area2Restore(DriverContext* ctx, const uint8_t* saved) : ctx_(ctx), saved_(saved) {}
  ~Area2Restore() {
    uint8_t* area = armed_ ? DmGetArea2(ctx_) : nullptr;
    if (area) std::memcpy(area, saved_, kDmArea2Size);
  }
  Area2Restore(const Area2Restore&) = delete;
  Area2Restore& operator=(const Area2Restore&) = delete;
  void Disarm() { armed_ = false; }

 private:
  DriverContext* ctx_;
  const uint8_t* saved_;
  bool armed_ = true;
};

// Full query: options and trays are reset first, then read; a failing step leaves area 2 as
// it was before the query, byte for byte.
int BidiRunFullQuery(DriverContext* ctx, HANDLE printer, HANDLE query) {
  const uint8_t* area = DmGetArea2(ctx);
  if (!area) return 0;
  std::unique_ptr<uint8_t[]> saved(new (std::nothrow) uint8_t[kDmArea2Size]);
  if (!saved) return 0;
  std::memcpy(saved.get(), area, kDmArea2Size);
  Area2Restore restore(ctx, saved.get());

  for (int32_t set : {kDmSetSourceOptionItems, kDmSetOutputOptionItems, kDmSetTrayFieldItems}) {
    const DmValueList* items = DmGetValueSet(set);
    for (int32_t i = 0; items && i < items->count; ++i)
      ItmSetValue(ctx, static_cast<uint32_t>(items->values[i]), 0);
  }
  if (!BidiReadTrays(ctx, query) || !BidiReadOptions(ctx, query) ||
      !BidiReadMemory(ctx, query) || !BidiReadSystemVersion(ctx, query))
    return 0;
  restore.Disarm();
  BidiReadSecondLevel(ctx, printer, query);
  StgSaveItems(ctx->printer, ctx, kStgClassDevice, kStgModeExtensionItems);
  return 1;
}

// Short query: the system version, and when it was read, the emulation version.
int BidiRunShortQuery(DriverContext* ctx, HANDLE printer, HANDLE query) {
  if (!BidiReadSystemVersion(ctx, query)) return 0;
  HANDLE request = query;
  if (BeginSecondLevel(ctx, printer, &request))
    ReadSecondLevelText(ctx, request, kBidiItemEmulationVersion, kItmId_vdmEmulationVersion);
  return 1;
}

// "Models<n>" into section (capacity in characters).
void ModelListSection(int n, WCHAR* section, size_t capacity) {
  VxpFormatW(section, capacity, u"Models%d", n);
}

// Whether the driver may query a printer of model printer_model: a driver with model lists
// queries only models its lists name (and only with the model check on); a driver without
// lists, with the check on, only its own model.
bool BidiIsModelServed(DriverContext* ctx, const WCHAR* printer_model) {
  const bool check = BidiIsModelCheckOn(ctx) != 0;
  const WCHAR* ini = EnvGetDriverDirIniPath(ctx);
  const WCHAR* driver = EnvGetDriverName(ctx);
  const std::u16string_view model(printer_model);
  for (int n = 1; n <= kBidiMaxModelLists; ++n) {
    WCHAR section[24] = {};
    ModelListSection(n, section, sizeof section / sizeof section[0]);
    WCHAR listed[kWorkModelNameChars] = {};
    EnvIniGetString(section, driver, u"", listed, kWorkModelNameChars, ini);
    if (listed[0] == 0) {
      if (n > 1) return false;  // no list named the printer's model
      if (!check) return true;
      const WCHAR* own = InstGetDriverModelName(ctx);
      return own && model == std::u16string_view(own);
    }
    // With the check off a driver that has lists never matches (kept as the driver does).
    if (check && model == std::u16string_view(listed)) return true;
  }
  return false;
}

}  // namespace

int BidiProbePrinter(DriverContext* ctx) {
  if (!ctx) return 0;
  BidiSession session(ctx);
  return session.Open() ? 1 : 0;
}

int BidiRunQuery(uint32_t flags, DriverContext* ctx) {
  if (!ctx || !InstGetDriverModelName(ctx)) return 0;
  BidiSession session(ctx);
  if (!session.Open()) return 0;
  const HANDLE printer = session.printer();

  WCHAR model[kWorkModelNameChars] = {};
  if (!g_bidiOps.getModelName ||
      !g_bidiOps.getModelName(printer, 0, model, kWorkModelNameChars)) {
    BidiRecordLibraryError(ctx);
    return 0;
  }
  model[kWorkModelNameChars - 1] = 0;  // the library need not end a name that fills the buffer
  if (!BidiIsModelServed(ctx, model)) return 0;

  const bool short_query = (flags & kBidiRefreshShort) != 0;
  HANDLE query = nullptr;
  DWORD unused = 0;
  if (!g_bidiOps.startQuery ||
      !CountsAsSuccess(g_bidiOps.startQuery(
          printer, &query, short_query ? kBidiQueryShort : kBidiQueryFull, &unused))) {
    BidiRecordLibraryError(ctx);
    return 0;
  }
  return short_query ? BidiRunShortQuery(ctx, printer, query)
                     : BidiRunFullQuery(ctx, printer, query);
}

uint32_t BidiPickPriorityTray(const uint32_t* candidates, size_t count) {
  if (!candidates) return 0;
  for (uint32_t code : kTrayPriority)
    for (size_t i = 0; i < count; ++i)
      if (candidates[i] == code) return code;
  return 0;
}
