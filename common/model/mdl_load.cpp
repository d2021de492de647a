// Loading of the model image: the process cache of relocated images (keyed by the whole model
// file path, case ignored), the cache file beside the model description (read straight into
// the new image), the compile that fills both, and the read-only file mapping. Owns the
// process cache list, guarded by its own lock (a context may run the loader without the
// global mutex). Never follows or hands out a cache file's links before the verifier has
// accepted the whole file (one it refuses, however far converted, is freed), and never writes
// a path past its room.
#include "common/model/mdl_load.h"

#include <cstring>
#include <mutex>

#include "common/base/context.h"
#include "common/model/mdl_image.h"
#include "common/model/mdl_parse.h"
#include "common/store/env_file.h"
#include "common/store/env_locks.h"
#include "vxp/errors.h"
#include "vxp/file.h"
#include "vxp/spool.h"
#include "vxp/sync.h"
#include "vxp/text.h"

// ---- File mapping ----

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

// ---- Paths ----

WCHAR* MdlGetModelFilePath(HANDLE printer) {
  if (printer == nullptr) return nullptr;
  DWORD needed = 0;
  if (GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed) ||
      GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed < sizeof(DRIVER_INFO_2W)) {
    return nullptr;
  }
  auto* record = static_cast<BYTE*>(MdlAllocZeroed(needed));
  if (record == nullptr) return nullptr;
  WCHAR* copy = nullptr;
  if (GetPrinterDriverW(printer, nullptr, 2, record, needed, &needed)) {
    const WCHAR* data = reinterpret_cast<const DRIVER_INFO_2W*>(record)->pDataFile;
    if (data != nullptr) {
      size_t length = VxpWcsLen(data);
      copy = static_cast<WCHAR*>(MdlAllocZeroed(2 * length + 2));
      if (copy != nullptr) std::memcpy(copy, data, 2 * length);
    }
  }
  MdlFree(record);
  return copy;
}

int32_t MdlMakeBcsPath(WCHAR* out, int32_t capacity, const WCHAR* model_path) {
  if (out == nullptr || capacity <= 0) return 0;
  out[0] = 0;
  if (model_path == nullptr) return 0;
  static const WCHAR kExtension[] = u"BCS";
  int32_t length = 0;
  int32_t afterDot = -1;
  for (; model_path[length] != 0 && length < capacity; ++length) {
    out[length] = model_path[length];
    // The last '.' of the whole path, a folder's included: a file name without one has the
    // text after its folder's '.' replaced.
    if (model_path[length] == u'.') afterDot = length + 1;
  }
  if (afterDot < 0) {
    afterDot = length + 1;
    if (afterDot < capacity) out[length] = u'.';
  }
  // "BCS" and the terminator must fit; a path too long for them gets no cache file.
  if (model_path[length] != 0 || afterDot + 3 >= capacity) {
    out[0] = 0;
    return 0;
  }
  for (int32_t i = 0; i < 3; ++i) out[afterDot + i] = kExtension[i];
  out[afterDot + 3] = 0;
  return 1;
}

// ---- The cache file ----

// A file's last-write time and (size not null) its size; false when it is missing or a
// folder. Its attributes carry both: inside a read scope each name is looked at once, and the
// watch the platform keeps on it spares even that look in later scopes while it stays as it
// was.
static bool FileTimeAndSize(const WCHAR* path, FILETIME* time, uint64_t* size) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return false;
  }
  *time = data.ftLastWriteTime;
  if (size != nullptr) *size = (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
  return true;
}

// The bytes of the model's current cache file (equal times count as current) when it is
// larger than the header, unverified, in a new block of *size bytes (MdlFreeImage it), or
// null. The size is the one its attributes gave: a file shorter than that when read is
// refused here, one that grew meanwhile by the verifier (its size field differs).
static ModelImage* ReadBcsFile(const WCHAR* model_path, uint32_t* size) {
  WCHAR bcs[kMdlBcsPathChars];
  if (!MdlMakeBcsPath(bcs, kMdlBcsPathChars, model_path)) return nullptr;
  // Both names walk the same folders: looked at once (a driver entry point holds a scope
  // already, then this one adds nothing).
  EnvReadScope scope;
  FILETIME modelTime{}, cacheTime{};
  uint64_t bytes = 0;
  // Only 32-bit sizes: the header's size field could not describe a larger file.
  if (!FileTimeAndSize(model_path, &modelTime, nullptr) ||
      !FileTimeAndSize(bcs, &cacheTime, &bytes) || CompareFileTime(&cacheTime, &modelTime) < 0 ||
      bytes <= kMdlImageHeaderSize || bytes > 0xFFFFFFFFu) {
    return nullptr;
  }
  HANDLE cache = CreateFileW(bcs, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (cache == INVALID_HANDLE_VALUE) return nullptr;
  *size = static_cast<uint32_t>(bytes);
  auto* copy = static_cast<ModelImage*>(MdlAllocUnfilled(*size));
  DWORD read = 0;
  // A short read leaves bytes unwritten: the file is refused and nothing reads them.
  if (copy != nullptr && (!ReadFile(cache, copy, *size, &read, nullptr) || read != *size)) {
    MdlFreeImage(copy);
    copy = nullptr;
  }
  CloseHandle(cache);
  return copy;
}

// The model's cache file once the verifier accepts it, relocated or not. The file may be
// truncated, damaged or made up: nothing in it is followed before the verifier. The relocating
// walk converts links it has read for the last time; a file it refuses is freed unread.
static ModelImage* LoadBcsFile(const WCHAR* model_path, bool relocate) {
  uint32_t size = 0;
  ModelImage* copy = ReadBcsFile(model_path, &size);
  if (copy == nullptr) return nullptr;
  int32_t accepted = relocate ? MdlVerifyRelocateImage(copy, size, nullptr)
                              : MdlVerifyImage(copy, size, nullptr);
  if (accepted == 1) return copy;
  MdlFreeImage(copy);
  return nullptr;
}

ModelImage* MdlLoadBcsFile(const WCHAR* model_path) { return LoadBcsFile(model_path, false); }

ModelImage* MdlLoadRelocatedBcsFile(const WCHAR* model_path) {
  return LoadBcsFile(model_path, true);
}

void MdlDeleteBcsFile(const WCHAR* model_path) {
  WCHAR bcs[kMdlBcsPathChars];
  if (MdlMakeBcsPath(bcs, kMdlBcsPathChars, model_path)) DeleteFileW(bcs);
}

void MdlWriteBcsFile(const ModelImage* image, const WCHAR* model_path) {
  WCHAR bcs[kMdlBcsPathChars];
  if (image == nullptr || !MdlMakeBcsPath(bcs, kMdlBcsPathChars, model_path)) return;
  HANDLE file = CreateFileW(bcs, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  // A short write leaves a file whose size differs from its size field: the next load
  // ignores it and writes it again.
  WriteFile(file, image, MdlImageSize(image), &written, nullptr);
  CloseHandle(file);
}

// ---- Versions ----

static const WCHAR* ExpectedVersion(const DriverContext* ctx) {
  if (ctx != nullptr && ctx->modelRecord != nullptr && ctx->modelRecord->modelFileVersion) {
    return ctx->modelRecord->modelFileVersion;
  }
  return g_EnvModelRecord.modelFileVersion;
}

// The image header's "FileVersion", terminated.
static void ImageVersion(const ModelImage* image, WCHAR (&out)[16]) {
  std::memcpy(out, reinterpret_cast<const uint8_t*>(image) + offsetof(ImgHeader, fileVersion),
              sizeof(out));
  out[15] = 0;
}

ModelImage* MdlCompileModelFile(DriverContext* ctx, const WCHAR* model_path,
                                int32_t allow_write) {
  if (model_path == nullptr) return nullptr;
  ModelImage* image = MdlBuildImage(MdlParseModelFile(model_path));
  if (image == nullptr) return nullptr;
  WCHAR version[16];
  ImageVersion(image, version);
  if (allow_write && VxpWcsCmpNoCase(version, ExpectedVersion(ctx)) == 0) {
    MdlWriteBcsFile(image, model_path);
  }
  return MdlRelocateImage(image);
}

// ---- The process cache ----

namespace {

struct ModelCacheList {
  uint32_t count;
  ModelCacheEntry* first;
  ModelCacheEntry* last;
};

ModelCacheList s_cacheList;
ModelCacheList* g_MdlCache = nullptr;  // set when the first entry is added
// Raised each time the cached images are freed: an address cached again later is another image.
uint64_t s_cacheGeneration = 1;
// Guards the list: the global mutex is skipped by contexts made with mode bit 0x100.
std::mutex s_cacheLock;

ModelImage* FindLocked(const WCHAR* model_path) {
  if (g_MdlCache == nullptr || model_path == nullptr) return nullptr;
  for (ModelCacheEntry* entry = g_MdlCache->first; entry != nullptr; entry = entry->next) {
    // Windows paths: the same file whatever the case of its letters.
    if (VxpWcsCmpNoCase(entry->key, model_path) == 0) return entry->image;
  }
  return nullptr;
}

void AppendLocked(ModelCacheEntry* entry) {
  g_MdlCache = &s_cacheList;
  if (s_cacheList.last != nullptr) {
    s_cacheList.last->next = entry;
  } else {
    s_cacheList.first = entry;
  }
  s_cacheList.last = entry;
  s_cacheList.count++;
}

}  // namespace

ModelCacheEntry* MdlNewCacheEntry(ModelImage* image, const WCHAR* model_path) {
  if (image == nullptr || model_path == nullptr) return nullptr;
  auto* entry = static_cast<ModelCacheEntry*>(MdlAllocZeroed(sizeof(ModelCacheEntry)));
  if (entry == nullptr) return nullptr;
  size_t length = VxpWcsLen(model_path);
  entry->key = static_cast<WCHAR*>(MdlAllocZeroed(2 * length + 2));
  if (entry->key == nullptr) {
    MdlFree(entry);
    return nullptr;
  }
  std::memcpy(entry->key, model_path, 2 * length);
  entry->useCount = 1;
  entry->image = image;
  return entry;
}

ModelImage* MdlFindCachedImage(const WCHAR* model_path) {
  std::lock_guard<std::mutex> guard(s_cacheLock);
  return FindLocked(model_path);
}

int32_t MdlAddCachedImage(ModelImage* image, const WCHAR* model_path) {
  ModelCacheEntry* entry = MdlNewCacheEntry(image, model_path);
  if (entry == nullptr) return 0;
  std::lock_guard<std::mutex> guard(s_cacheLock);
  AppendLocked(entry);
  return 1;
}

void MdlFreeModelCache() {
  std::lock_guard<std::mutex> guard(s_cacheLock);
  for (ModelCacheEntry* entry = s_cacheList.first; entry != nullptr;) {
    ModelCacheEntry* next = entry->next;
    MdlFreeImage(entry->image);
    MdlFree(entry->key);
    MdlFree(entry);
    entry = next;
  }
  s_cacheList = ModelCacheList{};
  ++s_cacheGeneration;
}

uint64_t MdlCachedImageGeneration(const ModelImage* image) {
  if (image == nullptr) return 0;
  std::lock_guard<std::mutex> guard(s_cacheLock);
  if (g_MdlCache == nullptr) return 0;
  for (const ModelCacheEntry* entry = g_MdlCache->first; entry != nullptr; entry = entry->next) {
    if (entry->image == image) return s_cacheGeneration;
  }
  return 0;
}

uint32_t MdlCachedImageCount() {
  std::lock_guard<std::mutex> guard(s_cacheLock);
  return s_cacheList.count;
}

// Adds the image unless another thread cached the path meanwhile: the image that is cached
// for the path afterwards, or null without memory (the image is then freed: no context could
// ever give it back).
static ModelImage* CacheImage(ModelImage* image, const WCHAR* model_path) {
  ModelCacheEntry* entry = MdlNewCacheEntry(image, model_path);
  if (entry == nullptr) {
    MdlFreeImage(image);
    return nullptr;
  }
  std::lock_guard<std::mutex> guard(s_cacheLock);
  if (ModelImage* earlier = FindLocked(model_path)) {
    MdlFreeImage(image);
    MdlFree(entry->key);
    MdlFree(entry);
    return earlier;
  }
  AppendLocked(entry);
  return image;
}

// ---- Loading ----

ModelImage* MdlLoadModelImageFromPath(DriverContext* ctx, const WCHAR* model_path) {
  if (model_path == nullptr || model_path[0] == 0) return nullptr;
  if (ModelImage* cached = MdlFindCachedImage(model_path)) return cached;
  const WCHAR* expected = ExpectedVersion(ctx);
  int32_t allowWrite = 1;
  ModelImage* result = nullptr;
  if (ModelImage* copy = MdlLoadRelocatedBcsFile(model_path)) {
    // The model file's first "FileVersion"; a file without one has an empty version.
    WCHAR fileVersion[kMdlFileVersionChars] = {};
    MdlReadFileVersion(model_path, fileVersion, kMdlFileVersionChars);
    WCHAR copyVersion[16];
    ImageVersion(copy, copyVersion);
    if (VxpWcsCmpNoCase(fileVersion, expected) != 0) allowWrite = 0;
    if (allowWrite && VxpWcsCmp(fileVersion, copyVersion) == 0) {
      result = copy;
    } else {
      MdlFreeImage(copy);
      MdlDeleteBcsFile(model_path);
    }
  }
  if (result == nullptr) result = MdlCompileModelFile(ctx, model_path, allowWrite);
  if (result == nullptr) return nullptr;
  return CacheImage(result, model_path);
}

ModelImage* MdlLoadModelImage(DriverContext* ctx) {
  if (ctx == nullptr) return nullptr;
  EnvLockGlobalMutex(ctx);
  WCHAR* path = MdlGetModelFilePath(ctx->printer);
  ModelImage* image = path != nullptr ? MdlLoadModelImageFromPath(ctx, path) : nullptr;
  MdlFree(path);
  EnvUnlockGlobalMutex(ctx);
  return image;
}
