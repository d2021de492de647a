// Device-font and font-table copies out of the relocated model image. Reads the font pointer
// arrays and records by byte copy (they may sit at offsets that are only even), converts names
// with the system code page into 32 characters of room (longer names keep 31), and hands out
// zero-filled arrays the caller frees. Never writes outside an array it allocated.
#include "common/model/mdl_fonts.h"

#include "common/base/context.h"
#include "common/model/mdl_image.h"
#include "common/model/mdl_reader.h"
#include "common/store/env_lang.h"

namespace {

template <typename T>
const T* Address(uint64_t link) {
  return reinterpret_cast<const T*>(static_cast<uintptr_t>(link));
}

// The narrow name as a wide name cut to 31 characters; a missing name stays empty.
void CopyName(WCHAR* out, uint64_t name) {
  if (name == 0) return;
  EnvAnsiToWide(out, kMdlFontNameChars, Address<char>(name), kMdlFontNameChars);
  out[kMdlFontNameChars - 1] = 0;
}

DeviceFontEntry* CopyIdList(const DriverContext* ctx, bool cartridges, int32_t* count) {
  if (ctx == nullptr || ctx->modelImage == nullptr) return nullptr;
  const ModelImageHeader& header = ctx->modelImage->header;
  int32_t n = cartridges ? header.fontCartridgeCount : header.deviceFontCount;
  const void* array = cartridges ? static_cast<const void*>(header.fontCartridges)
                                 : static_cast<const void*>(header.deviceFonts);
  if (count != nullptr) *count = 0;
  if (n <= 0 || array == nullptr) return nullptr;
  auto* out = static_cast<DeviceFontEntry*>(
      MdlAllocZeroed(sizeof(DeviceFontEntry) * static_cast<size_t>(n)));
  if (out == nullptr) return nullptr;
  const auto* links = static_cast<const uint8_t*>(array);
  for (int32_t i = 0; i < n; ++i) {
    uint64_t link = MdlImgRead<uint64_t>(links + sizeof(uint64_t) * static_cast<size_t>(i));
    if (link == 0) continue;
    ImgIdListEntry entry = MdlImgRead<ImgIdListEntry>(Address<void>(link));
    out[i].fontId = entry.fontId;
    CopyName(out[i].name, entry.name);
  }
  if (count != nullptr) *count = n;
  return out;
}

}  // namespace

DeviceFontEntry* MdlCopyDeviceFonts(const DriverContext* ctx, int32_t* count) {
  return CopyIdList(ctx, false, count);
}

DeviceFontEntry* MdlCopyFontCartridges(const DriverContext* ctx, int32_t* count) {
  return CopyIdList(ctx, true, count);
}

FontSubstEntry* MdlCopyFontTable(const DriverContext* ctx, int32_t* count) {
  if (ctx == nullptr || ctx->modelImage == nullptr) return nullptr;
  // Only the first feature of type exactly FontTbl (no flag bits) is searched.
  uint64_t feature = reinterpret_cast<uintptr_t>(ctx->modelImage->header.features);
  ImgFeature node{};
  while (feature != 0) {
    node = MdlImgRead<ImgFeature>(Address<void>(feature));
    if (node.uiType == 0x401) break;
    feature = node.next;
  }
  if (feature == 0) return nullptr;
  for (uint64_t at = node.options; at != 0;) {
    ImgFontTblOption option = MdlImgRead<ImgFontTblOption>(Address<void>(at));
    if (option.fontCount > 0) {
      int32_t n = option.fontCount;
      auto* out = static_cast<FontSubstEntry*>(
          MdlAllocZeroed(sizeof(FontSubstEntry) * static_cast<size_t>(n)));
      if (out == nullptr) return nullptr;
      const auto* faces = Address<uint8_t>(option.trueTypeFaces);
      const auto* devices = Address<uint8_t>(option.deviceFonts);
      for (int32_t i = 0; i < n; ++i) {
        size_t k = sizeof(uint64_t) * static_cast<size_t>(i);
        if (faces != nullptr) CopyName(out[i].trueTypeFace, MdlImgRead<uint64_t>(faces + k));
        if (devices != nullptr) CopyName(out[i].deviceFont, MdlImgRead<uint64_t>(devices + k));
      }
      if (count != nullptr) *count = n;
      return out;
    }
    at = option.base.next;
  }
  return nullptr;
}
