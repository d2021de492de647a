// libFuzzer target: arbitrary bytes written as the compiled cache file beside a valid model
// description, then loaded the way the driver loads it (cache file, verifier, relocation, or
// a rebuild from the model). Whatever is loaded is dumped and queried, so every link the
// verifier let through is followed; and the load's one walk (verify and relocate together) is
// compared with verify-then-relocate on the same bytes. Any crash, sanitizer report, leak,
// failed load or disagreement is a finding. Owns one temporary stand-in machine for the life
// of the process.
//
// Seeds: cache files made by mdltool, for example
//   mkdir corpus && cp tests/model/golden/QX19M170.BCS corpus/
//   fuzz_model_cache -max_len=65536 corpus
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/base/context.h"
#include "common/model/mdl_image.h"
#include "common/model/mdl_load.h"
#include "common/model/mdl_query.h"
#include "common/model/mdl_reader.h"
#include "vxp/file.h"
#include "vxp/machine.h"
#include "vxp/sync.h"

namespace {

constexpr const WCHAR* kModel = u"C:\\VRAX\\QX19M170.VMD";
constexpr const WCHAR* kCache = u"C:\\VRAX\\QX19M170.BCS";

// Small, so a refused cache file costs little to rebuild; the loader never compares a cache
// file's content with its model, so cache files of the sample exercise every record kind.
constexpr char kModelText[] =
    "*FileVersion: 7.60\r\n"
    "*OpenUI *QLX_OptionFinMF: Boolean\r\n"
    "*QLX_OptionFinMF True: \"Installed\"\r\n"
    "*DefaultQLX_OptionFinMF: True\r\n"
    "*CloseUI: *QLX_OptionFinMF\r\n";

bool WriteWholeFile(const WCHAR* path, const void* data, size_t size) {
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr) &&
            written == size;
  CloseHandle(file);
  return ok;
}

// Every record a query or the dump can reach.
void Touch(ModelImage* image) {
  std::string text;
  MdlDumpImage(image, &text);
  DriverContext ctx{};
  ctx.modelImage = image;
  for (uint32_t id = 0; id < 1600; ++id) MdlGetOptionCount(id, &ctx);
  for (const FeatureNode* node = image->header.features; node != nullptr;) {
    ImgFeature r = MdlImgRead<ImgFeature>(node);
    MdlGetFeatureDefault(r.itemId, &ctx);
    const ExclusiveRecord* record = MdlFindExclusiveByItem(r.uiItem, &ctx);
    for (const void* option = reinterpret_cast<const void*>(static_cast<uintptr_t>(r.options));
         option != nullptr; option = MdlGetNextOption(node, option)) {
      const ItemRuleEntry* rules = nullptr;
      MdlFindItemEntry(record, MdlGetOptionId(node, option, &rules));
    }
    node = reinterpret_cast<const FeatureNode*>(static_cast<uintptr_t>(r.next));
  }
}

// The load's one walk against verify-then-relocate on the bytes themselves (one block, so the
// addresses agree): the same verdict, and an accepted image relocated to the same bytes.
void CompareOneWalk(const uint8_t* data, size_t size) {
  if (size == 0) return;
  auto* block = static_cast<uint8_t*>(MdlAllocZeroed(size + 8));
  if (block == nullptr) return;
  auto* image = reinterpret_cast<ModelImage*>(block);
  std::memcpy(block, data, size);
  int32_t verdict = MdlVerifyImage(image, size, nullptr);
  std::string relocated;
  if (verdict == 1) {
    MdlRelocateImage(image);
    relocated.assign(reinterpret_cast<const char*>(block), size);
  }
  std::memcpy(block, data, size);
  if (MdlVerifyRelocateImage(image, size, nullptr) != verdict) std::abort();
  if (verdict == 1 && relocated.compare(0, size, reinterpret_cast<const char*>(block), size) != 0) {
    std::abort();
  }
  MdlFree(block);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/vrax-fuzz-cache.XXXXXX";
  if (mkdtemp(pattern) == nullptr || !VxpCreateMachine(pattern)) std::abort();
  VxpSetMachineRoot(pattern);
  if (!CreateDirectoryW(u"C:\\VRAX", nullptr)) std::abort();
  if (!WriteWholeFile(kModel, kModelText, sizeof(kModelText) - 1)) std::abort();
  // An old model file: every cache file written later is current.
  HANDLE file = CreateFileW(kModel, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  FILETIME old{0x256D4000u, 0x01BF53EBu};  // 2000-01-01
  if (file == INVALID_HANDLE_VALUE || !SetFileTime(file, nullptr, nullptr, &old)) std::abort();
  CloseHandle(file);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  CompareOneWalk(data, size);
  if (!WriteWholeFile(kCache, data, size)) std::abort();
  ModelImage* image = MdlLoadModelImageFromPath(nullptr, kModel);
  // The model is valid: a refused cache file is rebuilt, never a failed load.
  if (image == nullptr) std::abort();
  Touch(image);
  MdlFreeModelCache();
  return 0;
}
