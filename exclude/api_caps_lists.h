// The list functions the capability list items share: the values the option rules allow, the
// ids and wide names of the spooler's lists widened or converted to the interface's forms, and
// the labels of an item's options. Every function answers the number of elements (with a null
// buffer the number a full answer holds), 0 when nothing is offered, -1 on failure.
//
// A list's fill pass never writes more elements than the caller's buffer holds: the capacity
// is the count the same handle's count pass of that item answered last (ApiListCapacity).
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/base/api_state.h"
#include "common/base/context.h"
#include "common/items/itm_store.h"
#include "vxp/types.h"

// A lister of 16-bit ids (the UiCapsBins / UiCapsPapers form): count, -1; out may be null.
using ApiIdLister = int32_t (*)(DriverContext* ctx, uint16_t* out, uint32_t item);
// A lister of wide names at a stride of `stride` characters (the UiCapsBinNames form).
using ApiNameLister = int32_t (*)(DriverContext* ctx, WCHAR* out, uint32_t stride, uint32_t item);

// Slot widths of the name lists, in bytes.
constexpr int32_t kApiNameSlotShort = 24;
constexpr int32_t kApiNameSlot = 64;
constexpr int32_t kApiNameSlotLong = 260;

// The values of item the option rules allow now (vdmOutputTrayID: the output-tray rule).
int32_t ApiListRuleValues(DriverContext* ctx, uint32_t* buffer, uint16_t item);
// A name of `width` bytes for each value of ApiListRuleValues, found by value among the ids of
// id_lister and taken from the same position of name_lister's list.
int32_t ApiListRuleValueNames(DriverContext* ctx, char* buffer, uint16_t item, int32_t width,
                              ApiIdLister id_lister, ApiNameLister name_lister);
// The ids of lister widened to u32.
int32_t ApiWidenIdList(DriverContext* ctx, uint32_t* buffer, uint16_t item, ApiIdLister lister);
// The wide names of lister converted into ANSI slots of `width` bytes.
int32_t ApiConvertNameList(DriverContext* ctx, char* buffer, int32_t width, uint16_t item,
                           ApiNameLister lister);
// A name for each value of ItmListAvailableOptions of item, through the item's value map:
// mode 0 through the control label table, mode 1 the shown value as the string id.
int32_t ApiListOptionLabels(DriverContext* ctx, char* buffer, uint16_t item, int32_t width,
                            int32_t mode);

// {control id, string id} of the radio and check controls whose labels name values; ended by
// a row whose control id is 0. The same table names list values on the pages.
using ApiControlLabel = ItmControlLabel;
inline const ApiControlLabel* const ApiControlLabelTable = ItmControlLabelTable;
// The string id of a control's label, 0 when the table has none.
uint16_t ApiFindControlLabel(uint16_t control);

// The number of elements a fill pass of the list item in progress may write: count, capped at
// what the caller's buffer holds when the handle's count pass of that item answered less.
// Outside a capability call of the handle's caller (a direct call, a handle-less context) the
// count itself.
int32_t ApiListCapacity(DriverContext* ctx, int32_t count);
// The same for a writer of elements of element_bytes at out: inside the caller's buffer the
// elements left from out on; any other array (a scratch list, a direct caller's own) count.
// Lists that serve as look-ups for other answers are never cut this way.
int32_t ApiListCapacityAt(DriverContext* ctx, const void* out, size_t element_bytes,
                          int32_t count);

// ---- The caller's capacity, kept by the dispatcher around each capability handler ----

// What ApiBeginListPass replaced; ApiEndListPass puts it back.
struct ApiListPass {
  const void* buffer;
  int32_t capacity;
  int32_t capacitySet;
  bool outermost;  // the caller's own call, not one a handler or the snapshot makes
};
// Before the handler: a fill pass of the caller's own call gets the capacity its last count
// pass of id answered (no count pass: no limit); an inner call keeps the capacity in force.
ApiListPass ApiBeginListPass(DriverContext* ctx, uint32_t id, const void* buffer);
// After the handler: the caller's own count pass is remembered for id; the earlier capacity
// is put back.
void ApiEndListPass(DriverContext* ctx, uint32_t id, const void* buffer, int32_t result,
                    const ApiListPass& pass);

// While alive (the snapshot's build), the handle's capability calls are the interface's own
// count and fill pairs: each fill is bounded by the count pass just before it, as a caller's
// would be, and the caller's remembered count passes are put back at the end, so none of the
// snapshot's passes ever sizes a caller's buffer.
class ApiInnerCapsScope {
 public:
  explicit ApiInnerCapsScope(DriverContext* ctx);
  ~ApiInnerCapsScope();
  ApiInnerCapsScope(const ApiInnerCapsScope&) = delete;
  ApiInnerCapsScope& operator=(const ApiInnerCapsScope&) = delete;

 private:
  ApiState* state_;
  ApiListCount counts_[kApiListCountSlots];
};
