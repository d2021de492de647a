// What the handlers of the composite status records share: the record sizes by version and
// the level each needs, the capability questions, the error bookkeeping and bounded copies of
// setting values into the caller's record. Every copy is bounded by its field; nothing here
// keeps state except the capability probe tests install.
#include <atomic>
#include <cstring>
#include <iterator>

#include "common/items/itm_store.h"
#include "common/store/env_lang.h"
#include "exclude/api_caps.h"
#include "exclude/api_composite.h"
#include "exclude/api_status_records.h"
#include "vraxapi.h"

namespace {

std::atomic<ApiCompositeCapsProbe> g_capsProbe{nullptr};

// Longest setting text the handlers read, terminator included.
constexpr uint32_t kTextChars = 1040;

}  // namespace

int32_t ApiCompositeAskCaps(DriverContext* ctx, uint32_t id, void* buffer) {
  if (ApiCompositeCapsProbe probe = g_capsProbe.load()) return probe(ctx, id, buffer);
  // Capability 2 is asked of its handler directly, as the tray item needs its plain list.
  if (id == 2) return ApiCapsSourceValues(ctx, id, buffer);
  return ApiGetCaps(ctx, id, buffer);
}

void ApiSetCompositeCapsProbeForTest(ApiCompositeCapsProbe probe) { g_capsProbe.store(probe); }

int32_t ApiCompositeFail(DriverContext* ctx, int32_t code) {
  ApiSetLastError(ApiHandleFromContext(ctx), code);
  return -1;
}

uint32_t ApiGet32(const void* record, uint32_t offset) {
  uint32_t value = 0;
  std::memcpy(&value, static_cast<const uint8_t*>(record) + offset, sizeof value);
  return value;
}

uint32_t ApiReadItemAnsi(DriverContext* ctx, uint32_t item, char* out, uint32_t capacity) {
  if (!out || capacity == 0) return 0;
  std::memset(out, 0, capacity);
  SettingItem* row = nullptr;
  ItmGetValue(ctx, item, &row);
  WCHAR wide[kTextChars] = {};
  if (!row || !ItmGetItemText(ctx, row, wide, static_cast<int>(std::size(wide)))) return 0;
  EnvWideToAnsi(out, capacity, wide, 0);
  return static_cast<uint32_t>(strnlen(out, capacity));
}

int32_t ApiCopyItemTextIfFits(DriverContext* ctx, uint32_t item, void* record, uint32_t offset,
                              uint32_t min, uint32_t max) {
  char* field = static_cast<char*>(record) + offset;
  std::memset(field, 0, max + 1);
  char text[2 * kTextChars] = {};
  const uint32_t length = ApiReadItemAnsi(ctx, item, text, sizeof text);
  if (length < min || length > max) return 0;
  std::memcpy(field, text, length);
  return 1;
}

void ApiCopyItemTextCut(DriverContext* ctx, uint32_t item, void* record, uint32_t offset,
                        uint32_t capacity) {
  ApiReadItemAnsi(ctx, item, static_cast<char*>(record) + offset, capacity);
}
