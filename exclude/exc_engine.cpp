// Applying session lines to the context and keeping the slots.
#include "exclude/exc_engine.h"

#include <algorithm>
#include <cstring>

#include "common/items/itm_store.h"
#include "common/model/mdl_transact.h"
#include "exclude/exc_pjl.h"
#include "exclude/exc_session.h"
#include "exclude/exc_text.h"

namespace {


// Only ids 1..slotCount have a slot; anything else must never index the arrays.
bool HasSlot(const ExcSession* s, uint32_t id) {
  // Slot arrays are indexed by id - 1, so id 0 would fall before their start.
  return s && s->slotSet && s->slotValue && id != 0 && id <= static_cast<uint32_t>(s->slotCount) &&
         id <= static_cast<uint32_t>(kExcSlotCount);
}

// An id without a slot counts as not set.
bool IsSlotSet(const ExcSession* s, uint32_t id) { return HasSlot(s, id) && s->slotSet[id - 1]; }

// The condition list serves as a list of assignments here: each item is given the value its
// condition names, in list order. With update set, the change rules run after each assignment that
// alters a slot, before the next one.
void SetLinkedSlots(ExcSession* s, const RuleCondition* linked, int update) {
  for (const RuleCondition* c = linked; c; c = c->next)
    ExcSetSlot(s, c->itemId, static_cast<int32_t>(c->value), update);
}

// Both bits are required; a mark without the group bit does not count.
bool IsGroup(const PjlVariable* var, uint64_t mark) {
  return (var->flags & kPjlRowGroup) && (var->flags & mark);
}

// The model variable path: the value is parsed by the item's feature node and stored as a
// shown value; the slot keeps what the item then holds.
int32_t ApplyModelValue(ExcSession* s, const PjlVariable* var, const char* value_text,
                        int update) {
  const uint32_t id = static_cast<uint32_t>(var->itemId);
  const FeatureNode* node =
      ExcFindFeatureNode(s->context, id, static_cast<uint32_t>(var->reserved));
  if (!node) return kExcGroupNone;
  uint64_t value = 0;
  // A value the feature refuses (unknown name, out of its limits) leaves everything as it was.
  if (ExcParseModelValue(s->context, node, var->valueType, value_text, &value) != 0)
    return kExcGroupNone;
  // Linked items are set only once the value has parsed, and before the item itself is stored.
  // They are set even when the row's own id turns out to be outside the item range.
  SetLinkedSlots(s, var->linked, update);
  if (id == 0 || id > kExcLastItemSlot) return kExcGroupNone;
  ItmSetShownValue(s->context, id, value);
  // A text item's value is its address: never cut into a slot.
  const int32_t stored = var->valueType == kPjlTypeString
                             ? 0
                             : static_cast<int32_t>(ItmGetValue(s->context, id, nullptr));
  // Recorded directly, not through ExcSetSlot, because the item already holds the value and a
  // second write could replace the shown value just stored. The change rules are therefore not run
  // for this item here, whatever update says.
  ExcRecordSlot(s, id, stored);
  return kExcGroupNone;
}

int32_t ApplyListValue(ExcSession* s, const PjlVariable* var, const char* name,
                       const char* value_text, int update) {
  // Looked up before any linked item is set, so entry conditions are judged on the context as it
  // stood before this line.
  const PjlValueEntry* entry = ExcFindValueEntry(s->context, var, name, value_text);
  if (!entry) return kExcGroupNone;  // a value outside the list is ignored
  const uint32_t id = static_cast<uint32_t>(var->itemId);
  SetLinkedSlots(s, var->linked, update);
  // The entry's links come after the variable's, so where both name the same item the entry's
  // value is the one that stays.
  SetLinkedSlots(s, entry->linked, update);
  if (entry->flags & kPjlValueOff) {
    // An off value has no driver value of its own: the slot keeps what the item holds.
    const int32_t held = id <= kExcLastItemSlot
                             ? static_cast<int32_t>(ItmGetValue(s->context, id, nullptr))
                             : static_cast<int32_t>(entry->driverValue);
    // The slot is still marked as set, so the variable counts as present, but its own item is not
    // written; only the linked items above change.
    ExcRecordSlot(s, id, held);
    return kExcGroupNone;
  }
  const int32_t driver = static_cast<int32_t>(entry->driverValue);
  int32_t value = driver;
  int32_t result = kExcGroupNone;
  // Group rows do not store the listed driver value as it is: it is first turned into the code
  // that fits the session. Only the two punch groups are reported back, because ExcComputeChanges
  // rebases PUNCH after one and skips the resync after the other.
  if (IsGroup(var, kPjlRowPunch)) {
    value = ExcPunchCodeForHole(s, driver);
    result = kExcGroupPunch;
  } else if (IsGroup(var, kPjlRowPunchHole)) {
    value = ExcApplyPunchHole(s, var, entry, update);
    result = kExcGroupPunchHole;
  } else if (IsGroup(var, kPjlRowBinding)) {
    value = ExcBindingCodeForBooklet(s, driver);
  } else if (IsGroup(var, kPjlRowBooklet)) {
    value = ExcApplyBooklet(s, entry, update);
  }
  ExcSetSlot(s, id, value, update);
  return result;
}

int32_t ApplyOwnValue(ExcSession* s, const PjlVariable* var, const char* value_text,
                      int update) {
  uint64_t value = 0;
  // Parsed before anything is written, so a refused value leaves the linked items alone too.
  if (ExcParseOwnValue(s->context, var, value_text, &value) != 0) return kExcGroupNone;
  SetLinkedSlots(s, var->linked, update);
  ExcSetSlot(s, static_cast<uint32_t>(var->itemId), static_cast<int32_t>(value), update);
  return kExcGroupNone;
}

}  // namespace

int32_t ExcApplyValue(ExcSession* session, const PjlVariable* var, const char* name,
                      const char* value_text, int update) {
  if (!session || !session->context || !var || !value_text) return kExcGroupNone;
  if (IsGroup(var, kPjlRowForceFeed) || var->itemId == 0) return kExcGroupNone;  // derived only
  // This flag goes before the value type: a flagged row takes the model path even if its type is a
  // list.
  if (var->flags & kPjlRowItemValue) return ApplyModelValue(session, var, value_text, update);
  if (var->valueType == kPjlTypeList || var->valueType == kPjlTypeTwoState)
    return ApplyListValue(session, var, name, value_text, update);
  return ApplyOwnValue(session, var, value_text, update);
}

// Writes slot and item together. Without update that is all, so a series of lines can be loaded
// without rules interfering; with update the item's change rules follow.
void ExcSetSlot(ExcSession* session, uint32_t id, int32_t value, int update) {
  if (!HasSlot(session, id)) return;
  // An update that changes nothing ends here and runs no rules. A slot not yet set counts as
  // different, so its first value goes through even if the item already holds it.
  if (update && !ExcSlotDiffers(session, id, value)) return;
  ExcRecordSlot(session, id, value);
  // Ids above the last item slot exist only in the session, with no item behind them to write.
  if (id > kExcLastItemSlot || !session->context) return;
  ItmSetValue(session->context, id, static_cast<uint32_t>(value));
  if (!update) return;
  ExcRunItemTransacts(session->context, id);
  // The rules may have changed other items, or this one, so the set slots are read again.
  // PUNCHHOLE is left out here; ExcComputeChanges asks for it in its own refresh.
  ExcRefreshSlots(session, 0);
}

// Touches the slot arrays only; the context keeps its value and no rule runs.
int32_t ExcRecordSlot(ExcSession* session, uint32_t id, int32_t value) {
  if (!HasSlot(session, id)) return -1;
  session->slotSet[id - 1] = 1;
  session->slotValue[id - 1] = value;
  return 0;
}

int32_t ExcSlotDiffers(ExcSession* session, uint32_t id, int32_t value) {
  if (!HasSlot(session, id)) return 0;
  return !session->slotSet[id - 1] || session->slotValue[id - 1] != value;
}

int32_t ExcRefreshSlots(ExcSession* session, int with_punch_hole) {
  if (!session || !session->slotSet || !session->slotValue || !session->context) return -1;
  // A negative slot count becomes 0, which leaves the loop below with nothing to do instead of
  // wrapping to a huge limit.
  const uint32_t last = std::min<uint32_t>(kExcLastItemSlot, static_cast<uint32_t>(
                                                                 std::max(session->slotCount, 0)));
  for (uint32_t id = 1; id <= last; ++id) {
    // Slots never set stay unset: a refresh updates values but does not add variables to the
    // session.
    if (session->slotSet[id - 1])
      session->slotValue[id - 1] = static_cast<int32_t>(ItmGetValue(session->context, id, nullptr));
  }
  // The derivations come after the loop so that they start from refreshed slots.
  ExcDeriveBooklet(session);
  if (with_punch_hole) ExcDerivePunchHole(session);
  return 0;
}

int32_t ExcIsSettableNow(ExcSession* session, const PjlVariable* var) {
  if (!session || !var) return 0;
  if (IsGroup(var, kPjlRowForceFeed)) return 1;
  // Only the presence of the slots counts, not their values: the variable's own slot and every
  // slot in its linked list must have been set.
  if (!IsSlotSet(session, static_cast<uint32_t>(var->itemId))) return 0;
  for (const RuleCondition* c = var->linked; c; c = c->next)
    if (!IsSlotSet(session, c->itemId)) return 0;
  return 1;
}

int32_t ExcCheckRequiredVariables(ExcSession* session) {
  for (uint32_t id : kExcRequiredIds)
    if (!IsSlotSet(session, id)) return -1;
  return 0;
}

const PjlValueEntry* ExcFindValueEntry(DriverContext* ctx, const PjlVariable* var,
                                       const char* name, const char* value_text) {
  if (!var || !var->values || !var->values->entries || !value_text) return nullptr;
  const PjlValueEntry* first = nullptr;
  for (uint64_t i = 0; i < var->values->count; ++i) {
    const PjlValueEntry* e = &var->values->entries[i];
    if (!e->pjlName || std::strcmp(e->pjlName, value_text) != 0) continue;
    // A nameless row names its variable in each entry.
    if (!var->name && (!name || !e->optionName || std::strcmp(e->optionName, name) != 0))
      continue;
    // Several entries may share a name under different conditions. The first whose condition holds
    // wins; if none holds, the first with the name is used. With two entries of one name and only
    // the second condition true, the second is returned; with both false, the first. Null
    // therefore means that the name was not found.
    if (MdlMatchConditionList(ctx, e->condition)) return e;
    if (!first) first = e;
  }
  return first;
}

void ExcRunItemTransacts(DriverContext* ctx, uint32_t item_id) {
  if (!ctx) return;
  // An item without a feature node has no rules to run and is passed over silently.
  if (const FeatureNode* node = ExcFindFeatureNode(ctx, item_id, 0))
    MdlRunChangeTransacts(node, ctx);
}
