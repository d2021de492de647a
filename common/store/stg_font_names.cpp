// Font names of the current settings. Every walk over a font list is bounded by the block's real
// size as well as by its count item, and every name is copied bounded and terminated.
#include "common/store/stg_font_names.h"

#include "common/base/context.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_stack.h"
#include "common/items/itm_store.h"
#include "common/model/mdl_fonts.h"
#include "common/store/env_memory.h"
#include "common/store/env_paths.h"
#include "common/store/stg_font_tables.h"
#include "vxp/memory.h"

namespace {

// The full-width Japanese gothic face name.
constexpr WCHAR kJapaneseDefaultFace[] = u"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF";
constexpr WCHAR kDefaultFace[] = u"Arial";

int32_t CountOf(DriverContext* ctx, uint32_t count_item) {
  auto count = static_cast<int16_t>(ItmGetValue(ctx, count_item, nullptr));
  return count < 0 ? 0 : count;
}

// The list's block and how many entries of it may be read: the count item, bounded by the
// block's size.
template <typename Entry>
const Entry* ListOf(DriverContext* ctx, uint32_t list_item, uint32_t count_item, int32_t* count) {
  *count = 0;
  void* block = ItmGetFontBufferOfItem(ctx, list_item);
  if (!block) return nullptr;
  size_t fits = GlobalSize(block) / sizeof(Entry);
  int32_t n = CountOf(ctx, count_item);
  *count = static_cast<size_t>(n) < fits ? n : static_cast<int32_t>(fits);
  return static_cast<const Entry*>(block);
}

int32_t CopyName(WCHAR* buffer, size_t capacity, const WCHAR* name, size_t name_chars) {
  if (!buffer || capacity == 0) return 0;
  size_t n = 0;
  while (name && n < name_chars && n + 1 < capacity && name[n]) {
    buffer[n] = name[n];
    ++n;
  }
  buffer[n] = 0;
  return static_cast<int32_t>(n);
}

bool SameFace(const WCHAR* field, const WCHAR* face) {
  size_t n = 0;
  for (; n < static_cast<size_t>(kMdlFontNameChars); ++n) {
    if (field[n] != face[n]) return false;
    if (!face[n]) return true;
  }
  return face[n] == 0;  // a full field matches only a name of exactly that length
}

}  // namespace

int32_t StgGetFontNameCount(DriverContext* ctx) {
  if (!ctx || !ctx->settings) return 0;
  return CountOf(ctx, kItmId_vdmDeviceFontNum) + CountOf(ctx, kItmId_vdmOptionFontNum);
}

int32_t StgGetFontName(DriverContext* ctx, int32_t index, WCHAR* buffer, size_t capacity) {
  if (!buffer || capacity == 0) return 0;
  buffer[0] = 0;
  if (!ctx || !ctx->settings || index < 0) return 0;
  // Positions follow the count items, so an option font keeps its number even when the
  // device-font block is shorter than its count.
  int32_t devices = CountOf(ctx, kItmId_vdmDeviceFontNum);
  int32_t usable = 0;
  if (index < devices) {
    const auto* list =
        ListOf<DeviceFontEntry>(ctx, kItmId_vdmDeviceFont, kItmId_vdmDeviceFontNum, &usable);
    if (index >= usable) return 0;
    return CopyName(buffer, capacity, list[index].name, kMdlFontNameChars);
  }
  const auto* list =
      ListOf<DeviceFontEntry>(ctx, kItmId_vdmOptionFont, kItmId_vdmOptionFontNum, &usable);
  if (index - devices >= usable) return 0;
  return CopyName(buffer, capacity, list[index - devices].name, kMdlFontNameChars);
}

void StgSetFontSubstList(DriverContext* ctx, int32_t count, FontSubstEntry* list) {
  if (!ctx || !ctx->work || !ctx->settings) {
    EnvFreeMemory(list);
    return;
  }
  if (ItmGetReplacedFontTable(ctx) == 0) {
    auto handle = static_cast<uint32_t>(ItmGetValue(ctx, kItmId_vdmFontTable, nullptr));
    // The kept table is not freed here: the settings stack restores or frees it.
    if (handle && ItmKeepReplacedFontTable(ctx, handle, CountOf(ctx, kItmId_vdmFontTableNum))) {
      ItmSetValue(ctx, kItmId_vdmFontTable, 0);
    }
  }
  if (!list) {
    StgLoadDefaultFontSubstTable(ctx->printer, ctx);
    return;
  }
  ItmFreeFontBuffer(ctx, static_cast<uint32_t>(ItmGetValue(ctx, kItmId_vdmFontTable, nullptr)));
  uint32_t handle = ItmAttachFontBuffer(ctx, list);
  if (!handle) EnvFreeMemory(list);
  ItmSetValue(ctx, kItmId_vdmFontTableNum, handle && count > 0 ? static_cast<uint64_t>(count) : 0);
  ItmSetValue(ctx, kItmId_vdmFontTable, handle);
}

int32_t StgFindFontSubst(DriverContext* ctx, const WCHAR* face, WCHAR* buffer, size_t capacity) {
  if (!buffer || capacity == 0) return 0;
  buffer[0] = 0;
  if (!ctx || !ctx->settings) return 0;
  int32_t count = 0;
  const auto* pairs =
      ListOf<FontSubstEntry>(ctx, kItmId_vdmFontTable, kItmId_vdmFontTableNum, &count);
  for (int32_t i = 0; face && i < count; ++i) {
    if (SameFace(pairs[i].trueTypeFace, face)) {
      return CopyName(buffer, capacity, pairs[i].deviceFont, kMdlFontNameChars);
    }
  }
  return StgGetFontName(ctx, 0, buffer, capacity);
}

void StgGetDefaultFontName(DriverContext* ctx, WCHAR* buffer, size_t capacity) {
  const WCHAR* face = ctx && EnvIsJapaneseResourceDll(ctx) ? kJapaneseDefaultFace : kDefaultFace;
  CopyName(buffer, capacity, face, kStgFontNameChars);
}
