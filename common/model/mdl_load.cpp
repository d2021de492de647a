// Loading of the model: so far the read-only file mapping the model file reader needs. Owns no
// state. Never maps a file writable and never leaves a file or mapping handle open.
#include "model/mdl_load.h"

#include "vxp/file.h"
#include "vxp/sync.h"

int32_t MdlMapFileReadOnly(const WCHAR* path, const void** view, const void** viewAgain,
                           uint32_t* size) {
  if (path == nullptr || view == nullptr) return 0;
  *view = nullptr;
  if (viewAgain != nullptr) *viewAgain = nullptr;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  LARGE_INTEGER bytes{};
  // Only 32-bit sizes: a model file of 4 GiB or more is refused, not cut.
  if (!GetFileSizeEx(file, &bytes) || bytes.QuadPart < 0 || bytes.QuadPart > 0xFFFFFFFFll) {
    CloseHandle(file);
    return 0;
  }
  DWORD low = static_cast<DWORD>(bytes.QuadPart);
  if (size != nullptr) *size = low;
  if (low == 0) {
    CloseHandle(file);
    return 1;
  }
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  CloseHandle(file);
  if (mapping == nullptr) return 0;
  void* mapped = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  CloseHandle(mapping);
  if (mapped == nullptr) return 0;
  *view = mapped;
  if (viewAgain != nullptr) *viewAgain = mapped;
  return 1;
}

void MdlUnmapFile(const void* view) {
  if (view != nullptr) UnmapViewOfFile(view);
}
