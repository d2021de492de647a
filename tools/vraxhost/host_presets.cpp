// vraxhost: the printer's lists of stamps, presets, quality entries and custom sizes, as the
// driver's printer initialisation made them, and the batch keys around it; the commands read
// the lists and apply one preset to a fresh context of the interface build, storing nothing.
// Never prints a file's content beyond the listed fields, nor a secret.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/base/context.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_stack.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_context.h"
#include "common/store/env_file.h"
#include "common/store/env_lang.h"
#include "common/store/env_paths.h"
#include "common/store/stg_free_size.h"
#include "common/store/stg_preset_rules.h"
#include "common/store/stg_presets.h"
#include "common/store/stg_quality.h"
#include "common/store/stg_settings_file.h"
#include "common/store/stg_stamps.h"
#include "tools/vraxhost/host.h"
#include "ui64/pages/common/pg_services.h"
#include "ui64/setup/common/inst_install.h"
#include "ui64/setup/common/inst_services.h"
#include "vxp/errors.h"
#include "vxp/profile.h"
#include "vxp/spool.h"
#include "vxp/text.h"

namespace host {
namespace {

// Shows what the driver keeps for a printer and what one preset does to its settings. The commands
// call UseMachine first, then a scope object opens the printer and builds a driver context on it.
// Counts come from the context, while names, paths and custom sizes are read as text from the
// settings ini. Stamp details exist only as items of the context, so each stamp is selected in
// turn inside a settings transaction. Applying a preset compares the text of each item table row
// before and after the call, so the snapshot has to come first.
constexpr int kTextChars = 1025;
constexpr uint64_t kUsLanguage = 1;

// Gives a context with both an item table and settings, or null after printing the reason. The
// caller releases the context with kEnvReleaseDestroy and still owns the printer handle.
DriverContext* OpenContext(void* printer) {
  DriverContext* ctx = EnvCreateContextWithFlags(printer, nullptr, kEnvModeUi, kEnvFlagSession);
  if (!ctx || !ctx->itemTable || !ctx->settings) {
    // The error code is printed before the release below, which could replace it.
    std::printf("  (no context: error %lu)\n", static_cast<unsigned long>(GetLastError()));
    if (ctx) EnvReleaseContextWithType(ctx, kEnvReleaseDestroy);
    return nullptr;
  }
  // A fresh printer's settings carry language 0 ("jp") until printer initialisation sets it;
  // the host installs only the "us" resource module and data, so its lists are the "us" ones.
  if (ItmGetValue(ctx, kItmId_vdmLanguageID, nullptr) == 0)
    ItmSetValue(ctx, kItmId_vdmLanguageID, kUsLanguage);
  return ctx;
}

// The printer opened for use and a context of it; both released at the end of the scope.
struct PrinterContext {
  // A failed open leaves ctx null too, so callers need to test only ctx. Both helpers have already
  // printed their reason by then.
  explicit PrinterContext(const std::string& name) : printer(OpenForUse(name)) {
    if (printer) ctx = OpenContext(printer);
  }
  // The context was made from the printer handle, so it goes first and the handle is closed after
  // it.
  ~PrinterContext() {
    if (ctx) EnvReleaseContextWithType(ctx, kEnvReleaseDestroy);
    if (printer) ClosePrinter(printer);
  }
  // A copy would release the same context and close the same handle a second time.
  PrinterContext(const PrinterContext&) = delete;
  PrinterContext& operator=(const PrinterContext&) = delete;
  HANDLE printer = nullptr;
  DriverContext* ctx = nullptr;
};

// A missing key reads as an empty string, because the default passed is empty.
std::string IniText(const WCHAR* section, const WCHAR* key, const WCHAR* ini) {
  WCHAR text[kTextChars] = {};
  EnvIniGetString(section, key, u"", text, kTextChars, ini);
  return Narrow(text);
}

// The format must take a number and then a string, in that order: "PresetList%d%s" with 3 and
// "Name" gives "PresetList3Name", and without a suffix "PresetList3".
std::string Key(const char16_t* format, int32_t i, const WCHAR* suffix = u"") {
  WCHAR key[64];
  VxpFormatW(key, 64, format, i, suffix);
  return Narrow(key);
}

// Reads the item as the context holds it now, so for stamp items the answer depends on which stamp
// was selected last.
std::string ItemText(DriverContext* ctx, uint32_t id) {
  WCHAR text[kTextChars] = {};
  ItmGetItemText(ctx, ItmFindById(ctx, id), text, kTextChars);
  return Narrow(text);
}

// Prints the keys the printer's batch section still holds (names only: values can be secrets).
void PrintBatchKeys(const WCHAR* ini, const WCHAR* section, const char* when) {
  std::vector<WCHAR> keys(4096, 0);
  // With a null key the call returns the names of the section's keys, each ended by a zero, with
  // one more zero after the last.
  GetPrivateProfileStringW(section, nullptr, u"", keys.data(), static_cast<DWORD>(keys.size()),
                           ini);
  std::string line;
  // Walks the names by their lengths. For "A", "BC" the buffer is A 0 B C 0 0: i goes from 0 to 2
  // to 5, where the empty name ends the loop.
  for (size_t i = 0; i < keys.size() && keys[i];) {
    std::u16string key(&keys[i]);
    i += key.size() + 1;
    line += (line.empty() ? "" : ", ") + Narrow(key.c_str());
  }
  std::printf("batch section %s: %s\n", when, line.empty() ? "(none)" : line.c_str());
}

const char* FileResultMeaning(int32_t result) {
  switch (result) {
    case kStgFileOk: return "loaded";
    case kStgFileHeaderMismatch: return "the file belongs to another printer or version";
    case kStgFileUnreadable: return "the file cannot be read";
    case kStgFileLockedDiffers: return "a locked value differs";
    default: return "the file could not be rewritten";
  }
}

}  // namespace

// The batch file's section is named after the printer itself. Nothing is printed when the path
// cannot be made or the file does not exist; the label only goes into the output.
void PrintBatchSection(const std::string& printer, const char* when) {
  WCHAR batch[kEnvPathChars] = {};
  const std::u16string name = Wide(printer);
  if (InstMakeBatchIniPath(batch, kEnvPathChars) && EnvFileExists(batch))
    PrintBatchKeys(batch, name.c_str(), when);
}

// Works on a handle the caller has open and leaves it open; only the context made here is
// released.
void PrintListCounts(void* printer) {
  DriverContext* ctx = OpenContext(printer);
  if (!ctx) return;
  // The custom size count is read from the language's section, not the printer's, and a missing
  // key counts as 0.
  const UINT sizes = EnvIniGetInt(EnvGetLanguageSectionName(ctx), u"FreeSizeCount", 0,
                                  EnvGetSettingsIniPath(ctx));
  std::printf("lists: %d presets, %d quality entries, %d stamps, %u custom sizes\n",
              StgGetPresetCount(ctx), StgGetQualityCount(ctx), StgGetStampCount(ctx), sizes);
  EnvReleaseContextWithType(ctx, kEnvReleaseDestroy);
}

int CmdPrinterPresets(const Options& opt, const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "vraxhost: printer presets needs one printer name\n");
    return kExitUsage;
  }
  if (!UseMachine(opt)) return kExitFailed;
  PrinterContext open(args[0]);
  DriverContext* ctx = open.ctx;
  if (!ctx) return kExitFailed;
  const WCHAR* ini = EnvGetSettingsIniPath(ctx);
  const WCHAR* section = EnvGetPrinterSectionName(ctx);
  const int32_t presets = StgGetPresetCount(ctx);
  std::printf("Presets (Count %d)\n", presets);
  for (int32_t i = 0; i < presets; ++i) {
    WCHAR key[64];
    StgFormatPresetKey(key, 64, i, kStgPresetKeyPath);
    std::string name = IniText(section, Wide(Key(u"PresetList%d%s", i, u"Name")).c_str(), ini);
    std::string path = IniText(section, key, ini);
    std::printf("  %-2d %-20s %-32s%s\n", i, name.c_str(), path.c_str(),
                StgIsPresetEditable(ctx, i) ? "" : " read-only");
  }
  const int32_t quality = StgGetQualityCount(ctx);
  std::printf("Quality entries (QualityCount %d)\n", quality);
  for (int32_t i = 0; i < quality; ++i) {
    std::string name = IniText(section, Wide(Key(u"QualityList%d%s", i, u"Name")).c_str(), ini);
    std::string path = IniText(section, Wide(Key(u"QualityList%d%s", i)).c_str(), ini);
    std::printf("  %-2d %-20s %s\n", i, name.c_str(), path.c_str());
  }
  const int32_t stamps = StgGetStampCount(ctx);
  std::printf("Stamps (StampCount %d; shipped %d)\n", stamps, StgGetDefaultStampCount(ctx));
  // Listing selects each stamp: without a transaction to cancel, none is listed.
  const int pushed = ItmPushSettings(ctx);
  // The upper bound is inclusive: numbers 0 to kStgStampMaxNumber are listed even if the count is
  // larger.
  for (int32_t i = 0; pushed && i < stamps && i <= kStgStampMaxNumber; ++i) {
    // Must come before the reads below, which see only the selected stamp.
    StgSelectStamp(ctx, i);
    // Kind 2 is listed by its image name, the other kinds by their text.
    const auto kind = ItmGetShownValue(ctx, kItmId_vdmWmKind, nullptr);
    std::string text = kind == 2 ? ItemText(ctx, kItmId_wdmWmImageName)
                                 : ItemText(ctx, kItmId_wdmWmChar);
    std::printf("  %-2d kind %-3llu %s\n", i, static_cast<unsigned long long>(kind), text.c_str());
  }
  ItmPopSettings(ctx, 1);
  // Custom sizes through the printer's own sections.
  std::printf("Custom sizes (%d)\n", kStgFreeSizeSlotCount);
  // Goes through every slot, filled or not; one without keys shows an empty name and 0.0 x 0.0 mm.
  for (int32_t i = 0; i < kStgFreeSizeSlotCount; ++i) {
    WCHAR size_section[32];
    StgFormatFreeSizeSection(size_section, 32, i, 0, ctx);
    // Sizes are stored in 1/1200 inch: 9921 * 25.4 / 1200 prints as 210.0 mm.
    const UINT width = EnvIniGetInt(size_section, u"wdmFreeSizeWidth", 0, ini);
    const UINT length = EnvIniGetInt(size_section, u"wdmFreeSizeLength", 0, ini);
    std::printf("  %-2d %-20s %.1f x %.1f mm   tray %u   orientation %u\n", i,
                IniText(size_section, u"wdmFreeSizeName", ini).c_str(), width * 25.4 / 1200,
                length * 25.4 / 1200, EnvIniGetInt(size_section, u"wdmFreeSizeTray", 0, ini),
                EnvIniGetInt(size_section, u"wdmFreeSizeOrient", 0, ini));
  }
  return kExitOk;
}

int CmdPrinterPreset(const Options& opt, const std::vector<std::string>& args) {
  if (args.size() != 3 || args[1] != "apply") {
    std::fprintf(stderr, "vraxhost: usage: printer preset NAME apply N\n");
    return kExitUsage;
  }
  if (!UseMachine(opt)) return kExitFailed;
  PrinterContext open(args[0]);
  DriverContext* ctx = open.ctx;
  if (!ctx) return kExitFailed;
  const int32_t count = StgGetPresetCount(ctx);
  // Highest index accepted: a count of 3 gives 2, unless kStgPresetEntries is smaller than the
  // count. An empty list gives -1, which refuses every N.
  const int32_t last = (count < kStgPresetEntries ? count : kStgPresetEntries) - 1;
  char* end = nullptr;
  const long n = std::strtol(args[2].c_str(), &end, 10);
  // The empty argument needs its own test, since strtol then returns 0 with end on the terminator.
  // "3x" stops at the x, and a number too large for long comes back as LONG_MAX, above last.
  if (!end || *end != 0 || args[2].empty() || n < 0 || n > last) {
    if (last < 0) std::fprintf(stderr, "vraxhost: printer preset: the list is empty\n");
    else std::fprintf(stderr, "vraxhost: printer preset: N must be 0 to %d\n", last);
    return kExitUsage;
  }
  const auto index = static_cast<int32_t>(n);
  const SettingItemTable& table = *ctx->itemTable;
  std::vector<std::string> before;
  // Texts are stored by row position, so the loop after the apply can compare row k with entry k.
  for (int64_t k = 0; k < table.count; ++k) before.push_back(ValueText(ctx, table.rows[k]));
  StgApplyPreset(ctx, index);
  const int32_t result = StgGetFileResult(ctx);
  const WCHAR* ini = EnvGetSettingsIniPath(ctx);
  const WCHAR* section = EnvGetPrinterSectionName(ctx);
  std::printf("preset %d: %s\n  file %s\n  file result %d (%s)\n", index,
              IniText(section, Wide(Key(u"PresetList%d%s", index, u"Name")).c_str(), ini).c_str(),
              IniText(section, Wide(Key(u"PresetList%d%s", index)).c_str(), ini).c_str(), result,
              FileResultMeaning(result));
  int changed = 0;
  for (int64_t k = 0; k < table.count; ++k) {
    const SettingItem& row = table.rows[k];
    std::string now = ValueText(ctx, row);
    // A row without a field name has nothing to be listed under, so its change is passed over.
    if (now == before[static_cast<size_t>(k)] || !row.refs || !row.refs->fieldName) continue;
    std::string field = Narrow(row.refs->fieldName);
    // Secret fields are left out of both the output and the count.
    if (IsSecretName(field)) continue;
    std::printf("  %s: %s -> %s\n", field.c_str(), before[static_cast<size_t>(k)].c_str(),
                now.c_str());
    ++changed;
  }
  if (changed == 0) std::printf("  no setting changed\n");
  // Success depends on the file result, not on the count: a preset equal to the current settings
  // changes nothing and still succeeds.
  return result == kStgFileOk ? kExitOk : kExitFailed;
}

}  // namespace host
