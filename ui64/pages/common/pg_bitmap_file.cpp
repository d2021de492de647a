// Opening a user's bitmap file (a watermark or stamp image) for the feature pages and the
// programming interface: the file is accepted only when its info header is the 40-byte
// Windows header the renderer reads. Reads the first bytes only; never writes.
#include <cstdint>
#include <cstring>

#include "ui64/pages/common/pg_services.h"
#include "vxp/file.h"
#include "vxp/rights.h"
#include "vxp/sync.h"

namespace {

constexpr DWORD kInfoHeaderSizeOffset = 14;  // after the 14-byte file header
constexpr uint32_t kInfoHeaderSize = 40;

}  // namespace

int PgOpenBitmapFile(const WCHAR* path, HANDLE* file) {
  if (file) *file = nullptr;
  if (!path || !file) return 0;
  HANDLE handle = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return 0;
  uint8_t head[kInfoHeaderSizeOffset + 4] = {};
  DWORD read = 0;
  const bool ok = ReadFile(handle, head, sizeof head, &read, nullptr) && read == sizeof head;
  uint32_t size = 0;
  if (ok) std::memcpy(&size, head + kInfoHeaderSizeOffset, sizeof size);
  if (!ok || size != kInfoHeaderSize) {
    CloseHandle(handle);
    return 0;
  }
  *file = handle;
  return 1;
}

// Placeholder until bitmap files are read: nothing is read.
int PgReadFileToMemory(HANDLE, HGLOBAL, DWORD) { return 0; }

// Placeholder until bitmap files are read: no bitmap.
HBITMAP PgLoadDibFile(const WCHAR*, int32_t* width, int32_t* height) {
  if (width) *width = 0;
  if (height) *height = 0;
  return nullptr;
}
