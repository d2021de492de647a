// What every status set handler shares. The trial switch-on works on a copy of the device
// mode and always puts it back; the record readers never read a byte past the field they are
// given, whatever the caller wrote into it.
#include "exclude/api_set_common.h"

#include <cstring>
#include <new>
#include <memory>

#include "common/items/dm_layout.h"
#include "common/items/dm_propagate.h"
#include "common/items/dm_validate.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_image.h"
#include "common/model/mdl_transact.h"
#include "exclude/api_checks.h"
#include "exclude/api_devmode.h"
#include "exclude/api_internal.h"
#include "exclude/api_status_records.h"

namespace {

constexpr uint32_t kDuplexStatusId = 15;

// Puts the device-mode copy back however the trial ends.
class DevmodeCopy {
 public:
  explicit DevmodeCopy(DriverContext* ctx) : ctx_(ctx), copy_(ApiSaveDevmode(ctx)) {}
  ~DevmodeCopy() { ApiRestoreDevmode(ctx_, copy_, 1); }
  DevmodeCopy(const DevmodeCopy&) = delete;
  DevmodeCopy& operator=(const DevmodeCopy&) = delete;
  bool ok() const { return copy_ != nullptr; }

 private:
  DriverContext* ctx_;
  uint8_t* copy_;
};

// Runs the change list of every feature node of the switch item, in list order: the rules
// that turning the feature on sets off.
void RunSwitchTransacts(DriverContext* ctx, uint16_t switch_item) {
  if (!ctx->modelImage) return;
  for (const FeatureNode* node = ctx->modelImage->header.features; node != nullptr;) {
    const ImgFeature r = MdlImgRead<ImgFeature>(node);
    if (r.itemId == switch_item) MdlRunChangeTransacts(node, ctx);
    node = reinterpret_cast<const FeatureNode*>(static_cast<uintptr_t>(r.next));
  }
}

}  // namespace

int32_t ApiCheckSetLevel(DriverContext*, uint32_t id, const void* record) {
  if (!record) return 0;
  uint32_t rows = 0;
  const ApiRecordVersionRow* table = ApiFindRecordVersionTable(id, &rows);
  if (!table) return 1;
  const uint32_t version = ApiRecordU32(record, 0);
  // A version the item does not know has no row: refused without reading past the table.
  if (version >= rows) return 0;
  return ApiGetLevel() >= table[version].minLevel ? 1 : 0;
}

int32_t ApiIsValueAccepted(DriverContext* ctx, uint16_t item, uint64_t value) {
  if (!ctx) return 0;
  return DmIsFieldValueValid(item, value, ctx) == kDmValueAllowed ? 1 : 0;
}

int32_t ApiSwitchOffShortcut(DriverContext* ctx, const void* record, uint16_t switch_item) {
  if (!ctx || !record || ApiRecordU32(record, kApiSwitchOffset) != 0) return 0;
  ItmSetValue(ctx, switch_item, 0);
  return 1;
}

int32_t ApiTrySwitchOn(DriverContext* ctx, uint32_t id, uint16_t switch_item,
                       uint16_t value_item, int32_t value) {
  if (!ctx || !ctx->settings) return 0;
  if (ItmGetValue(ctx, switch_item, nullptr) != 0) return 1;
  DevmodeCopy copy(ctx);
  if (!copy.ok()) {
    ApiSetContextLastError(ctx, kApiErrInternal);
    return 0;
  }
  const auto stored = static_cast<uint64_t>(static_cast<uint32_t>(value));
  ItmSetValue(ctx, switch_item, 1);
  ItmSetValue(ctx, value_item, stored);
  if (id == kDuplexStatusId) DmSyncPublicDuplex(DmGetDevmode(ctx), ctx);
  RunSwitchTransacts(ctx, switch_item);
  DmSyncPublicDuplex(DmGetDevmode(ctx), ctx);
  // Without the merge the model's dependent rules have not run: no answer can be given.
  if (!ApiMergeAndValidate(ctx, nullptr)) {
    ApiSetContextLastError(ctx, kApiErrInternal);
    return 0;
  }
  return ItmGetValue(ctx, switch_item, nullptr) != 0 &&
                 DmIsFieldValueValid(value_item, stored, ctx) == kDmValueAllowed
             ? 1
             : 0;
}

uint32_t ApiRecordU32(const void* record, size_t offset) {
  if (!record) return 0;
  uint8_t b[4];
  std::memcpy(b, static_cast<const uint8_t*>(record) + offset, sizeof b);
  return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
         static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
}

int32_t ApiRecordI32(const void* record, size_t offset) {
  return static_cast<int32_t>(ApiRecordU32(record, offset));
}

int16_t ApiRecordI16(const void* record, size_t offset) {
  if (!record) return 0;
  uint8_t b[2];
  std::memcpy(b, static_cast<const uint8_t*>(record) + offset, sizeof b);
  return static_cast<int16_t>(static_cast<uint16_t>(b[0] | b[1] << 8));
}

size_t ApiRecordText(const void* record, size_t offset, size_t size, char* out,
                     size_t out_size) {
  if (!out || out_size == 0) return 0;
  out[0] = '\0';
  if (!record || size == 0) return 0;
  // The text ends at its NUL or one byte short of the field, so an unterminated field is cut
  // instead of read past.
  const size_t limit = (size - 1 < out_size - 1) ? size - 1 : out_size - 1;
  const auto* field = static_cast<const uint8_t*>(record) + offset;
  size_t n = 0;
  while (n < limit && field[n] != 0) ++n;
  std::memcpy(out, field, n);
  out[n] = '\0';
  return n;
}

int32_t ApiWriteItemAnsi(DriverContext* ctx, uint16_t item, const char* text) {
  SettingItem* row = ctx ? ItmFindById(ctx, item) : nullptr;
  if (!row || !text) return 0;
  const uint32_t size = ItmDescSize(row->descriptor);
  if (size == 0) return 0;
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[size]());
  if (!buffer) return 0;
  const size_t n = strnlen(text, size - 1);
  std::memcpy(buffer.get(), text, n);
  return ItmSetItemValue(ctx, row, reinterpret_cast<uintptr_t>(buffer.get())) ? 1 : 0;
}
