// The list functions every capability list item shares, the control label table, and the
// caller's capacity that bounds every fill pass.
//
// The caller of a list item sizes its buffer from the count pass and never tells its size:
// a fill pass writes at most the elements that count pass answered (ApiListCapacity), even
// when the model offers more by then. Scratch lists fetched for look-ups (ids, names) are
// never cut: only what goes into the caller's buffer is.
#include "exclude/api_caps_lists.h"

#include <algorithm>
#include <iterator>
#include <cstdint>
#include <cstring>

#include "common/items/dm_zcom.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_option_rules.h"
#include "exclude/api_internal.h"
#include "ui64/engine/common/ui_services.h"
#include "vxp/memory.h"
#include "vxp/text.h"

// String id of the name of a value no list names.
constexpr UINT kApiStringUnknown = 204;  // IDS_UNKNOWN


namespace {

// A zero-filled scratch array, freed with its scope (at least one element, so an empty list
// still has an address).
template <class T>
class Scratch {
 public:
  explicit Scratch(int64_t count)
      : data_(static_cast<T*>(
            GlobalAlloc(GPTR, static_cast<SIZE_T>(std::max<int64_t>(count, 1)) * sizeof(T)))) {}
  ~Scratch() {
    if (data_) GlobalFree(data_);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  T* get() const { return data_; }
  explicit operator bool() const { return data_ != nullptr; }

 private:
  T* data_;
};

// Callers' buffers need not be aligned: every element goes in by copy.
void PutU32(uint32_t* buffer, int32_t index, uint32_t value) {
  std::memcpy(reinterpret_cast<char*>(buffer) + size_t(index) * sizeof value, &value,
              sizeof value);
}

// Converts a wide name of at most max_chars characters (ended by a NUL or by max_chars) into
// an ANSI slot of width bytes with its NUL. A name that does not fit with its NUL fails; the
// slot then still ends in a NUL.
bool ToAnsiSlot(const WCHAR* name, size_t max_chars, char* slot, int32_t width) {
  if (width <= 0) return false;
  size_t length = 0;
  while (length < max_chars && name[length]) ++length;
  int written = 0;
  if (length < max_chars) {
    written = WideCharToMultiByte(CP_ACP, 0, name, static_cast<int>(length) + 1, slot, width,
                                  nullptr, nullptr);
  } else if (length > 0) {
    // No NUL within the name's room: it fits only with room left for one.
    written = WideCharToMultiByte(CP_ACP, 0, name, static_cast<int>(length), slot, width - 1,
                                  nullptr, nullptr);
    if (written > 0) slot[written] = '\0';
  }
  if (written <= 0) {
    slot[width - 1] = '\0';
    return false;
  }
  return true;
}

// The values the rules allow now.
int32_t RuleValues(DriverContext* ctx, uint32_t* buffer, uint16_t item) {
  int32_t n = 0;
  const int code = MdlListAllowedValues(ctx, item, 0, nullptr, &n);
  const bool tray = item == kItmId_vdmOutputTrayID;
  if (tray) ++n;  // room for the leading 0
  if (code != kMdlListTooSmall || n <= 0) return code == kMdlListNoMemory ? -1 : 0;
  const int32_t room = buffer ? ApiListCapacityAt(ctx, buffer, sizeof *buffer, n) : 0;
  Scratch<int32_t> values(n);
  if (!values) return -1;
  int32_t fetched = 0;
  if (tray || buffer) {
    if (MdlListAllowedValues(ctx, item, n, values.get(), &fetched) != kMdlListOk) return -1;
    fetched = std::clamp(fetched, 0, n);
  }
  if (!tray) {
    if (!buffer) return n;
    const int32_t count = std::min(fetched, room);
    for (int32_t i = 0; i < count; ++i) PutU32(buffer, i, static_cast<uint32_t>(values.get()[i]));
    return count;
  }
  // Output trays: a leading 0 (the printer's choice), then the trays. A single tray is no
  // choice, so it is not offered; zeros among the allowed values are not trays.
  int32_t trays = 0;
  for (int32_t i = 0; i < fetched; ++i) {
    if (values.get()[i] != 0) ++trays;
  }
  const int32_t answer = trays <= 1 ? 1 : trays + 1;
  if (!buffer) return answer;
  int32_t written = 0;
  if (written < room) PutU32(buffer, written++, 0);
  if (answer > 1) {
    for (int32_t i = 0; i < fetched && written < room; ++i) {
      if (values.get()[i] != 0) PutU32(buffer, written++, static_cast<uint32_t>(values.get()[i]));
    }
  }
  return written;
}

int32_t WidenIds(DriverContext* ctx, uint32_t* buffer, uint16_t item, ApiIdLister lister) {
  if (!lister) return -1;
  const int32_t count = lister(ctx, nullptr, item);
  if (count < 0) return -1;
  if (!buffer) return count;
  Scratch<uint16_t> ids(count);
  if (!ids) return -1;
  const int32_t listed = lister(ctx, ids.get(), item);
  if (listed < 0) return -1;
  const int32_t written = std::min(listed, ApiListCapacityAt(ctx, buffer, sizeof *buffer, count));
  for (int32_t i = 0; i < written; ++i) PutU32(buffer, i, ids.get()[i]);
  return written;
}

int32_t ConvertNames(DriverContext* ctx, char* buffer, int32_t width, uint16_t item,
                     ApiNameLister lister) {
  if (!lister || width <= 0) return -1;
  const auto stride = static_cast<uint32_t>(width);
  const int32_t count = lister(ctx, nullptr, stride, item);
  if (count < 0) return -1;
  if (!buffer) return count;
  Scratch<WCHAR> names(int64_t{count} * width);
  if (!names) return -1;
  const int32_t listed = lister(ctx, names.get(), stride, item);
  if (listed < 0) return -1;
  const int32_t room = ApiListCapacityAt(ctx, buffer, stride, count);
  const int32_t written = std::min({listed, count, room});
  for (int32_t i = 0; i < written; ++i) {
    if (!ToAnsiSlot(names.get() + size_t(i) * stride, stride, buffer + size_t(i) * stride,
                    width)) {
      return -1;
    }
  }
  return written;
}

// Loads a resource string (decorated) into text and converts it into slot.
bool LoadIntoSlot(DriverContext* ctx, UINT string_id, WCHAR* text, int capacity, char* slot,
                  int32_t width) {
  UiLoadString(ctx, string_id, text, capacity, 1);
  return ToAnsiSlot(text, static_cast<size_t>(capacity), slot, width);
}

}  // namespace

int32_t ApiListRuleValues(DriverContext* ctx, uint32_t* buffer, uint16_t item) {
  if (!ctx) return -1;
  return RuleValues(ctx, buffer, item);
}

int32_t ApiListRuleValueNames(DriverContext* ctx, char* buffer, uint16_t item, int32_t width,
                              ApiIdLister id_lister, ApiNameLister name_lister) {
  if (!ctx || width <= 0) return -1;
  const int32_t n = RuleValues(ctx, nullptr, item);
  if (n == 0) return -1;
  if (!buffer || n < 0) return n;
  Scratch<uint32_t> values(n);
  if (!values) return -1;
  const int32_t fetched = RuleValues(ctx, values.get(), item);
  if (fetched <= 0) return -1;
  const int32_t id_count = WidenIds(ctx, nullptr, item, id_lister);
  const int32_t name_count = ConvertNames(ctx, nullptr, width, item, name_lister);
  if (id_count <= 0 || name_count <= 0 || id_count != name_count) return -1;
  Scratch<uint32_t> ids(id_count);
  Scratch<char> names(int64_t{name_count} * width);
  if (!ids || !names) return -1;
  // The lists may differ in length on the second asking as well.
  if (WidenIds(ctx, ids.get(), item, id_lister) != id_count ||
      ConvertNames(ctx, names.get(), width, item, name_lister) != name_count) {
    return -1;
  }
  WCHAR own_text[kWorkScratchChars];
  WCHAR* text = ctx->work ? ctx->work->scratchText : own_text;
  const int32_t count = std::min(fetched, ApiListCapacityAt(ctx, buffer, size_t(width), n));
  int32_t answer = count;
  for (int32_t i = 0; i < count; ++i) {
    char* slot = buffer + size_t(i) * width;
    const uint32_t* found = std::find(ids.get(), ids.get() + id_count, values.get()[i]);
    if (found != ids.get() + id_count) {
      std::memcpy(slot, names.get() + size_t(found - ids.get()) * width, size_t(width));
    } else if (!LoadIntoSlot(ctx, kApiStringUnknown, text, kWorkScratchChars, slot, width)) {
      answer = -1;  // the other slots are still named
    }
  }
  return answer;
}

int32_t ApiWidenIdList(DriverContext* ctx, uint32_t* buffer, uint16_t item, ApiIdLister lister) {
  if (!ctx) return -1;
  return WidenIds(ctx, buffer, item, lister);
}

int32_t ApiConvertNameList(DriverContext* ctx, char* buffer, int32_t width, uint16_t item,
                           ApiNameLister lister) {
  if (!ctx) return -1;
  return ConvertNames(ctx, buffer, width, item, lister);
}

int32_t ApiListOptionLabels(DriverContext* ctx, char* buffer, uint16_t item, int32_t width,
                            int32_t mode) {
  if (!ctx || width <= 0 || (mode != 0 && mode != 1)) return -1;
  const int32_t n = ItmListAvailableOptions(ctx, nullptr, item);
  if (n == 0) return -1;
  if (!buffer || n < 0) return n;
  Scratch<ItmOptionValue> values(n);
  if (!values) return -1;
  const int32_t fetched = ItmListAvailableOptionsN(ctx, values.get(), n, item);
  if (fetched < 0) return -1;
  const int32_t count = std::min({fetched, n, ApiListCapacityAt(ctx, buffer, size_t(width), n)});
  const SettingItem* row = ItmFindById(ctx, item);
  const ItemValueMap* map =
      row && row->refs ? ItmGetValueMapBlock(row->refs->valueMap, 0) : nullptr;
  if (!map) return count;  // nothing names the values
  // A label is loaded into at most the slot's width of characters.
  WCHAR text[kApiNameSlotLong + 1];
  const int capacity = std::min<int>(width, kApiNameSlotLong + 1);
  int32_t answer = count;
  for (int32_t i = 0; i < count; ++i) {
    char* slot = buffer + size_t(i) * width;
    for (const ItemValueMap* entry = map; entry->shown != 0; ++entry) {
      if (entry->stored != values.get()[i]) continue;
      if (mode == 1) {
        if (!LoadIntoSlot(ctx, entry->shown, text, capacity, slot, width)) answer = -1;
        break;
      }
      // Mode 0: the shown value is a control; a later entry of the same value wins.
      const uint16_t string_id = ApiFindControlLabel(static_cast<uint16_t>(entry->shown));
      if (string_id != 0 && !LoadIntoSlot(ctx, string_id, text, capacity, slot, width)) {
        answer = -1;
      }
    }
  }
  return answer;
}

uint16_t ApiFindControlLabel(uint16_t control) {
  for (const ApiControlLabel* row = ApiControlLabelTable; row->control != 0; ++row) {
    if (row->control == control) return row->stringId;
  }
  return 0;
}

// ---- The caller's capacity ----

namespace {

int32_t CountSlot(uint32_t id) {
  if (id >= 1 && id <= kApiListCountLowIds) return static_cast<int32_t>(id - 1);
  if (id >= kApiListCountHighFirst && id <= kApiListCountHighLast) {
    return static_cast<int32_t>(kApiListCountLowIds + (id - kApiListCountHighFirst));
  }
  return -1;
}

}  // namespace

int32_t ApiListCapacity(DriverContext* ctx, int32_t count) {
  const ApiState* state = ApiStateOf(ctx);
  if (!state || !state->listCapacitySet || count < 0) return count;
  return std::min(count, state->listCapacity);
}

int32_t ApiListCapacityAt(DriverContext* ctx, const void* out, size_t element_bytes,
                          int32_t count) {
  const ApiState* state = ApiStateOf(ctx);
  if (!state || !state->listCapacitySet || !out || element_bytes == 0 || count < 0) return count;
  const auto start = reinterpret_cast<uintptr_t>(state->listBuffer);
  const uintptr_t end = start + uintptr_t(state->listCapacity) * element_bytes;
  const auto at = reinterpret_cast<uintptr_t>(out);
  // The end itself belongs to the caller's buffer: a writer there has no room left.
  if (at < start || at > end) return count;
  return static_cast<int32_t>(std::min<uintptr_t>(uintptr_t(count), (end - at) / element_bytes));
}

ApiListPass ApiBeginListPass(DriverContext* ctx, uint32_t id, const void* buffer) {
  ApiState* state = ApiStateOf(ctx);
  if (!state) return ApiListPass{nullptr, 0, 0, false};
  const ApiListPass pass{state->listBuffer, state->listCapacity, state->listCapacitySet,
                         state->capsDepth == 0};
  ++state->capsDepth;
  if (pass.outermost && buffer) {
    const int32_t slot = CountSlot(id);
    const bool known = slot >= 0 && state->listCounts[slot].recorded;
    // A count pass that failed or offered nothing sized no buffer: nothing may be written.
    state->listBuffer = buffer;
    state->listCapacity = known ? std::max(state->listCounts[slot].count, 0) : 0;
    state->listCapacitySet = known ? 1 : 0;
  }
  return pass;
}

void ApiEndListPass(DriverContext* ctx, uint32_t id, const void* buffer, int32_t result,
                    const ApiListPass& pass) {
  ApiState* state = ApiStateOf(ctx);
  if (!state) return;
  if (state->capsDepth > 0) --state->capsDepth;
  state->listBuffer = pass.buffer;
  state->listCapacity = pass.capacity;
  state->listCapacitySet = pass.capacitySet;
  if (pass.outermost && !buffer) {
    const int32_t slot = CountSlot(id);
    if (slot >= 0) state->listCounts[slot] = ApiListCount{result, 1};
  }
}

ApiInnerCapsScope::ApiInnerCapsScope(DriverContext* ctx) : state_(ApiStateOf(ctx)), counts_{} {
  if (state_) std::copy(std::begin(state_->listCounts), std::end(state_->listCounts), counts_);
}

ApiInnerCapsScope::~ApiInnerCapsScope() {
  if (state_) std::copy(std::begin(counts_), std::end(counts_), state_->listCounts);
}
