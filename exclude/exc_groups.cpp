// The derived PJL variables: PUNCH and PUNCHHOLE, BINDING and BOOKLET, FORCEFEED.
#include "exclude/exc_engine.h"

#include "common/items/cap_pseudo.h"
#include "common/items/itm_store.h"
#include "exclude/exc_pjl.h"
#include "exclude/exc_session.h"

namespace {

// The portrait and landscape feed-edge rules of the finisher.
constexpr uint16_t kPseudoForceFeedPortrait = 827;
constexpr uint16_t kPseudoForceFeedLandscape = 828;

// Slot ids count from 1, so id n lives at index n - 1 and id 0 is refused. The id must fit both
// the session's own count and the fixed slot count before the array is read.
bool SlotHeld(const ExcSession* s, uint32_t id) {
  return s && s->slotSet && s->slotValue && id != 0 &&
         id <= static_cast<uint32_t>(s->slotCount) && id <= static_cast<uint32_t>(kExcSlotCount) &&
         s->slotSet[id - 1];
}

// Checks nothing itself: call it only once SlotHeld has accepted the same session and id.
int32_t SlotValue(const ExcSession* s, uint32_t id) { return s->slotValue[id - 1]; }

// vdmPunchType: a code base plus a hole position (0 top, 1 right, 2 left).
int32_t PunchPosition(int32_t code) {
  switch (code) {
    case 2: case 18: case 34: case 50: return 1;
    // 66 reports position 2 although PunchBase leaves it whole, so base plus position does not
    // rebuild it; moved to base 17 it becomes 19.
    case 3: case 19: case 35: case 51: case 66: return 2;
    default: return 0;
  }
}

// The code base of a vdmPunchType code; 66 is its own base.
int32_t PunchBase(int32_t code) {
  switch (code) {
    case 2: case 18: case 34: case 50: return code - 1;
    case 3: case 19: case 35: case 51: return code - 2;
    default: return code;
  }
}

// vdmDuplexType: the same scheme with its own codes.
int32_t BindingPosition(int32_t code) {
  // The bases here are 1, 17 and 20: code 22 is base 20 at position 2.
  switch (code) {
    case 2: case 18: case 21: return 1;
    case 3: case 19: case 22: return 2;
    default: return 0;
  }
}

}  // namespace

// Moves a punch code to the base of the held hole kind and keeps its position: code 18 (position
// 1) moved to base 33 gives 34. Code 0, an unset hole slot or a hole without a pair leaves the
// code as it is.
int32_t ExcPunchCodeForHole(ExcSession* session, int32_t code) {
  if (code == 0 || !SlotHeld(session, kExcSlotPunchHole)) return code;
  const int32_t hole = SlotValue(session, kExcSlotPunchHole);
  // Answered before the pairs because 66 takes no position offset.
  if (hole == 6) return 66;
  for (const ExcCodePair& p : kExcPunchPairs)
    if (p.value == hole) return p.codeBase + PunchPosition(code);
  return code;
}

int32_t ExcPunchHoleForCode(ExcSession* session, int32_t code) {
  const int32_t current =
      SlotHeld(session, kExcSlotPunchHole) ? SlotValue(session, kExcSlotPunchHole) : 0;
  const int32_t base = PunchBase(code);
  for (const ExcCodePair& p : kExcPunchPairs) {
    if (p.codeBase != base) continue;
    // Base 1 serves two hole kinds: keep the second while it is current.
    if (base == 1 && (current == 2 || current == 3)) return 2;
    return p.value;
  }
  // A base without a pair says nothing about the hole, so the held value stays, or 0 when the slot
  // is unset.
  return current;
}

int32_t ExcApplyPunchHole(ExcSession* session, const PjlVariable* var, const PjlValueEntry* entry,
                          int update) {
  if (!session || !entry) return 0;
  int32_t value = static_cast<int32_t>(entry->driverValue);
  // A value whose conditions fail now is replaced by the first allowed one; if none is allowed,
  // the requested value stands.
  if (!MdlMatchConditionList(session->context, entry->condition)) {
    if (const PjlValueEntry* allowed = ExcFindFirstAllowedValue(session->context, var))
      value = static_cast<int32_t>(allowed->driverValue);
  }
  if (SlotHeld(session, kExcIdPunchType)) {
    // The hole goes in first because ExcPunchCodeForHole reads it back from its slot to choose the
    // new base.
    ExcSetSlot(session, kExcSlotPunchHole, value, update);
    ExcSetSlot(session, kExcIdPunchType,
               ExcPunchCodeForHole(session, SlotValue(session, kExcIdPunchType)), update);
  }
  return value;
}

// Works on the stored setting, not on the punch type slot: when the setting's code implies another
// hole than the held one, the code is rebased.
void ExcRebasePunchType(ExcSession* session) {
  if (!SlotHeld(session, kExcSlotPunchHole) || !session->context) return;
  const int32_t code =
      static_cast<int32_t>(ItmGetValue(session->context, kExcIdPunchType, nullptr));
  if (ExcPunchHoleForCode(session, code) == SlotValue(session, kExcSlotPunchHole)) return;
  ItmSetValue(session->context, kExcIdPunchType,
              static_cast<uint32_t>(ExcPunchCodeForHole(session, code)));
  ItmSetValue(session->context, kExcIdFuncSelectPunch, 0);
}

// The reverse direction: the hole follows the punch code. It writes the value directly, without
// ExcSetSlot, and only when both slots are already set.
void ExcDerivePunchHole(ExcSession* session) {
  if (!SlotHeld(session, kExcIdPunchType) || !SlotHeld(session, kExcSlotPunchHole)) return;
  session->slotValue[kExcSlotPunchHole - 1] =
      ExcPunchHoleForCode(session, SlotValue(session, kExcIdPunchType));
}

// Code 18 moved to a pair with base 20 becomes 21. Code 0 is not kept apart as it is for punching:
// it counts as position 0 and takes the bare base.
int32_t ExcBindingCodeForBooklet(ExcSession* session, int32_t code) {
  if (!SlotHeld(session, kExcSlotBooklet)) return code;
  const int32_t booklet = SlotValue(session, kExcSlotBooklet);
  for (const ExcCodePair& p : kExcBookletPairs)
    if (p.value == booklet) return p.codeBase + BindingPosition(code);
  return code;
}

int32_t ExcApplyBooklet(ExcSession* session, const PjlValueEntry* entry, int update) {
  if (!session || !entry) return 0;
  const int32_t value = static_cast<int32_t>(entry->driverValue);
  if (SlotHeld(session, kExcIdDuplexType)) {
    // Same order as for punching: the new binding code is worked out from the booklet slot just
    // written.
    ExcSetSlot(session, kExcSlotBooklet, value, update);
    ExcSetSlot(session, kExcIdDuplexType,
               ExcBindingCodeForBooklet(session, SlotValue(session, kExcIdDuplexType)), update);
  }
  return value;
}

void ExcDeriveBooklet(ExcSession* session) {
  if (!SlotHeld(session, kExcIdDuplexType) || !SlotHeld(session, kExcSlotBooklet)) return;
  const int32_t code = SlotValue(session, kExcIdDuplexType);
  // Code 19 has position 2, so base 17 is looked up; a base without a pair leaves the booklet slot
  // unchanged.
  const int32_t base = code - BindingPosition(code);
  for (const ExcCodePair& p : kExcBookletPairs) {
    if (p.codeBase == base) {
      session->slotValue[kExcSlotBooklet - 1] = p.value;
      return;
    }
  }
}

int32_t ExcForceFeedRuleHolds(DriverContext* ctx, int32_t i) {
  if (!ctx) return 0;
  const bool portrait = CapGetPseudoItemValue(ctx, kPseudoForceFeedPortrait) != 0;
  if (i == 0) return portrait;
  const bool landscape = CapGetPseudoItemValue(ctx, kPseudoForceFeedLandscape) != 0;
  if (i == 1) return landscape;
  if (i == 2) return !portrait && !landscape;
  return 0;
}

int32_t ExcDeriveForceFeed(DriverContext* ctx) {
  // Portrait is asked first, so index 0 wins when both edge rules hold.
  for (int32_t i = 0; i < 2; ++i)
    if (ExcForceFeedRuleHolds(ctx, i)) return i;
  return 2;  // ALL: neither edge rule holds
}

// Table order is the preference. The result points into the variable's own list; null means there
// is no list or no entry passes now.
const PjlValueEntry* ExcFindFirstAllowedValue(DriverContext* ctx, const PjlVariable* var) {
  if (!var || !var->values || !var->values->entries) return nullptr;
  for (uint64_t i = 0; i < var->values->count; ++i)
    if (MdlMatchConditionList(ctx, var->values->entries[i].condition))
      return &var->values->entries[i];
  return nullptr;
}
