// The spooler's device capabilities: the index table, the answers that need a context of the
// printer, and those read from the printer's data, its driver ini and its default device
// mode. Constant answers never build a context (the spooler asks often). Every failure is -1
// without a last error. A list's output must hold as many elements as the same call without
// an output answered: the spooler passes no size, so no element past that count is written.
#include <algorithm>
#include <cstring>

#include "common/base/context.h"
#include "common/items/dm_fields.h"
#include "common/items/dm_item_rules.h"
#include "common/items/dm_layout.h"
#include "common/items/dm_merge.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_option_rules.h"
#include "common/store/env_file.h"
#include "common/store/env_lang.h"
#include "common/store/env_memory.h"
#include "common/store/env_paths.h"
#include "common/store/env_prndata.h"
#include "common/store/env_spooler.h"
#include "common/store/stg_admin_locks.h"
#include "common/store/stg_free_size.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/engine/ui_entry.h"
#include "ui64/setup/common/inst_events.h"

namespace {

constexpr WCHAR kPrintRateKey[] = u"PPM";
constexpr WCHAR kPersonality[] = u"VRAX";
constexpr uint64_t kFrontFuncDownloadBit = 0x1;  // vdmFrontFunc: fonts go to the printer
constexpr uint32_t kMachineTypeColorBit = 0x1;   // vdmMachineTypeColor

// What an index needs before it can be answered.
enum class CapsNeeds : uint8_t {
  kNothing,         // the row's value or answer alone
  kContext,         // a context of the printer with the caller's device mode merged in
  kContextNoMerge,  // the printer's own settings: the caller's device mode is not looked at
};

struct CapsCall {
  HANDLE printer;
  DriverContext* ctx;  // set for the context rows
  void* out;
};

using CapsAnswer = LONG (*)(const CapsCall& call);

struct CapsRow {
  WORD index;
  CapsNeeds needs;
  LONG value;         // the answer of a row without a function
  CapsAnswer answer;  // null: value
};

const ModelRecord* TemplateModel() {
  const DriverContext* tpl = ItmGetTemplateContext();
  return tpl && tpl->modelRecord ? tpl->modelRecord : &g_EnvModelRecord;
}

LONG Fields(const CapsCall& c) { return static_cast<LONG>(DmGetDevmode(c.ctx)->dmFields); }
LONG Papers(const CapsCall& c) {
  return UiCapsPapers(c.ctx, static_cast<uint16_t*>(c.out), kItmId_dmPaperSize);
}
LONG PaperSizes(const CapsCall& c) {
  return UiCapsPaperSizes(c.ctx, static_cast<int32_t*>(c.out), kItmId_dmPaperSize);
}
LONG PaperNames(const CapsCall& c) {
  return UiCapsPaperNames(c.ctx, static_cast<WCHAR*>(c.out), kUiPaperNameChars,
                          kItmId_dmPaperSize);
}
LONG Bins(const CapsCall& c) {
  return UiCapsBins(c.ctx, static_cast<uint16_t*>(c.out), kItmId_dmDefaultSource);
}
LONG BinNames(const CapsCall& c) {
  return UiCapsBinNames(c.ctx, static_cast<WCHAR*>(c.out), kUiBinNameChars,
                        kItmId_dmDefaultSource);
}
LONG Resolutions(const CapsCall& c) {
  return UiListResolutions(c.ctx, static_cast<int32_t*>(c.out), 0);
}
LONG TrueType(const CapsCall& c) {
  const uint64_t front = ItmGetValue(c.ctx, kItmId_vdmFrontFunc, nullptr);
  return (front & kFrontFuncDownloadBit) ? DCTT_BITMAP | DCTT_SUBDEV : DCTT_BITMAP;
}
// The context is built for these (the spooler's call has its cost) and nothing is known.
LONG Unknown(const CapsCall&) { return -1; }
LONG Collate(const CapsCall& c) { return CapHasSortTypeChoice(c.ctx) ? 1 : 0; }
LONG MediaReady(const CapsCall& c) { return UiCapsMediaReady(c.ctx, static_cast<WCHAR*>(c.out)); }
LONG Staple(const CapsCall& c) { return MdlHasAllowedValue(c.ctx, kItmId_vdmStapleType) ? 1 : 0; }

LONG MinExtent(const CapsCall& c) {
  return UiCapsExtent(ItmGetTemplateContext(), static_cast<int16_t*>(c.out), DC_MINEXTENT);
}
LONG MaxExtent(const CapsCall& c) {
  return UiCapsExtent(ItmGetTemplateContext(), static_cast<int16_t*>(c.out), DC_MAXEXTENT);
}
LONG SpecVersion(const CapsCall&) { return TemplateModel()->defSpecVersion; }
LONG DriverVersion(const CapsCall&) { return TemplateModel()->defDriverVersion; }
LONG Orientation(const CapsCall&) { return TemplateModel()->orientationAngle; }
LONG Copies(const CapsCall&) { return TemplateModel()->maxCopies; }
LONG PublicSize(const CapsCall&) { return static_cast<LONG>(DmGetPublicSize()); }
LONG PrivateSize(const CapsCall&) {
  return static_cast<LONG>(DmGetDevmodeSize() - DmGetPublicSize());
}
LONG Personality(const CapsCall& c) {
  if (auto* out = static_cast<WCHAR*>(c.out)) {
    std::memset(out, 0, kUiPersonalityChars * sizeof(WCHAR));
    std::memcpy(out, kPersonality, sizeof kPersonality);
  }
  return 1;
}
LONG Duplex(const CapsCall& c) { return UiCapsDuplex(c.printer); }
LONG PrintRate(const CapsCall& c) { return UiCapsPrintRate(c.printer); }
LONG ColorDevice(const CapsCall& c) { return UiCapsFromPrinterDevmode(c.printer); }
LONG Nup(const CapsCall& c) { return UiCapsNup(c.printer, static_cast<uint32_t*>(c.out)); }

using N = CapsNeeds;
constexpr CapsRow kCapsTable[] = {
    {DC_FIELDS, N::kContext, 0, Fields},
    {DC_PAPERS, N::kContext, 0, Papers},
    {DC_PAPERSIZE, N::kContext, 0, PaperSizes},
    {DC_MINEXTENT, N::kNothing, 0, MinExtent},
    {DC_MAXEXTENT, N::kNothing, 0, MaxExtent},
    {DC_BINS, N::kContext, 0, Bins},
    {DC_DUPLEX, N::kNothing, 0, Duplex},
    {DC_SIZE, N::kNothing, 0, PublicSize},
    {DC_EXTRA, N::kNothing, 0, PrivateSize},
    {DC_VERSION, N::kNothing, 0, SpecVersion},
    {DC_DRIVER, N::kNothing, 0, DriverVersion},
    {DC_BINNAMES, N::kContext, 0, BinNames},
    {DC_ENUMRESOLUTIONS, N::kContext, 0, Resolutions},
    {DC_FILEDEPENDENCIES, N::kNothing, 0, nullptr},
    {DC_TRUETYPE, N::kContextNoMerge, 0, TrueType},
    {DC_PAPERNAMES, N::kContext, 0, PaperNames},
    {DC_ORIENTATION, N::kNothing, 0, Orientation},
    {DC_COPIES, N::kNothing, 0, Copies},
    {DC_BINADJUST, N::kContext, 0, Unknown},
    {DC_EMF_COMPLIANT, N::kContext, 0, Unknown},
    {DC_DATATYPE_PRODUCED, N::kContextNoMerge, 0, Unknown},
    {DC_COLLATE, N::kContext, 0, Collate},
    {DC_MANUFACTURER, N::kNothing, -1, nullptr},
    {DC_MODEL, N::kNothing, -1, nullptr},
    {DC_PERSONALITY, N::kNothing, 0, Personality},
    {DC_PRINTRATE, N::kNothing, 0, PrintRate},
    {DC_PRINTRATEUNIT, N::kNothing, PRINTRATEUNIT_PPM, nullptr},
    {DC_PRINTERMEM, N::kNothing, -1, nullptr},
    {DC_MEDIAREADY, N::kContext, 0, MediaReady},
    {DC_STAPLE, N::kContext, 0, Staple},
    {DC_PRINTRATEPPM, N::kNothing, 0, PrintRate},
    {DC_COLORDEVICE, N::kNothing, 0, ColorDevice},
    {DC_NUP, N::kNothing, 0, Nup},
};

const CapsRow* FindRow(WORD index) {
  for (const CapsRow& row : kCapsTable) {
    if (row.index == index) return &row;
  }
  return nullptr;
}

// The printer record, freed on every path.
struct PrinterInfoHolder {
  explicit PrinterInfoHolder(HANDLE printer)
      : info(static_cast<PRINTER_INFO_2W*>(EnvGetPrinterInfo(printer, 2))) {}
  ~PrinterInfoHolder() { EnvFreeMemory(info); }
  PrinterInfoHolder(const PrinterInfoHolder&) = delete;
  PrinterInfoHolder& operator=(const PrinterInfoHolder&) = delete;
  PRINTER_INFO_2W* info;
};

constexpr int kNupMaxValues = 8;  // more than the table's rows

// The pages-per-sheet values the printer offers now; the answer of DC_NUP is their number,
// with or without an output, so a count query and its fill always agree. While the
// administrator locks the pages per sheet, only the locked kind (and one page) is offered;
// without a default device mode to read the kind from, nothing is.
int NupValues(HANDLE printer, uint32_t (&values)[kNupMaxValues]) {
  int32_t rows = 0;
  const NupEntry* table = UiGetNupTable(&rows);
  uint8_t lock = 0;
  StgReadLockBitByte(printer, &lock, kItmId_vdmLock000InfoBitDefault);
  const bool locked = (lock & kUiNupLocked) && !(lock & kUiNupUnlocked);
  uint32_t kind = 0;
  if (locked) {
    alignas(DEVMODEW) uint8_t buffer[kDmDevmodeSize];
    auto* dm = reinterpret_cast<DEVMODEW*>(buffer);
    if (!UiGetPrinterDefaultDevmode(printer, dm)) return 0;
    kind = DmReadVdmNUPPOSTKind(dm);
  }
  int n = 0;
  for (int32_t i = 0; table && i < rows && n < kNupMaxValues; ++i) {
    if (!locked || table[i].kind == 0 || table[i].kind == kind) values[n++] = table[i].pages;
  }
  return n;
}

}  // namespace

DWORD UiDeviceCapabilities(HANDLE printer, LPWSTR, WORD index, void* out, DEVMODEW* dm) {
  const CapsRow* row = FindRow(index);
  if (!row) return static_cast<DWORD>(-1);
  if (row->needs != CapsNeeds::kNothing) {
    return static_cast<DWORD>(UiCapsWithContext(printer, index, out, dm));
  }
  const LONG answer = row->answer ? row->answer(CapsCall{printer, nullptr, out}) : row->value;
  return static_cast<DWORD>(answer);
}

LONG UiCapsWithContext(HANDLE printer, WORD index, void* out, DEVMODEW* dm) {
  const CapsRow* row = FindRow(index);
  if (!row || row->needs == CapsNeeds::kNothing || !row->answer) return -1;
  PrinterInfoHolder record(printer);
  // The settings copies are brought in step without the install-version check.
  if (InstResyncSettingsCopies(printer, 0, record.info) != 1) return -1;
  ContextHolder ctx(EnvCreateContextFromPrinterInfo(printer, printer, kEnvFlagDevcaps, record.info),
                    kEnvReleaseParkDevcaps);
  if (!ctx) return -1;
  if (row->needs == CapsNeeds::kContext && !DmMergeDevmode(ctx.get(), dm, kDmMergeFlagsDevcaps)) {
    return -1;
  }
  return row->answer(CapsCall{printer, ctx.get(), out});
}

// A stored duplex unit, or one the default data lock says is built in.
LONG UiCapsDuplex(HANDLE printer) {
  const SettingItem* item = ItmFindById(ItmGetTemplateContext(), kItmId_vdmSourceOptionTypeDuplex);
  if (!item || !item->key) return -1;
  // The device store writes the item under its key; a narrower value reads zero-extended.
  uint32_t installed = 0;
  if (!EnvGetPrinterData(printer, &installed, sizeof installed, item->key)) return -1;
  if (installed != 0) return 1;
  uint8_t lock = 0;
  StgReadLockBitByte(printer, &lock, kItmId_vdmLock000InfoBitDefault);
  return (lock & kUiDuplexLockBit) ? 1 : 0;
}

LONG UiCapsPrintRate(HANDLE printer) {
  WCHAR ini[kEnvPathChars] = {};
  WCHAR driver[kEnvPathChars] = {};
  if (!EnvMakeDriverDirIniPathForPrinter(printer, ini, kEnvPathChars) || !ini[0]) return 0;
  EnvCopyDriverNameOfHandle(printer, driver, kEnvPathChars);
  return static_cast<LONG>(EnvIniGetInt(driver, kPrintRateKey, 0, ini));
}

LONG UiCapsFromPrinterDevmode(HANDLE printer) {
  alignas(DEVMODEW) uint8_t buffer[kDmDevmodeSize];
  auto* dm = reinterpret_cast<DEVMODEW*>(buffer);
  if (!UiGetPrinterDefaultDevmode(printer, dm)) return -1;
  uint8_t lock = 0;
  StgReadLockBitByte(printer, &lock, kItmId_vdmLock001InfoBitColor);
  return UiIsColorDevice(dm, lock);
}

int UiIsColorDevice(const DEVMODEW* dm, uint8_t color_lock) {
  if (!dm) return 0;
  // A device mode too short to hold the machine type says nothing of colour.
  const uint32_t declared = static_cast<uint32_t>(dm->dmSize) + dm->dmDriverExtra;
  if (declared <= kDmOffMachineType) return 0;
  if (!(DmReadVdmMachineTypeBits(dm) & kMachineTypeColorBit)) return 0;
  // Colour locked to monochrome by the administrator.
  if ((color_lock & kUiColorLockBit) && dm->dmColor == DMCOLOR_MONOCHROME) return 0;
  return 1;
}

LONG UiCapsNup(HANDLE printer, uint32_t* out) {
  uint32_t values[kNupMaxValues] = {};
  const int n = NupValues(printer, values);
  if (out) std::copy(values, values + n, out);
  return n;
}

// The papers loaded in the trays, each once in tray order of first sight.
LONG UiCapsMediaReady(DriverContext* ctx, WCHAR* out) {
  if (!ctx) return -1;
  constexpr int kTrays = 32;
  struct Listed {
    uint16_t paper;
    uint64_t shown;
  };
  Listed listed[kTrays] = {};
  int n = 0;
  for (int j = 0; j < kTrays; ++j) {
    const uint32_t field_item = kItmId_vdmTrayField0 + static_cast<uint32_t>(j);
    const uint32_t paper_item = kItmId_vdmTray1Paper + static_cast<uint32_t>(j);
    const auto field = static_cast<uint16_t>(ItmGetValue(ctx, field_item, nullptr));
    const auto paper = static_cast<uint16_t>(ItmGetValue(ctx, paper_item, nullptr));
    if (field == 0 || paper == 0) continue;
    if (std::any_of(listed, listed + n, [&](const Listed& l) { return l.paper == paper; })) continue;
    listed[n++] = Listed{paper, ItmGetShownValue(ctx, paper_item, nullptr)};
  }
  if (!out) return n;
  UiResourceMissScope miss(ctx);
  for (int i = 0; i < n; ++i) {
    WCHAR* slot = out + static_cast<size_t>(i) * kUiMediaNameChars;
    std::memset(slot, 0, kUiMediaNameChars * sizeof(WCHAR));
    if (StgIsFreeSizePaper(listed[i].paper)) {
      StgLoadFreeSizeTable(ctx);  // once per context
      const int32_t record = StgGetFreeSizeSlotOfPaperId(listed[i].paper, ctx);
      if (ctx->work && record >= 0 && record < kWorkFreeSizeCount) {
        EnvAnsiToWide(slot, kUiMediaNameChars, ctx->work->freeSizes[record].defaultName,
                      static_cast<int>(sizeof ctx->work->freeSizes[record].defaultName));
      }
      continue;
    }
    UiLoadString(ctx, static_cast<UINT>(listed[i].shown), slot, kUiMediaNameChars, 1);
  }
  return n;
}

int UiGetPrinterDefaultDevmode(HANDLE printer, DEVMODEW* buffer) {
  if (!buffer) return 0;
  std::memset(buffer, 0, kDmDevmodeSize);
  PrinterInfoHolder record(printer);
  const DEVMODEW* stored = record.info ? record.info->pDevMode : nullptr;
  if (!stored) return 0;
  // No more than the stored device mode declares, and no more than ours holds.
  const size_t declared = static_cast<size_t>(stored->dmSize) + stored->dmDriverExtra;
  std::memcpy(buffer, stored, std::min<size_t>(declared, kDmDevmodeSize));
  return 1;
}
