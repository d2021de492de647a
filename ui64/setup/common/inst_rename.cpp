// Following a rename of a local printer: its default keys, bidirectional information section,
// settings bundle, lists, install defaults and name stamp are set up again under the new name.
// "VRAXPrinterName" holds the name under which the printer was last set up; a printer without it
// counts as renamed.
#include <memory>

#include "common/base/context.h"
#include "common/store/env_identity.h"
#include "common/store/env_log.h"
#include "common/store/env_memory.h"
#include "common/store/env_paths.h"
#include "common/store/env_prndata.h"
#include "common/store/env_spooler.h"
#include "ui64/setup/common/inst_events.h"
#include "vxp/profile.h"
#include "vxp/text.h"

namespace {

// Bytes of "ClientName" read: 260 characters.
constexpr DWORD kClientNameBytes = 520;

// Adds the shared-folder flag to the context for its lifetime: the renamed printer's machine
// data is what moves, whoever's per-user folder the context uses otherwise.
class SharedFolderFlag {
 public:
  explicit SharedFolderFlag(WorkBlock* work) : work_(work), saved_(work->creationFlags) {
    work_->creationFlags |= kEnvCreateSharedFolder;
  }
  ~SharedFolderFlag() { work_->creationFlags = saved_; }
  SharedFolderFlag(const SharedFolderFlag&) = delete;
  SharedFolderFlag& operator=(const SharedFolderFlag&) = delete;

 private:
  WorkBlock* work_;
  uint32_t saved_;
};

struct FreeMemory {
  void operator()(void* p) const { EnvFreeMemory(p); }
};

// Copies the bidirectional information section of old_name to new_name in the data folder's
// information file. The old section stays.
void CopyInfoSection(DriverContext* ctx, const WCHAR* old_name, const WCHAR* new_name) {
  WCHAR path[kEnvPathChars] = {};
  EnvMakeDataFolderPath(path, kEnvPathChars, kBidiInfoFileName, ctx);
  if (path[0] == 0) return;
  std::unique_ptr<WCHAR, FreeMemory> text(static_cast<WCHAR*>(
      EnvAllocZeroed(static_cast<int32_t>(kInstRenameSectionChars * sizeof(WCHAR)))));
  if (!text) return;   // a section that cannot be read is not copied
  const DWORD got = GetPrivateProfileSectionW(old_name, text.get(),
                                              static_cast<DWORD>(kInstRenameSectionChars), path);
  if (got >= kInstRenameSectionChars - 2) {
    // Cut at the buffer: copying it would lose the section's tail under the new name.
    EnvLogNote(ctx, "install", u"information section too long to copy on rename");
    return;
  }
  if (got > 0) WritePrivateProfileSectionW(new_name, text.get(), path);
}

}  // namespace

int InstIsClientNamePrinter(DriverContext* ctx) {
  if (!ctx) return 0;
  WCHAR name[kClientNameBytes / sizeof(WCHAR)] = {};
  if (!EnvGetPrinterData(ctx->printer, name, kClientNameBytes, u"ClientName")) return 0;
  name[kClientNameBytes / sizeof(WCHAR) - 1] = 0;
  return name[0] != 0 ? 1 : 0;
}

int InstSyncRenamedPrinter(DriverContext* ctx) {
  if (!ctx || !ctx->work) return 0;
  // A connection's name is its server's; a printer made for a remote client is renamed by the
  // spooler on its own.
  if (EnvIsPrinterConnection(ctx) || InstIsClientNamePrinter(ctx)) return 0;
  const WCHAR* current = EnvGetPrinterName(ctx);
  if (!current || current[0] == 0) return 0;

  WCHAR old_name[kInstNameChars] = {};
  const bool named = EnvReadVraxPrinterName(ctx->printer, old_name,
                                            static_cast<DWORD>(sizeof old_name), ctx) != 0;
  old_name[kInstNameChars - 1] = 0;
  if (named && lstrcmpiW(old_name, current) == 0) return 0;

  {
    SharedFolderFlag shared(ctx->work);
    InstCopyPrinterDefaultKeys(ctx, 0, nullptr);
    // Without the old name there is no section to carry over; the rest is set up anew.
    if (named && old_name[0] != 0) CopyInfoSection(ctx, old_name, current);
    InstApplyDriverDefaultVst(16, -1, ctx);
    InstRepairStampAndSizeLists(ctx);
    InstWriteInstallDefaults(current, ctx);
  }

  // A rename whose stamp cannot be written reports nothing done, so the caller tries again.
  if (!InstWriteInstallStamp(ctx->printer, kInstStampTypeInstall, kInstStampMachine)) return 0;
  EnvWriteVraxPrinterName(ctx->printer);
  EnvWriteDriverNameData(ctx->printer);
  return 1;
}
