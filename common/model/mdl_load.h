// Loading of the model: the model image of a context's printer through two caches (the
// process-wide list of relocated images and the compiled cache file "BCS" beside the model
// description), the compile that fills them, and a read-only file mapping for callers that
// want a view of a file (the cache loader reads its file in one open instead). Never maps a
// file writable, never leaves a file or mapping handle open, and never relocates a cache file
// the verifier did not accept.
#pragma once

#include <cstdint>

#include "vxp/types.h"

struct DriverContext;
struct ModelImage;

// Room of a cache file path in characters, terminator included.
constexpr int32_t kMdlBcsPathChars = 260;

// The relocated image of the context's printer: from the process cache, else from a current
// cache file whose versions agree, else compiled from the model description (and written to
// the cache file when the model's version is the driver's). Held under the global mutex
// (unless the context opted out). The context borrows the image; null when the printer has
// no model file, it cannot be parsed, or memory runs out.
ModelImage* MdlLoadModelImage(DriverContext* ctx);
// The same for a model file path, without asking the spooler and without the global mutex
// (tools, tests, benchmarks and the fuzzer hold what they need themselves).
ModelImage* MdlLoadModelImageFromPath(DriverContext* ctx, const WCHAR* model_path);

// A new zero-filled copy of the printer driver's data file path (MdlFree it), or null.
WCHAR* MdlGetModelFilePath(HANDLE printer);
// The cache file path: the model path with everything after its last '.' replaced by "BCS"
// ('.' and "BCS" appended when it has none). 1, or 0 with an empty buffer when the result
// does not fit capacity (then no cache file is read, written or deleted).
int32_t MdlMakeBcsPath(WCHAR* out, int32_t capacity, const WCHAR* model_path);

// Opens an existing file for reading (shared for reading), takes its 32-bit size when asked
// and maps a read-only view of the whole file; both handles are closed before returning, the
// view stays valid until MdlUnmapFile. 1 or 0. An empty file succeeds with a null view and
// size 0 (there is nothing to map). viewAgain, when given, receives the same view.
int32_t MdlMapFileReadOnly(const WCHAR* path, const void** view, const void** viewAgain,
                           uint32_t* size);
// Unmaps a view of MdlMapFileReadOnly; null is ignored.
void MdlUnmapFile(const void* view);

// A new unrelocated copy of the model's cache file (MdlFreeImage it), or null when there is
// none, it is older than the model file, no larger than the header, shorter when read than
// its size said, its size field differs from its size, or the verifier refuses it. The file is
// opened once, for its time, size and bytes. A refused file is left on disk.
ModelImage* MdlLoadBcsFile(const WCHAR* model_path);
// The same, relocated (MdlFreeImage it): what the loader uses. A file this refuses is what
// MdlLoadBcsFile refuses; the image it gives is what MdlRelocateImage makes of that one's.
ModelImage* MdlLoadRelocatedBcsFile(const WCHAR* model_path);
// Deletes the model's cache file.
void MdlDeleteBcsFile(const WCHAR* model_path);
// Writes an unrelocated image as the model's cache file (replacing one), as many bytes as its
// size field says. Failures are not reported.
void MdlWriteBcsFile(const ModelImage* image, const WCHAR* model_path);
// Parses and compiles the model file; writes the cache file when allowed and the image's
// "FileVersion" is the driver's (the context's model record, case ignored; the build's record
// without a context). The relocated image (MdlFreeImage it unless cached), or null.
ModelImage* MdlCompileModelFile(DriverContext* ctx, const WCHAR* model_path,
                                int32_t allow_write);

// ---- The process cache: one entry per model file path (whole path, case ignored) ----
struct ModelCacheEntry {
  ModelCacheEntry* next;
  uint16_t useCount;  // always 1
  ModelImage* image;
  WCHAR* key;         // own copy of the model file path
};

// A new entry (use count 1, own copy of the path) or null for a null image or path, or
// without memory.
ModelCacheEntry* MdlNewCacheEntry(ModelImage* image, const WCHAR* model_path);
// The cached image of the path, or null.
ModelImage* MdlFindCachedImage(const WCHAR* model_path);
// Appends an entry for the image: 1, or 0 when the entry cannot be made.
int32_t MdlAddCachedImage(ModelImage* image, const WCHAR* model_path);
// Frees every cached image and entry (process detach). Images handed out are gone after it.
void MdlFreeModelCache();
// Number of entries in the process cache (tests and diagnostics).
uint32_t MdlCachedImageCount();
// A number that names the image while it stays in the process cache (never the same for two
// images, even at one address after MdlFreeModelCache), or 0 when the image is not cached.
uint64_t MdlCachedImageGeneration(const ModelImage* image);
