// The capability items that answer a list of colour, quality, duplex, N-up, preset and
// authentication choices, and the names that go with some of them. Every list is computed
// anew on each pass; a fill pass never writes more elements than the count pass of the same
// item told the caller (ApiListCapacity), and the count pass writes nothing at all.
//
// Some answers need a setting changed for a moment (the colour adjustment mode, duplex on, an
// N-up kind, each quality entry in turn). Such a change never outlives the handler: the
// settings, the rows' change marks and the context's state word are as they were on entry.
#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "common/base/context.h"
#include "common/items/cap_switches.h"
#include "common/items/dm_propagate.h"
#include "common/items/dm_validate.h"
#include "common/items/dm_zcom.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_stack.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_file.h"
#include "common/store/env_lang.h"
#include "common/store/env_paths.h"
#include "common/store/stg_admin_locks.h"
#include "common/store/stg_presets.h"
#include "common/store/stg_quality.h"
#include "exclude/api_caps.h"
#include "exclude/api_caps_lists.h"
#include "exclude/api_checks.h"
#include "exclude/api_support.h"
#include "vxp/text.h"

namespace {

static_assert(std::is_same_v<ItmOptionValue, uint32_t>,
              "the interface's option lists are the u32 values it hands out");

// Capability ids asked here that the shared header does not name.
constexpr uint32_t kCapsStapleTypes = 40;
constexpr uint32_t kCapsPunchTypes = 41;
constexpr uint32_t kCapsPresetNumbers = 85;
constexpr uint32_t kCapsUserPrintMacros = 271;

// The two-plane print choices of the stamp pages (QLX_IDC_STAMP_CHAR_CHOICE_2PLANEPRINT on
// QLX_IDD_DIALOG_STAMP_CHAR, QLX_IDC_STAMP_IMAGE_CHOICE_2PLANEPRINT on
// QLX_IDD_DIALOG_STAMP_IMAGE). The vocabulary has no symbols for them yet: they are the one
// choice control of each page that no setting item is bound to.
constexpr uint16_t kPageStampChar = 1022;
constexpr uint16_t kPageStampImage = 1023;
constexpr uint16_t kCtlStampChar2PlanePrint = 2878;
constexpr uint16_t kCtlStampImage2PlanePrint = 2879;
// Stamp kinds that can be printed in two planes.
constexpr uint32_t kStampKindChar = 1;
constexpr uint32_t kStampKindImage = 2;

// The colour mode an application may always ask for when "VRAXAPIFunc1" bit 1 is set.
constexpr uint32_t kColorModeExtra = 255;
// User colour profiles follow the colour-matching modes as 200 + profile index.
constexpr uint32_t kColorProfileValueBase = 200;
// The three kinds of the folding unit; 0 (no folding) always comes first.
constexpr uint32_t kFoldingKinds[] = {1, 2, 3};
// The N-up kind whose N-up types item 105 adds to the ones the rules allow.
constexpr uint64_t kNupKindExtra = 9;
// The quality entry the interface keeps the current settings in (user print macro 160).
constexpr int32_t kQualityEntryCurrent = kDmUserMacroNone - kDmUserMacroFirst;

// Bytes a quality-entry name is converted into: the size of wdmUserSetName.
constexpr int kUserSetNameBytes = 33;
// Characters of a preset name read from the settings ini.
constexpr DWORD kPresetNameChars = 261;
// Wide characters of a colour profile name, terminator included.
constexpr uint32_t kProfileNameChars = 65;

// Administrator locks count only in a build that has them.
bool AdminLocksBuiltIn(DriverContext* ctx) {
  return PgIsFeatureSupported(ctx, kPgFeatureAdminLocks, 0) == 1;
}

// How many of count elements fit the buffer from out on: a caller's buffer holds what its
// count pass answered; a scratch array or a direct caller's own buffer holds count.
int32_t Capacity(DriverContext* ctx, const void* out, size_t element_bytes, int32_t count) {
  if (count <= 0) return 0;
  return std::clamp(ApiListCapacityAt(ctx, out, element_bytes, count), 0, count);
}

int32_t ValueCapacity(DriverContext* ctx, const void* out, int32_t count) {
  return Capacity(ctx, out, sizeof(uint32_t), count);
}

int32_t SlotCapacity(DriverContext* ctx, const void* out, int32_t count) {
  return Capacity(ctx, out, kApiNameSlot, count);
}

// An element of the caller's buffer, which need not be aligned.
void PutValue(void* buffer, int32_t index, uint32_t value) {
  memcpy(static_cast<uint8_t*>(buffer) + static_cast<size_t>(index) * sizeof value, &value,
         sizeof value);
}

char* Slot(void* buffer, int32_t index) {
  return static_cast<char*>(buffer) + static_cast<size_t>(index) * kApiNameSlot;
}

// Wide text into an ANSI slot of out_bytes bytes (system code page); false when the converter
// writes nothing, which fails the name list.
bool ConvertIntoSlot(char* slot, int out_bytes, const WCHAR* text) {
  return WideCharToMultiByte(CP_ACP, 0, text, -1, slot, out_bytes, nullptr, nullptr) > 0;
}

// The option list of item (its values gathered); the list's answer. *no_memory tells a -1
// that comes from a missing scratch array rather than from the list.
int32_t GatherOptions(DriverContext* ctx, uint16_t item, std::vector<uint32_t>& values,
                      bool* no_memory) {
  values.clear();
  *no_memory = false;
  const int32_t count = ItmListAvailableOptions(ctx, nullptr, item);
  if (count <= 0) return count;
  try {
    values.resize(static_cast<size_t>(count));
  } catch (const std::bad_alloc&) {
    *no_memory = true;
    return -1;
  }
  const int32_t filled = ItmListAvailableOptionsN(ctx, values.data(), count, item);
  if (filled < 0) {
    values.clear();
    return filled;
  }
  values.resize(static_cast<size_t>(std::min(filled, count)));
  return static_cast<int32_t>(values.size());
}

// a + b for element counts, kept within what an answer can carry.
int32_t Total(int32_t a, int32_t b) {
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{a} + b, 0, INT32_MAX - 1));
}

// The elements of one value-list answer. On the count pass (no buffer) only their number is
// kept and nothing is written; on the fill pass they are gathered and handed to the caller's
// buffer at the end, no more than it holds.
class ValueList {
 public:
  ValueList(DriverContext* ctx, void* buffer) : ctx_(ctx), out_(buffer) {}

  bool Counting() const { return out_ == nullptr; }
  bool Failed() const { return failed_; }

  void Add(uint32_t value) {
    ++count_;
    if (!Counting()) Keep(&value, 1);
  }

  // The option list of item appended; the list's answer (-1 appends nothing).
  int32_t AddOptions(uint16_t item) {
    if (Counting()) {
      const int32_t count = ItmListAvailableOptions(ctx_, nullptr, item);
      if (count > 0) count_ += count;
      return count;
    }
    std::vector<uint32_t> values;
    bool no_memory = false;
    const int32_t count = GatherOptions(ctx_, item, values, &no_memory);
    if (no_memory) failed_ = true;
    if (count > 0) {
      count_ += count;
      Keep(values.data(), count);
    }
    return count;
  }

  // The values of item the option rules allow now, appended; the rule list's answer.
  int32_t AddRuleValues(uint16_t item) {
    const int32_t count = ApiListRuleValues(ctx_, nullptr, item);
    if (count <= 0 || Counting()) {
      if (count > 0) count_ += count;
      return count;
    }
    std::unique_ptr<uint32_t[]> values(new (std::nothrow) uint32_t[count]());
    if (!values) {
      failed_ = true;
      return -1;
    }
    const int32_t filled = ApiListRuleValues(ctx_, values.get(), item);
    if (filled <= 0) return filled;
    const int32_t kept = std::min(filled, count);
    count_ += kept;
    Keep(values.get(), kept);
    return kept;
  }

  // Count pass: the number of elements. Fill pass: the number written, at most what the
  // caller's buffer holds. -1 when scratch memory ran out.
  int32_t Finish() {
    if (failed_) return -1;
    if (Counting()) return count_;
    const int32_t written = ValueCapacity(ctx_, out_, static_cast<int32_t>(values_.size()));
    if (written > 0) memcpy(out_, values_.data(), static_cast<size_t>(written) * sizeof(uint32_t));
    return written;
  }

 private:
  void Keep(const uint32_t* values, int32_t count) {
    try {
      values_.insert(values_.end(), values, values + count);
    } catch (const std::bad_alloc&) {
      failed_ = true;
    }
  }

  DriverContext* ctx_;
  void* out_;
  int32_t count_ = 0;
  std::vector<uint32_t> values_;
  bool failed_ = false;
};

// Settings changed only to compute an answer. Each changed item gets its stored value back
// (last changed first), then the device-mode copy when one was taken, then the rows' change
// marks, the state word and the changed flag: the handler leaves no trace in the context.
class SettingsTrial {
 public:
  explicit SettingsTrial(DriverContext* ctx)
      : ctx_(ctx),
        stateFlags_(ItmGetStateFlags(ctx)),
        settingsChanged_(ctx && ctx->work ? ctx->work->settingsChanged : 0) {}
  ~SettingsTrial() {
    for (int32_t i = count_ - 1; i >= 0; --i) ItmSetItemValue(ctx_, saved_[i].row, saved_[i].value);
    if (devmode_) ApiRestoreDevmode(ctx_, devmode_, 1);
    for (int32_t i = count_ - 1; i >= 0; --i) saved_[i].row->stateBits = saved_[i].stateBits;
    ItmAddStateFlags(ctx_, 0);
    if (stateFlags_) ItmAddStateFlags(ctx_, stateFlags_);
    if (ctx_ && ctx_->work) ctx_->work->settingsChanged = settingsChanged_;
  }
  SettingsTrial(const SettingsTrial&) = delete;
  SettingsTrial& operator=(const SettingsTrial&) = delete;

  // Keeps a copy of the device-mode part of the settings; false when it cannot be made.
  bool SaveDevmode() {
    devmode_ = ApiSaveDevmode(ctx_);
    return devmode_ != nullptr;
  }

  void Set(uint32_t item, uint64_t value) {
    SettingItem* row = ItmFindById(ctx_, item);
    if (!row) return;
    if (!Saved(row)) {
      if (count_ == kMaxItems) return;  // never changed without a way back
      saved_[count_++] = {row, ItmGetItemValue(ctx_, row), row->stateBits};
    }
    ItmSetItemValue(ctx_, row, value);
  }

 private:
  static constexpr int32_t kMaxItems = 2;
  struct SavedItem {
    SettingItem* row;
    uint64_t value;
    uint64_t stateBits;
  };
  bool Saved(const SettingItem* row) const {
    for (int32_t i = 0; i < count_; ++i) {
      if (saved_[i].row == row) return true;
    }
    return false;
  }

  DriverContext* ctx_;
  uint32_t stateFlags_;
  int32_t settingsChanged_;
  uint8_t* devmode_ = nullptr;
  SavedItem saved_[kMaxItems] = {};
  int32_t count_ = 0;
};

// A settings transaction cancelled when it ends: whatever the walk applied is undone. The
// cancel forgets every change mark, so the marks and the changed flag from before are put
// back as well.
class CancelledTransaction {
 public:
  explicit CancelledTransaction(DriverContext* ctx) : ctx_(ctx) {
    ok_ = ItmPushSettings(ctx) == 1 && KeepMarks();
  }
  ~CancelledTransaction() {
    // A refused push is counted too, so its pop is always due (and does nothing).
    ItmPopSettings(ctx_, 1);
    if (!ok_) return;
    for (size_t i = 0; i < marks_.size(); ++i) ctx_->itemTable->rows[i].stateBits = marks_[i];
    ctx_->work->settingsChanged = settingsChanged_;
  }
  CancelledTransaction(const CancelledTransaction&) = delete;
  CancelledTransaction& operator=(const CancelledTransaction&) = delete;

  bool ok() const { return ok_; }

 private:
  bool KeepMarks() {
    if (!ctx_->itemTable || !ctx_->itemTable->rows || !ctx_->work) return false;
    try {
      marks_.resize(static_cast<size_t>(std::max<int64_t>(ctx_->itemTable->count, 0)));
    } catch (const std::bad_alloc&) {
      return false;
    }
    for (size_t i = 0; i < marks_.size(); ++i) marks_[i] = ctx_->itemTable->rows[i].stateBits;
    settingsChanged_ = ctx_->work->settingsChanged;
    return true;
  }

  DriverContext* ctx_;
  bool ok_ = false;
  std::vector<uint64_t> marks_;
  int32_t settingsChanged_ = 0;
};

// The colour lists are taken with the colour adjustment mode off: while an object is being
// adjusted (mode 1) the rules offer another set of choices.
void AdjustModeOff(SettingsTrial& trial, DriverContext* ctx) {
  if (ItmGetValue(ctx, kItmId_vdmAdjustMode, nullptr) == 1) trial.Set(kItmId_vdmAdjustMode, 0);
}

// Option list items whose -1 means "nothing offered".
int32_t OptionsOrNothing(DriverContext* ctx, void* buffer, uint16_t item) {
  ValueList list(ctx, buffer);
  if (list.AddOptions(item) == -1) return 0;
  return list.Finish();
}

// Option list items that pass their -1 on.
int32_t OptionsOrFailure(DriverContext* ctx, void* buffer, uint16_t item) {
  ValueList list(ctx, buffer);
  if (list.AddOptions(item) == -1) return -1;
  return list.Finish();
}

// The ICM lists exist only while colour matching (capability 276, asked as an application
// would) answers a real value.
bool ColorMatchingOffered(DriverContext* ctx) {
  const int32_t answer = ApiGetCaps(ctx, kApiCapsColorMatching, nullptr);
  return answer != 0 && answer != -1;
}

// The leading 0 (no duplex, no N-up kind) is offered unless an administrator locked the choice.
bool DuplexLocked(DriverContext* ctx) {
  return AdminLocksBuiltIn(ctx) && StgGetVdmLock000InfoBitDuplex(ctx);
}

bool NupKindLocked(DriverContext* ctx) {
  return AdminLocksBuiltIn(ctx) && StgGetVdmLock000InfoBitNupKind(ctx);
}

}  // namespace

int32_t ApiCapsColorModes(DriverContext* ctx, uint32_t, void* buffer) {
  SettingsTrial trial(ctx);
  AdjustModeOff(trial, ctx);
  ValueList list(ctx, buffer);
  if (list.AddOptions(kItmId_vdmColorMode) == -1) return 0;
  if (ApiHasFunc1Bit1(ctx)) list.Add(kColorModeExtra);
  return list.Finish();
}

int32_t ApiCapsListStapleTypesOffered(DriverContext* ctx, uint32_t, void* buffer) {
  if (ApiCapsListStapleTypes(ctx, kCapsStapleTypes, nullptr) == 0) return 0;
  return OptionsOrNothing(ctx, buffer, kItmId_vdmStapleType);
}

int32_t ApiCapsListPunchTypesOffered(DriverContext* ctx, uint32_t, void* buffer) {
  if (ApiCapsListPunchTypes(ctx, kCapsPunchTypes, nullptr) == 0) return 0;
  return OptionsOrNothing(ctx, buffer, kItmId_vdmPunchType);
}

int32_t ApiCapsListFoldingKinds(DriverContext* ctx, uint32_t, void* buffer) {
  ValueList list(ctx, buffer);
  list.Add(0);
  if (ItmGetValue(ctx, kItmId_vdmOutputOption3TypeFoldingUnit, nullptr) != 0) {
    for (uint32_t kind : kFoldingKinds) list.Add(kind);
  }
  return list.Finish();
}

int32_t ApiCapsListTwoPlaneStamps(DriverContext* ctx, uint32_t, void* buffer) {
  constexpr uint32_t kUsable = kApiControlNotHidden | kApiControlNotGreyed;
  ValueList list(ctx, buffer);
  if (ApiIsPageControlUsable(ctx, kPageStampChar, kCtlStampChar2PlanePrint, kUsable)) {
    list.Add(kStampKindChar);
  }
  if (ApiIsPageControlUsable(ctx, kPageStampImage, kCtlStampImage2PlanePrint, kUsable)) {
    list.Add(kStampKindImage);
  }
  return list.Finish();
}

int32_t ApiCapsListPresetNumbers(DriverContext* ctx, uint32_t, void* buffer) {
  const int32_t count = Total(StgGetPresetCount(ctx), 0);
  if (!buffer) return count;
  const int32_t written = ValueCapacity(ctx, buffer, count);
  for (int32_t i = 0; i < written; ++i) PutValue(buffer, i, static_cast<uint32_t>(i + 1));
  return written;
}

int32_t ApiCapsListPresetNames(DriverContext* ctx, uint32_t, void* buffer) {
  const int32_t count = ApiGetCaps(ctx, kCapsPresetNumbers, nullptr);
  if (!buffer || count <= 0) return count;
  const int32_t written = SlotCapacity(ctx, buffer, count);
  const WCHAR* ini = EnvGetSettingsIniPath(ctx);
  const WCHAR* section = EnvGetPrinterSectionName(ctx);
  for (int32_t i = 0; i < written; ++i) {
    WCHAR key[40];
    WCHAR name[kPresetNameChars] = {};
    StgFormatPresetKey(key, std::size(key), i, kStgPresetKeyName);
    EnvIniGetString(section, key, u"", name, kPresetNameChars, ini);
    char* slot = Slot(buffer, i);
    if (!ConvertIntoSlot(slot, kApiNameSlot, name)) {
      // A name too long for its slot is cut, never split inside a double-byte character.
      memset(slot, 0, kApiNameSlot);
      EnvWideToAnsi(slot, kApiNameSlot, name, kApiNameSlot);
    }
  }
  return written;
}

int32_t ApiCapsListAuthenticationModes(DriverContext* ctx, uint32_t, void* buffer) {
  // Item 82 decides: 0 nothing, 1 modes 0 and 1, 2 the secure mode 2 as well.
  const int32_t highest = ApiCapsAuthentication(ctx, kApiCapsAuthentication, nullptr);
  if (highest <= 0) return 0;
  ValueList list(ctx, buffer);
  for (int32_t mode = 0; mode <= highest; ++mode) list.Add(static_cast<uint32_t>(mode));
  return list.Finish();
}

int32_t ApiCapsListLoadShare(DriverContext* ctx, uint32_t, void* buffer) {
  // The rows as this handle's printer offers them, whatever printer was enabled last.
  ApiLoadShareRow rows[kApiLoadShareRows];
  ApiEvalLoadShareRows(ctx, rows);
  ValueList list(ctx, buffer);
  for (const ApiLoadShareRow& row : rows) {
    if (row.enabled) list.Add(static_cast<uint32_t>(row.apiValue));
  }
  return list.Finish();
}

int32_t ApiCapsListDuplexTypesAllowed(DriverContext* ctx, uint32_t, void* buffer) {
  if (ApiCapsDuplex(ctx, kApiCapsDuplex, nullptr) != 1) return 0;
  SettingsTrial trial(ctx);
  if (!trial.SaveDevmode()) return -1;
  ValueList list(ctx, buffer);
  const int32_t lead = DuplexLocked(ctx) ? 0 : 1;
  if (lead) list.Add(0);
  // The types the rules allow once duplex is on.
  trial.Set(kItmId_vdmFuncSelectDuplex, 1);
  const int32_t allowed = list.AddRuleValues(kItmId_vdmDuplexType);
  if (list.Failed()) return -1;
  if (allowed < 0) return lead + allowed;
  return list.Finish();
}

int32_t ApiCapsDuplexTypes(DriverContext* ctx, uint32_t, void* buffer) {
  if (ApiCapsDuplex(ctx, kApiCapsDuplex, nullptr) != 1) return 0;
  ValueList list(ctx, buffer);
  if (!DuplexLocked(ctx)) list.Add(0);
  list.AddOptions(kItmId_vdmDuplexType);
  return list.Finish();
}

int32_t ApiCapsListNupTypes(DriverContext* ctx, uint32_t, void* buffer) {
  if (ApiCapsAlwaysOne(ctx, kApiCapsNup, nullptr) != 1) return 0;
  SettingsTrial trial(ctx);
  if (!trial.SaveDevmode()) return -1;
  ValueList list(ctx, buffer);
  if (list.AddRuleValues(kItmId_vdmNUPType) < 0) return -1;
  // The poster kind offers its own types; one the rules allow already is listed twice.
  if (DmIsFieldValueValid(kItmId_vdmNUPPOSTKind, kNupKindExtra, ctx) == 1) {
    trial.Set(kItmId_vdmNUPPOSTKind, kNupKindExtra);
    list.AddOptions(kItmId_vdmNUPType);
  }
  return list.Finish();
}

int32_t ApiCapsListNupTypesAll(DriverContext* ctx, uint32_t, void* buffer) {
  if (ApiCapsAlwaysOne(ctx, kApiCapsNup, nullptr) != 1) return 0;
  SettingsTrial trial(ctx);
  if (!trial.SaveDevmode()) return -1;
  ValueList list(ctx, buffer);
  if (!NupKindLocked(ctx)) list.Add(0);
  std::vector<uint32_t> kinds;
  bool no_memory = false;
  GatherOptions(ctx, kItmId_vdmNUPPOSTKind, kinds, &no_memory);
  if (no_memory) return -1;
  // The types of every kind in turn; the kinds themselves are not listed.
  for (uint32_t kind : kinds) {
    trial.Set(kItmId_vdmNUPPOSTKind, kind);
    list.AddOptions(kItmId_vdmNUPType);
  }
  return list.Finish();
}

int32_t ApiCapsListColorSettings(DriverContext* ctx, uint32_t, void* buffer) {
  if (ApiCapsColorPrinting(ctx, kApiCapsColorPrinting, nullptr) != 1) return 0;
  ValueList list(ctx, buffer);
  const int32_t allowed = list.AddRuleValues(kItmId_dmColor);
  if (allowed <= 0) return allowed;
  return list.Finish();
}

int32_t ApiCapsListCornerPositions(DriverContext* ctx, uint32_t, void* buffer) {
  if (ApiCapsFeatureFlag(ctx, kApiCapsEdgeCorner, nullptr) != 1) return 0;
  return OptionsOrNothing(ctx, buffer, kItmId_vdmCornerPosi);
}

int32_t ApiCapsPrintMacros(DriverContext* ctx, uint32_t, void* buffer) {
  return OptionsOrFailure(ctx, buffer, kItmId_vdmPrintMacro);
}

int32_t ApiCapsListPrintMacroNames(DriverContext* ctx, uint32_t, void* buffer) {
  return ApiListOptionLabels(ctx, static_cast<char*>(buffer), kItmId_vdmPrintMacro, kApiNameSlot,
                             0);
}

int32_t ApiCapsBalanceMacros(DriverContext* ctx, uint32_t, void* buffer) {
  return OptionsOrFailure(ctx, buffer, kItmId_vdmBalanceMacro);
}

int32_t ApiCapsListBalanceMacroNames(DriverContext* ctx, uint32_t, void* buffer) {
  return ApiListOptionLabels(ctx, static_cast<char*>(buffer), kItmId_vdmBalanceMacro,
                             kApiNameSlot, 0);
}

int32_t ApiCapsListUserPrintMacros(DriverContext* ctx, uint32_t, void* buffer) {
  // 160 stands for the current settings and always comes first.
  if (!ApiIsItemShown(ctx, kItmId_vdmUserPrintMacro)) {
    ValueList list(ctx, buffer);
    list.Add(kDmUserMacroNone);
    return list.Finish();
  }
  const int32_t total = Total(StgGetQualityCount(ctx), 1);
  if (!buffer) return total;
  const int32_t written = ValueCapacity(ctx, buffer, total);
  if (written < 1) return 0;
  PutValue(buffer, 0, kDmUserMacroNone);
  if (written == 1) return 1;
  // Each entry's macro value is what applying the entry leaves in vdmUserPrintMacro.
  CancelledTransaction walk(ctx);
  if (!walk.ok()) return -1;
  for (int32_t i = 0; i + 1 < written; ++i) {
    StgApplyQuality(ctx, i);
    PutValue(buffer, i + 1,
             static_cast<uint32_t>(ItmGetValue(ctx, kItmId_vdmUserPrintMacro, nullptr)));
  }
  return written;
}

int32_t ApiCapsListUserPrintMacroNames(DriverContext* ctx, uint32_t, void* buffer) {
  const int32_t count = ApiCapsListUserPrintMacros(ctx, kCapsUserPrintMacros, nullptr);
  if (!buffer || count <= 0) return count;
  std::unique_ptr<uint32_t[]> macros(new (std::nothrow) uint32_t[count]());
  if (!macros) return -1;
  const int32_t filled = ApiCapsListUserPrintMacros(ctx, kCapsUserPrintMacros, macros.get());
  if (filled <= 0) return filled;
  SettingItem* name_row = ItmFindById(ctx, kItmId_wdmUserSetName);
  CancelledTransaction walk(ctx);
  if (!walk.ok()) return -1;
  const int32_t written = SlotCapacity(ctx, buffer, filled);
  int32_t result = written;
  for (int32_t i = 0; i < written; ++i) {
    // Macro v names quality entry v - 32 (160: the entry of the current settings). A value
    // below 32 names no entry: its slot gets no name.
    const uint32_t macro = macros[i];
    if (macro < static_cast<uint32_t>(kDmUserMacroFirst)) continue;
    const int32_t entry = macro == static_cast<uint32_t>(kDmUserMacroNone)
                              ? kQualityEntryCurrent
                              : static_cast<int32_t>(std::min<uint32_t>(
                                    macro - kDmUserMacroFirst, INT32_MAX));
    StgApplyQuality(ctx, entry);
    WCHAR name[kApiNameSlot] = {};
    ItmGetItemText(ctx, name_row, name, kApiNameSlot);
    if (!ConvertIntoSlot(Slot(buffer, i), kUserSetNameBytes, name)) result = -1;
  }
  return result;
}

int32_t ApiCapsTonerSaveValues(DriverContext* ctx, uint32_t, void* buffer) {
  uint16_t page = 0;
  if (ApiIsItemShownOnPage(ctx, kItmId_vdmFuncSelectTonerSave, kApiPagePrintQuality)) {
    page = kApiPagePrintQuality;
  } else if (ApiIsItemShownOnPage(ctx, kItmId_vdmFuncSelectTonerSave, kApiPageUserOthers)) {
    page = kApiPageUserOthers;
  } else {
    return 0;
  }
  if (ApiIsItemShownOnPage(ctx, kItmId_vdmTonerSave, page)) {
    return OptionsOrFailure(ctx, buffer, kItmId_vdmTonerSave);
  }
  // No choice of its own on that page: the value in force is the only one.
  ValueList list(ctx, buffer);
  list.Add(static_cast<uint32_t>(ItmGetValue(ctx, kItmId_vdmTonerSave, nullptr)));
  return list.Finish();
}

int32_t ApiCapsListIcmMethods(DriverContext* ctx, uint32_t, void* buffer) {
  if (!ColorMatchingOffered(ctx)) return 0;
  return OptionsOrNothing(ctx, buffer, kItmId_vdmICMType);
}

int32_t ApiCapsListIcmIntents(DriverContext* ctx, uint32_t, void* buffer) {
  if (!ColorMatchingOffered(ctx)) return 0;
  return OptionsOrNothing(ctx, buffer, kItmId_vdmICMIntent);
}

int32_t ApiCapsListIcmIntentNames(DriverContext* ctx, uint32_t, void* buffer) {
  if (!ColorMatchingOffered(ctx)) return 0;
  const int32_t answer =
      ApiListOptionLabels(ctx, static_cast<char*>(buffer), kItmId_vdmICMIntent, kApiNameSlot, 1);
  return answer == -1 ? 0 : answer;
}

int32_t ApiCapsListColorMatchingModes(DriverContext* ctx, uint32_t, void* buffer) {
  SettingsTrial trial(ctx);
  AdjustModeOff(trial, ctx);
  ValueList list(ctx, buffer);
  const int32_t modes = list.AddOptions(kItmId_vdmColorMatchingMode);
  if (modes == -1) return 0;
  const int32_t total = Total(modes, ApiGetColorProfileCount(ctx));
  if (list.Counting()) return total;
  // Only the profile values that can reach the caller's buffer are made.
  const int32_t room = ValueCapacity(ctx, buffer, total);
  for (int32_t i = 0; modes + i < room; ++i) list.Add(kColorProfileValueBase + i);
  return list.Finish();
}

int32_t ApiCapsListColorMatchingNames(DriverContext* ctx, uint32_t, void* buffer) {
  SettingsTrial trial(ctx);
  AdjustModeOff(trial, ctx);
  const int32_t modes =
      ApiListOptionLabels(ctx, nullptr, kItmId_vdmColorMatchingMode, kApiNameSlot, 1);
  if (modes < 0) return 0;
  const int32_t total = Total(modes, ApiGetColorProfileCount(ctx));
  if (!buffer) return total;
  if (ApiListOptionLabels(ctx, static_cast<char*>(buffer), kItmId_vdmColorMatchingMode,
                          kApiNameSlot, 1) == -1) {
    return 0;
  }
  // The profile names follow the mode names, as their values follow in item 281.
  const int32_t written = SlotCapacity(ctx, buffer, total);
  int32_t result = written;
  for (int32_t i = 0; modes + i < written; ++i) {
    WCHAR name[kProfileNameChars] = {};
    ApiGetColorProfileName(ctx, i, name, kProfileNameChars);
    if (!ConvertIntoSlot(Slot(buffer, modes + i), kApiNameSlot, name)) result = -1;
  }
  return result;
}
