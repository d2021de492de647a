// Trying values on a snapshot, and the value listings of the settings session: which values a
// variable may take now (ExcGetCommandValue), and the printer-held value of a variable
// (ExcGetPrinterValue). Every trial leaves the context's settings and the session's slots
// exactly as it found them, on every return path; a trial never writes the slots of ids
// outside 1..slotCount.
#include <cstdio>
#include <cstring>

#include "common/items/dm_snapshot.h"
#include "common/items/itm_store.h"
#include "common/model/mdl_image.h"
#include "common/model/mdl_parse.h"
#include "common/store/env_memory.h"
#include "exclude/exc_engine.h"
#include "exclude/exc_pjl.h"
#include "exclude/exc_session.h"
#include "exclude/exc_text.h"

namespace {


// PAPERSCALEH and PAPERSCALEW can be chosen only while the scale type is "PAPERSCALE" (1).
// Their limits are the model's NumericValue: the records set none of their own.
constexpr RuleCondition kIfScaleTypePaper = {nullptr, 0, kItmId_vdmScaleType, 1};
constexpr ExcRangeRecord kScaleRange = {INT32_MAX, INT32_MIN, 0, 1, 1, 0, &kIfScaleTypePaper};
struct RangeRow {
  uint32_t itemId;
  const ExcRangeRecord* range;
};
constexpr RangeRow kRangeRows[] = {
    {kItmId_vdmScaleV, &kScaleRange},
    {kItmId_vdmScaleH, &kScaleRange},
};

uint32_t Stored32(DriverContext* ctx, uint32_t item_id) {
  return static_cast<uint32_t>(ItmGetValue(ctx, item_id, nullptr));
}

bool IsGroup(const PjlVariable* var, uint64_t group) {
  return (var->flags & kPjlRowGroup) && (var->flags & group);
}

bool HasBase(const ExcSession* s) { return s->baseLength > 0 && s->baseText; }

bool SlotIsSet(const ExcSession* s, uint32_t id) {
  return id >= 1 && id <= static_cast<uint32_t>(s->slotCount) && s->slotSet[id - 1];
}

// Counts at most `limit` + 1 nodes: enough to refuse a list that is too long.
int CountNodes(const RuleCondition* first, int limit) {
  int n = 0;
  for (const RuleCondition* e = first; e && n <= limit; e = e->next) ++n;
  return n;
}

// One listed value: the text and its NUL, both counted. An empty text would read as the end
// of the list, so it is left out.
int AppendValue(ExcText* out, const char* value) {
  if (!value || !*value) return 0;
  if (ExcTextAppend(out, value) != 0) return -1;
  return ExcTextAppendChar(out, '\0');
}

// The final NUL of a list that holds at least one value.
int FinishList(ExcText* out, int32_t start) {
  return out->length > start ? ExcTextAppendChar(out, '\0') : 0;
}

// The entries of a nameless row carry the variable name themselves.
bool EntryIsNamed(const PjlVariable* var, const PjlValueEntry& e, const char* name) {
  if (var->name) return true;
  return name && e.optionName && std::strcmp(e.optionName, name) == 0;
}

// A number formatted by the feature node and appended as one listed value.
int AppendModelNumber(ExcText* out, DriverContext* ctx, const FeatureNode* node, int64_t value) {
  char buffer[64] = {};
  const int32_t need = ExcFormatModelValue(ctx, node, static_cast<uint64_t>(value),
                                           kPjlTypeNumeric, sizeof(buffer), buffer);
  if (need <= 0 || need > static_cast<int32_t>(sizeof(buffer))) return 0;
  buffer[sizeof(buffer) - 1] = '\0';
  return AppendValue(out, buffer);
}

// The feature record of the variable's item (options or value record) and its kind.
const void* FeatureRecord(DriverContext* ctx, const PjlVariable* var, MdlOptionKind* kind) {
  const FeatureNode* node = ExcFindFeatureNode(ctx, static_cast<uint32_t>(var->itemId),
                                               static_cast<uint32_t>(var->reserved));
  if (!node) return nullptr;
  const auto f = MdlImgRead<ImgFeature>(node);
  *kind = MdlOptionKindOf(f.uiType);
  return reinterpret_cast<const void*>(static_cast<uintptr_t>(f.options));
}

// Puts the settings and the slots back when a trial ends, whichever way it ends.
class TrialRestore {
 public:
  explicit TrialRestore(ExcSession* s) : s_(s) {}
  ~TrialRestore() {
    snapshot_.Restore();
    if (set_ && values_) {
      std::memcpy(s_->slotSet, set_, static_cast<size_t>(count_));
      std::memcpy(s_->slotValue, values_, static_cast<size_t>(count_) * sizeof(int32_t));
    }
    EnvFreeMemory(set_);
    EnvFreeMemory(values_);
  }
  TrialRestore(const TrialRestore&) = delete;
  TrialRestore& operator=(const TrialRestore&) = delete;

  // 1 when the slots and the settings are saved; nothing is restored otherwise.
  int Take() {
    count_ = s_->slotCount;
    if (count_ <= 0 || count_ > kExcSlotCount) return 0;
    set_ = static_cast<uint8_t*>(EnvAllocZeroed(count_));
    values_ = static_cast<int32_t*>(EnvAllocZeroed(count_ * static_cast<int32_t>(sizeof(int32_t))));
    if (!set_ || !values_ || !snapshot_.Take(s_->context)) {
      EnvFreeMemory(set_);
      EnvFreeMemory(values_);
      set_ = nullptr;
      values_ = nullptr;
      return 0;
    }
    std::memcpy(set_, s_->slotSet, static_cast<size_t>(count_));
    std::memcpy(values_, s_->slotValue, static_cast<size_t>(count_) * sizeof(int32_t));
    return 1;
  }

 private:
  ExcSession* s_;
  DmSettingsSnapshot snapshot_;
  int32_t count_ = 0;
  uint8_t* set_ = nullptr;
  int32_t* values_ = nullptr;
};

// Writes the item (any id but 0: trials may write items that have no slot) and records the
// slot when the id has one.
void TrialWrite(ExcSession* s, uint32_t id, int32_t value) {
  if (id == 0) return;
  if (id <= kExcLastItemSlot || id > static_cast<uint32_t>(kExcSlotCount)) {
    ItmSetValue(s->context, id, static_cast<uint64_t>(static_cast<uint32_t>(value)));
  }
  if (id <= static_cast<uint32_t>(s->slotCount)) ExcRecordSlot(s, id, value);
}

// The text holds no line: nothing but NUL bytes.
bool TextIsEmpty(const ExcText& t) {
  for (int32_t i = 0; i < t.length; ++i) {
    if (t.text[i] != '\0') return false;
  }
  return true;
}

// Applies the trial to the session (steps 2-5) and reports whether the diff stayed empty.
int32_t ApplyAndCompare(ExcSession* s, const PjlVariable* var, const PjlValueEntry* entry,
                        uint64_t value, const char* value_text) {
  DriverContext* ctx = s->context;
  const auto item = static_cast<uint32_t>(var->itemId);
  const char* name = var->name ? var->name : entry->optionName;
  if (!value_text) value_text = entry->pjlName;
  if (!name || !value_text) return 0;
  char line[2 * kExcTokenBuffer + 32];
  const int n = std::snprintf(line, sizeof(line), "@PJL SET %s = %s \r\n", name, value_text);
  if (n < 0 || n >= static_cast<int>(sizeof(line))) return 0;

  if (!(entry->flags & kPjlValueOff) && item != 0) {
    if (item <= kExcLastItemSlot) ItmSetValue(ctx, item, value);
    if (item <= static_cast<uint32_t>(s->slotCount)) {
      ExcRecordSlot(s, item, static_cast<int32_t>(value));
    }
  }
  for (const RuleCondition* e = var->linked; e; e = e->next) {
    TrialWrite(s, e->itemId, static_cast<int32_t>(e->value));
  }
  for (const RuleCondition* e = entry->linked; e; e = e->next) {
    TrialWrite(s, e->itemId, static_cast<int32_t>(e->value));
  }

  if (IsGroup(var, kPjlRowBooklet) && SlotIsSet(s, kExcIdDuplexType)) {
    const int32_t code = ExcBindingCodeForBooklet(s, s->slotValue[kExcIdDuplexType - 1]);
    ItmSetValue(ctx, kExcIdDuplexType, static_cast<uint64_t>(static_cast<uint32_t>(code)));
  }
  if (IsGroup(var, kPjlRowPunchHole) && SlotIsSet(s, kExcIdPunchType)) {
    // Try the LEFT code of the new hole kind first; when the model's rules move it, fall back
    // to TOP.
    const int32_t left = ExcPunchCodeForHole(s, 3);
    ItmSetValue(ctx, kExcIdPunchType, static_cast<uint64_t>(static_cast<uint32_t>(left)));
    ExcRunItemTransacts(ctx, kExcIdPunchType);
    if (Stored32(ctx, kExcIdPunchType) != static_cast<uint32_t>(left)) {
      const int32_t top = ExcPunchCodeForHole(s, 1);
      ItmSetValue(ctx, kExcIdPunchType, static_cast<uint64_t>(static_cast<uint32_t>(top)));
    }
  }

  MdlResyncDerivedItems(ctx);
  const bool punch_fixed = SlotIsSet(s, kExcSlotPunchHole) && SlotIsSet(s, kExcIdPunchType) &&
                           SlotIsSet(s, kExcIdFuncSelectPunch);
  ExcRefreshSlots(s, punch_fixed ? 0 : 1);

  ExcText next{};
  ExcText diff{};
  int32_t selectable = 0;
  if (ExcTextInit(&next) == 0 && ExcTextInit(&diff) == 0 && ExcEmitAllLines(&next, s) == 0) {
    ExcDiffLines(&diff, s->baseText, next.text, line);
    selectable = TextIsEmpty(diff) ? 1 : 0;
  }
  ExcTextFree(&next);
  ExcTextFree(&diff);
  return selectable;
}

// The trial of a kPjlRowTrial row: apply, re-derive, check every remembered pair.
int32_t TrialRuleTest(DriverContext* ctx, const PjlVariable* var, const PjlValueEntry* entry) {
  const auto item = static_cast<uint32_t>(var->itemId);
  const bool store_item = !(entry->flags & kPjlValueOff) && item >= 1 && item <= kExcLastItemSlot;
  const int wanted = (store_item ? 1 : 0) + CountNodes(var->linked, kMdlTrialMaxItems) +
                     CountNodes(entry->linked, kMdlTrialMaxItems);
  if (wanted > kMdlTrialMaxItems) return 0;

  DmSettingsSnapshot snapshot;
  if (!snapshot.Take(ctx)) return 0;
  uint32_t items[kMdlTrialMaxItems];
  uint32_t values[kMdlTrialMaxItems];
  int n = 0;
  auto apply = [&](uint32_t id, uint32_t v) {
    if (id == 0 || n >= kMdlTrialMaxItems) return;
    ItmSetValue(ctx, id, v);
    items[n] = id;
    values[n] = v;
    ++n;
  };
  if (store_item) apply(item, static_cast<uint32_t>(entry->driverValue));
  for (const RuleCondition* e = var->linked; e; e = e->next) apply(e->itemId, e->value);
  for (const RuleCondition* e = entry->linked; e; e = e->next) apply(e->itemId, e->value);
  MdlResyncDerivedItems(ctx);
  int32_t holds = 1;
  for (int i = n - 1; i >= 0 && holds; --i) {
    if (Stored32(ctx, items[i]) != values[i]) holds = 0;
  }
  snapshot.Restore();
  return holds;
}

}  // namespace

const ExcRangeRecord* ExcFindRangeRecord(const PjlVariable* var) {
  if (!var || var->valueType != kPjlTypeNumeric) return nullptr;
  for (const RangeRow& row : kRangeRows) {
    if (row.itemId == var->itemId) return row.range;
  }
  return nullptr;
}

int64_t ExcClampToRange(const ExcRangeRecord* range, int64_t value) {
  if (!range) return value;
  if (value > range->maximum) value = range->maximum;
  if (value < range->minimum) value = range->minimum;
  return value;
}

int32_t ExcTestValueRules(DriverContext* ctx, const PjlVariable* var, const PjlValueEntry* entry) {
  if (!ctx || !var || !entry) return 0;
  if (var->flags & kPjlRowTrial) return TrialRuleTest(ctx, var, entry);
  if (entry->flags & kPjlValueNoOption) return 0;
  if ((entry->flags & kPjlValueAlt) && !entry->condition) return 0;
  return MdlMatchConditionList(ctx, entry->condition) ? 1 : 0;
}

int32_t ExcTryValue(ExcSession* session, const PjlVariable* var, const PjlValueEntry* entry,
                    uint64_t value, const char* value_text) {
  if (!session || !var || !session->context || !session->slotSet || !session->slotValue ||
      !HasBase(session)) {
    return 0;
  }
  if (!ExcTestValueRules(session->context, var, entry)) return 0;
  TrialRestore restore(session);
  if (!restore.Take()) return 0;
  return ApplyAndCompare(session, var, entry, value, value_text);
}

int64_t ExcClampNumber(DriverContext* ctx, const PjlVariable* var, int64_t value) {
  if (!ctx || !var) return value;
  if (!(var->flags & (kPjlRowOwnList | kPjlRowItemValue))) {
    return ExcClampToRange(ExcFindRangeRecord(var), value);
  }
  const auto item = static_cast<uint32_t>(var->itemId);
  if (item == 0 || item == kExcSlotPunchHole || item == kExcSlotBooklet) return value;
  DmSettingsSnapshot snapshot;
  if (!snapshot.Take(ctx)) return value;
  if (var->flags & kPjlRowItemValue) {
    ItmSetShownValue(ctx, item, static_cast<uint64_t>(value));
  } else {
    ItmSetValue(ctx, item, static_cast<uint64_t>(value));
  }
  MdlResyncDerivedItems(ctx);
  const auto kept = static_cast<int32_t>(Stored32(ctx, item));
  snapshot.Restore();
  return kept;
}

int ExcListListValues(ExcSession* session, const PjlVariable* var, const char* name,
                      int selectable_only, ExcText* out) {
  if (!out) return -1;
  if (!session || !var) return 0;
  // Without a base no value counts as selectable, FORCEFEED's included.
  if (selectable_only && !HasBase(session)) return 0;
  DriverContext* ctx = session->context;
  const int32_t start = out->length;

  if (IsGroup(var, kPjlRowForceFeed)) {
    for (int32_t i = 0; i < 3; ++i) {
      if (selectable_only && !ExcForceFeedRuleHolds(ctx, i)) continue;
      if (AppendValue(out, kExcForceFeed.values[i]) != 0) return -1;
    }
    return FinishList(out, start);
  }

  if (var->flags & kPjlRowItemValue) {
    // A model option cannot be tried without a value entry, so none is selectable.
    if (selectable_only || !ctx) return 0;
    MdlOptionKind kind = kMdlKindBoolean;
    const void* option = FeatureRecord(ctx, var, &kind);
    if (kind > kMdlKindFontTbl) return 0;  // not an option list
    int guard = 0;
    for (; option && guard < 0x10000; ++guard) {
      const auto o = MdlImgRead<ImgOption>(option);
      if (AppendValue(out, reinterpret_cast<const char*>(static_cast<uintptr_t>(o.text))) != 0) {
        return -1;
      }
      option = reinterpret_cast<const void*>(static_cast<uintptr_t>(o.next));
    }
    return FinishList(out, start);
  }

  if (!(var->flags & kPjlRowOwnList) || !var->values) return 0;
  const PjlValueList& list = *var->values;
  const bool printer_option = (var->kindMask & kPjlKindPrinterOption) != 0;
  for (uint64_t i = 0; i < list.count; ++i) {
    const PjlValueEntry& e = list.entries[i];
    if (!EntryIsNamed(var, e, name)) continue;
    if (!selectable_only) {
      if (e.flags & kPjlValueAlt) continue;
      // What the installed options allow: their ids are read through the support items.
      if (printer_option && e.condition &&
          (!ctx || !MdlMatchMappedConditionList(ctx, e.condition))) {
        continue;
      }
    } else {
      if ((e.flags & kPjlValueAlt) && !e.condition) continue;
      if (!ExcTryValue(session, var, &e, e.driverValue, e.pjlName)) continue;
    }
    if (AppendValue(out, e.pjlName) != 0) return -1;
  }
  return FinishList(out, start);
}

int ExcListTwoStateValues(ExcSession* session, const PjlVariable* var, const char* name,
                          int selectable_only, ExcText* out) {
  if (!out) return -1;
  if (!session || !var) return 0;
  if (selectable_only && !HasBase(session)) return 0;
  DriverContext* ctx = session->context;
  const int32_t start = out->length;

  if (var->flags & kPjlRowItemValue) {
    if (selectable_only || !ctx) return 0;
    MdlOptionKind kind = kMdlKindList;
    const void* record = FeatureRecord(ctx, var, &kind);
    if (!record || kind != kMdlKindBoolean) return 0;
    const auto b = MdlImgRead<ImgBoolean>(record);
    const auto* false_text = reinterpret_cast<const char*>(static_cast<uintptr_t>(b.falseText));
    const auto* true_text = reinterpret_cast<const char*>(static_cast<uintptr_t>(b.trueText));
    if (AppendValue(out, false_text) != 0 || AppendValue(out, true_text) != 0) return -1;
    return FinishList(out, start);
  }

  if (!(var->flags & kPjlRowOwnList) || !var->values) return 0;
  const PjlValueList& list = *var->values;
  for (uint64_t i = 0; i < list.count; ++i) {
    const PjlValueEntry& e = list.entries[i];
    if (!EntryIsNamed(var, e, name)) continue;
    if (selectable_only && !ExcTryValue(session, var, &e, e.driverValue, e.pjlName)) continue;
    if (AppendValue(out, e.pjlName) != 0) return -1;
  }
  return FinishList(out, start);
}

int ExcListNumericValues(ExcSession* session, const PjlVariable* var, int selectable_only,
                         ExcText* out) {
  if (!out) return -1;
  if (!session || !var || !session->context) return 0;
  DriverContext* ctx = session->context;
  const ExcRangeRecord* range = ExcFindRangeRecord(var);
  if (selectable_only && range && !MdlMatchConditionList(ctx, range->condition)) return 0;
  // An own numeric variable (none in the table) has no step to list: it lists nothing.
  if (!(var->flags & kPjlRowItemValue)) return 0;

  const FeatureNode* node = ExcFindFeatureNode(ctx, static_cast<uint32_t>(var->itemId),
                                               static_cast<uint32_t>(var->reserved));
  if (!node) return 0;
  const auto f = MdlImgRead<ImgFeature>(node);
  if (MdlOptionKindOf(f.uiType) != kMdlKindNumeric || f.options == 0) return 0;
  const auto r = MdlImgRead<NumericValueRecord>(reinterpret_cast<const void*>(
      static_cast<uintptr_t>(f.options)));
  int64_t minimum = r.minimum;
  int64_t maximum = r.maximum;
  if (selectable_only) {
    minimum = ExcClampNumber(ctx, var, minimum);
    maximum = ExcClampNumber(ctx, var, maximum);
  }
  const int32_t start = out->length;
  if (AppendModelNumber(out, ctx, node, minimum) != 0 ||
      AppendModelNumber(out, ctx, node, maximum) != 0 ||
      AppendModelNumber(out, ctx, node, r.pageStep) != 0) {
    return -1;
  }
  return FinishList(out, start);
}

int32_t ExcFormatPrinterValue(DriverContext* ctx, const PjlVariable* var, int32_t size,
                              char* buffer, int32_t* size_out) {
  int32_t ignored = 0;
  if (!size_out) size_out = &ignored;
  *size_out = 0;
  if (!ctx || !var) return 0;
  if (size < 0 || !buffer) {
    size = 0;
    buffer = nullptr;
  }
  // For a printer value the linked settings say when the printer holds one at all.
  if (!MdlMatchConditionList(ctx, var->linked)) return 0;
  const auto item = static_cast<uint32_t>(var->itemId);
  int32_t need = 0;
  if (var->flags & kPjlRowItemValue) {
    const FeatureNode* node = ExcFindFeatureNode(ctx, item, static_cast<uint32_t>(var->reserved));
    if (!node) return 0;
    need = ExcFormatModelValue(ctx, node, ItmGetShownValue(ctx, item, nullptr), var->valueType,
                               size, buffer);
  } else if (var->flags & kPjlRowOwnList) {
    need = ExcFormatOwnValue(var, ItmGetValue(ctx, item, nullptr), size, buffer, nullptr);
  }
  if (need < 0) need = 0;
  *size_out = need;
  return need > size ? 1 : 0;
}
