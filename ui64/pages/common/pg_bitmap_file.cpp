// Opening and reading a user's bitmap file (a watermark or stamp image) for the feature pages
// and the programming interface: the file is accepted only when its info header is the 40-byte
// Windows header the renderer reads. Never writes; never trusts a size read from the file
// before checking it against the file's length.
#include <cstdint>
#include <cstring>

#include "ui64/pages/common/pg_services.h"
#include "vxp/file.h"
#include "vxp/gdi_user.h"
#include "vxp/memory.h"
#include "vxp/rights.h"
#include "vxp/sync.h"

namespace {

constexpr DWORD kInfoHeaderSizeOffset = 14;  // after the 14-byte file header
constexpr uint32_t kInfoHeaderSize = 40;
constexpr DWORD kFileHeaderSize = 14;
constexpr DWORD kReadChunk = 0x4000;
constexpr DWORD kInvalidFileSize = 0xFFFFFFFF;
// Larger pictures than any page shows are refused before memory is asked for them.
constexpr int32_t kMaxSide = 0x4000;
constexpr uint64_t kMaxPixelBytes = 64ull << 20;
// The loaded bitmap has the display's depth (32 bits), whatever the file's: its pixels are
// bounded too, so a one-bit file cannot ask for gigabytes.
constexpr uint64_t kMaxPixels = 32ull << 20;

struct DibFileInfo {
  BITMAPINFOHEADER header;
  RGBQUAD colors[256];
};

bool ReadAt(HANDLE file, DWORD offset, void* buffer, DWORD count) {
  if (SetFilePointer(file, static_cast<LONG>(offset), nullptr, FILE_BEGIN) != offset) return false;
  DWORD read = 0;
  return ReadFile(file, buffer, count, &read, nullptr) && read == count;
}

// The header, colour table and pixel data of an opened file, checked; null when refused.
HBITMAP ReadDib(HANDLE file, int32_t* width, int32_t* height) {
  const DWORD file_size = GetFileSize(file, nullptr);
  if (file_size == kInvalidFileSize || file_size < kFileHeaderSize + kInfoHeaderSize) {
    return nullptr;
  }
  BITMAPFILEHEADER head{};
  DibFileInfo info{};
  if (!ReadAt(file, 0, &head, kFileHeaderSize) ||
      !ReadAt(file, kFileHeaderSize, &info.header, kInfoHeaderSize)) {
    return nullptr;
  }
  BITMAPINFOHEADER& h = info.header;
  const uint32_t bits = h.biBitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
    return nullptr;
  }
  // Rows stored top-down (a negative height) are refused like absurd sizes.
  if (h.biWidth <= 0 || h.biHeight <= 0 || h.biWidth > kMaxSide || h.biHeight > kMaxSide ||
      static_cast<uint64_t>(h.biWidth) * static_cast<uint64_t>(h.biHeight) > kMaxPixels) {
    return nullptr;
  }
  uint32_t colors = 0;
  if (bits <= 8) {
    colors = h.biClrUsed ? h.biClrUsed : (1u << bits);
    if (colors > (1u << bits)) return nullptr;
  }
  const uint64_t table_end = uint64_t{kFileHeaderSize} + kInfoHeaderSize + 4ull * colors;
  if (table_end > file_size) return nullptr;
  if (colors && !ReadAt(file, kFileHeaderSize + kInfoHeaderSize, info.colors, 4 * colors)) {
    return nullptr;
  }
  const uint64_t row = ((static_cast<uint64_t>(h.biWidth) * bits + 31) / 32) * 4;
  const uint64_t image = row * static_cast<uint64_t>(h.biHeight);
  if (image > kMaxPixelBytes) return nullptr;  // sides and bits are positive: never 0
  // The pixels start where the file header says; a writer that left it short of the table
  // means directly after the table.
  uint64_t offset = head.bfOffBits;
  if (offset < table_end) offset = table_end;
  if (offset >= file_size) return nullptr;
  h.biSizeImage = static_cast<DWORD>(image);
  h.biClrUsed = colors;

  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(image));
  if (!memory) return nullptr;
  HBITMAP bitmap = nullptr;
  // A file shorter than its pixels leaves the rest of the rows zero.
  const uint64_t available = file_size - offset;
  const DWORD count = static_cast<DWORD>(available < image ? available : image);
  if (SetFilePointer(file, static_cast<LONG>(offset), nullptr, FILE_BEGIN) == offset &&
      PgReadFileToMemory(file, memory, count)) {
    const void* pixels = GlobalLock(memory);
    HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    if (pixels && display) {
      bitmap = CreateDIBitmap(display, &h, CBM_INIT, pixels,
                              reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS);
    }
    if (display) DeleteDC(display);
    if (pixels) GlobalUnlock(memory);
  }
  GlobalFree(memory);
  if (bitmap) {
    *width = h.biWidth;
    *height = h.biHeight;
  }
  return bitmap;
}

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

int PgReadFileToMemory(HANDLE file, HGLOBAL memory, DWORD count) {
  if (!file || !memory) return 0;
  if (count > GlobalSize(memory)) return 0;
  auto* bytes = static_cast<uint8_t*>(GlobalLock(memory));
  if (!bytes) return 0;
  DWORD done = 0;
  while (done < count) {
    const DWORD chunk = count - done < kReadChunk ? count - done : kReadChunk;
    DWORD read = 0;
    if (!ReadFile(file, bytes + done, chunk, &read, nullptr) || read != chunk) break;
    done += chunk;
  }
  GlobalUnlock(memory);
  return done == count ? 1 : 0;
}

HBITMAP PgLoadDibFile(const WCHAR* path, int32_t* width, int32_t* height) {
  int32_t ignored_width = 0, ignored_height = 0;
  if (!width) width = &ignored_width;
  if (!height) height = &ignored_height;
  *width = 0;
  *height = 0;
  HANDLE file = nullptr;
  if (!PgOpenBitmapFile(path, &file)) return nullptr;
  HBITMAP bitmap = ReadDib(file, width, height);
  CloseHandle(file);
  return bitmap;
}
