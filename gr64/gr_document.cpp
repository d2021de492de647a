// Document and page hooks: the spool library is bound at the start of a document and freed at
// its end; every page is framed by the header, page and trailer records of the job stream.
#include "gr64/gr_document.h"

#include <cstring>
#include <mutex>
#include <string>

#include "common/base/context.h"
#include "common/items/cap_tray_rules.h"
#include "common/items/dm_fields.h"
#include "common/items/dm_layout.h"
#include "common/items/dm_merge.h"
#include "common/items/dm_paper_fit.h"
#include "common/items/dm_paper_geometry.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_file.h"
#include "common/store/env_paths.h"
#include "common/store/stg_device.h"
#include "gr64/gr_cmdstring.h"
#include "gr64/gr_encode.h"
#include "gr64/gr_glyph.h"
#include "gr64/gr_jobinfo.h"
#include "gr64/gr_pdev.h"
#include "gr64/gr_pool.h"
#include "gr64/gr_stream.h"
#include "gr64/gr_text.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/setup/common/inst_services.h"
#include "vxp/errors.h"
#include "vxp/module.h"
#include "vxp/spl.h"
#include "vxp/spool.h"
#include "vxp/system.h"

namespace {

constexpr uint32_t kStartDocMergeFlags = kDmMergeImageForm | kDmMergeInBuffer;
constexpr char kJobNamePrefix[] = "@PJL SET JOBNAME = \"";  // 20 bytes
constexpr char kJobNameSuffix[] = "\"\r\n";                // 3 bytes
constexpr uint32_t kEventPrintTime = 37;
constexpr uint64_t kFrontFitToPaper = 0x08;      // vdmFrontFunc: output fit to the fit paper
constexpr uint64_t kFrontFitListedPaper = 0x20;  // vdmFrontFunc: fit of a listed paper
constexpr uint64_t kFitPaperFirst = 1024;        // output papers the fit rules apply to
constexpr uint64_t kFitPaperLast = 1028;

std::mutex g_path_lock;  // PATH's read-compare-set is one step for every thread of the process

template <typename T>
T Entry(HMODULE module, const char* name) {
  return module ? reinterpret_cast<T>(GetProcAddress(module, name)) : nullptr;
}

size_t WideLength(const WCHAR* s, size_t limit) {
  size_t n = 0;
  while (n < limit && s[n]) ++n;
  return n;
}

WCHAR FoldCase(WCHAR c) { return (c >= u'a' && c <= u'z') ? static_cast<WCHAR>(c - 32) : c; }

// An entry of PATH names directory: compared without case, a trailing backslash ignored.
bool SameDirectory(std::u16string_view entry, std::u16string_view directory) {
  while (!entry.empty() && entry.back() == u'\\') entry.remove_suffix(1);
  while (!directory.empty() && directory.back() == u'\\') directory.remove_suffix(1);
  if (entry.size() != directory.size()) return false;
  for (size_t i = 0; i < entry.size(); ++i)
    if (FoldCase(entry[i]) != FoldCase(directory[i])) return false;
  return true;
}

bool PathHolds(std::u16string_view path, std::u16string_view directory) {
  while (!path.empty()) {
    size_t end = path.find(u';');
    if (SameDirectory(path.substr(0, end), directory)) return true;
    if (end == std::u16string_view::npos) break;
    path.remove_prefix(end + 1);
  }
  return false;
}

// Ends the spool document and frees the library it belongs to. An aborted document is only
// closed: the library keeps it as cancelled, so it never reaches the printer. The handle and
// write entry are cleared whatever FreeLibrary answers: the library they came from is going.
void ReleaseSpoolLibrary(GrJobWriter* w, bool aborted = false) {
  if (!w->spoolLibrary) return;
  auto end_doc = Entry<PFN_DrvSplEndDoc>(w->spoolLibrary, "DrvSplEndDoc");
  if (end_doc && !aborted) end_doc(w->spoolHandle);
  if (auto close = Entry<PFN_DrvSplClose>(w->spoolLibrary, "DrvSplClose")) close(w->spoolHandle);
  FreeLibrary(w->spoolLibrary);
  w->spoolLibrary = nullptr;
  w->spoolHandle = nullptr;
  w->writeEntry = nullptr;
}

void DropJobName(GrPdev* pdev) {
  if (pdev->jobName) GrPoolFree(pdev->pool, pdev->jobName);
  pdev->jobName = nullptr;
  pdev->jobNameLength = 0;
}

// The document name the spooler recorded for the job (EMF spooling names the job itself). The
// name is used only when it lies inside the block the spooler filled.
const WCHAR* JobDocumentName(GrPdev* pdev, void** block_out) {
  *block_out = nullptr;
  DWORD need = 0;
  GetJobW(pdev->printer, pdev->jobId, 2, nullptr, 0, &need);
  if (need < sizeof(JOB_INFO_2W)) return nullptr;
  auto* block = static_cast<uint8_t*>(GrPoolAlloc(pdev->pool, need));
  if (!block) return nullptr;
  *block_out = block;
  if (!GetJobW(pdev->printer, pdev->jobId, 2, block, need, &need)) return nullptr;
  const WCHAR* doc = reinterpret_cast<JOB_INFO_2W*>(block)->pDocument;
  const auto* p = reinterpret_cast<const uint8_t*>(doc);
  if (!doc || p < block || p >= block + need) return nullptr;
  size_t room = static_cast<size_t>(block + need - p) / sizeof(WCHAR);
  size_t n = WideLength(doc, room);
  return (n > 0 && n < room) ? doc : nullptr;
}

// The job name as the job-name line carries it: Shift-JIS, at most kGrMaxJobNameChars
// characters so the i16 length never wraps. A failed allocation leaves no job name.
void StoreJobName(GrPdev* pdev, const WCHAR* name) {
  size_t len = WideLength(name, kGrMaxJobNameChars);
  if (len == 0) return;
  auto* block = static_cast<char*>(GrPoolAlloc(pdev->pool, 2 * len + 2));
  if (!block) return;
  size_t n = GrWideToShiftJis(block, 2 * len, name, static_cast<ULONG>(2 * len), 0x80);
  block[n] = 0;
  // The name goes into a PJL line: it must neither end the line nor start another command.
  GrPjlCleanText(block, n);
  pdev->jobName = block;
  pdev->jobNameLength = static_cast<int16_t>(n);
}

int WriteJobNameRecord(GrPdev* pdev) {
  const uint32_t body = static_cast<uint32_t>(sizeof kJobNamePrefix - 1) +
                        static_cast<uint32_t>(pdev->jobNameLength) +
                        static_cast<uint32_t>(sizeof kJobNameSuffix - 1);
  auto* block = static_cast<uint8_t*>(GrPoolAlloc(pdev->pool, kGrRecordHeaderBytes + body));
  if (!block) return 0;
  std::memset(block, 0, kGrRecordHeaderBytes);
  block[0] = kGrRecJobHeader;
  GrPutU32(block + 4, body);
  uint8_t* p = block + kGrRecordHeaderBytes;
  std::memcpy(p, kJobNamePrefix, sizeof kJobNamePrefix - 1);
  p += sizeof kJobNamePrefix - 1;
  std::memcpy(p, pdev->jobName, static_cast<size_t>(pdev->jobNameLength));
  p += pdev->jobNameLength;
  std::memcpy(p, kJobNameSuffix, sizeof kJobNameSuffix - 1);
  int ok = GrWriteSpool(&pdev->writer, block, kGrRecordHeaderBytes + body);
  GrPoolFree(pdev->pool, block);
  return ok;
}

bool PassThroughFirstPage(const GrPdev* pdev) {
  return (pdev->passThroughMode & 1) && pdev->pageCount == 1;
}

// Job strings an application may have set by escape; kept across the reload of the stored
// settings when they fit their fields.
struct KeptString {
  uint32_t itemId;
  uint32_t maxChars;
};
constexpr KeptString kKeptStrings[] = {
    {kItmId_vdmUserID, 8},        {kItmId_vdmUserCode, 8},      {kItmId_vdmJOBPassword, 8},
    {kItmId_vdmStoredPassword, 8}, {kItmId_vdmOwnerName, 16},   {kItmId_vdmDocumentName, 16},
    {kItmId_vdmTelNo, 64},
};
constexpr uint32_t kKeptCapacity = 65;

void SaveFit(DriverContext* ctx, DmOutputFitRecord& fit) {
  fit.outPaperSize = static_cast<uint32_t>(ItmGetValue(ctx, kItmId_vdmOutPaperSize, nullptr));
  fit.funcSelectScale = static_cast<uint32_t>(ItmGetValue(ctx, kItmId_vdmFuncSelectScale, nullptr));
  fit.scaleType = static_cast<uint32_t>(ItmGetValue(ctx, kItmId_vdmScaleType, nullptr));
  fit.applied = 1;
}

void SetFitPaper(DriverContext* ctx, DEVMODEW* devmode, int32_t paper) {
  ItmSetValue(ctx, kItmId_vdmOutPaperSize, static_cast<uint64_t>(paper));
  DmSetDstPaperGeometry(paper, kItmId_vdmOutPaperSize, ctx, devmode);
}

// Duplex with a binding other than the three plain ones keeps its own scaling.
bool DuplexBlocksFit(DriverContext* ctx) {
  if (!ItmGetValue(ctx, kItmId_vdmFuncSelectDuplex, nullptr)) return false;
  const uint64_t type = ItmGetValue(ctx, kItmId_vdmDuplexType, nullptr);
  return type < 1 || type > 3;
}

}  // namespace

int GrSpoolLibraryPath(const WCHAR* driver_path, const WCHAR* library_name,
                       WCHAR path[kGrPathCapacity], WCHAR directory[kGrPathCapacity]) {
  if (!driver_path || !library_name || !path || !directory) return 0;
  size_t length = WideLength(driver_path, kGrMaxDriverPath + 1);
  if (length > kGrMaxDriverPath) return 0;
  size_t cut = length;
  while (cut > 0 && driver_path[cut - 1] != u'\\') --cut;
  if (cut == 0) return 0;  // no backslash: no directory
  size_t dir_length = cut - 1;
  size_t name_length = WideLength(library_name, kGrPathCapacity);
  if (name_length == 0 || dir_length + 1 + name_length + 1 > kGrPathCapacity) return 0;
  std::memcpy(directory, driver_path, dir_length * sizeof(WCHAR));
  directory[dir_length] = 0;
  std::memcpy(path, driver_path, cut * sizeof(WCHAR));
  std::memcpy(path + cut, library_name, name_length * sizeof(WCHAR));
  path[cut + name_length] = 0;
  return 1;
}

int GrAddToPath(const WCHAR* directory) {
  if (!directory || !directory[0]) return 0;
  std::lock_guard<std::mutex> lock(g_path_lock);
  std::u16string current;
  for (;;) {
    DWORD need = GetEnvironmentVariableW(u"PATH", nullptr, 0);
    if (need == 0) {
      current.clear();
      break;
    }
    current.assign(need, u'\0');
    DWORD got = GetEnvironmentVariableW(u"PATH", current.data(), need);
    if (got < need) {  // fits: got is the length without the terminator
      current.resize(got);
      break;
    }
    // PATH grew between the two calls: ask again.
  }
  std::u16string_view dir(directory);
  if (PathHolds(current, dir)) return 1;
  std::u16string updated = current;
  if (!updated.empty()) updated += u';';
  updated += dir;
  return SetEnvironmentVariableW(u"PATH", updated.c_str()) ? 1 : 0;
}

int GrPrepareSpoolLibrary(GrPdev* pdev, HANDLE printer, WCHAR path[kGrPathCapacity]) {
  if (!pdev || !path || !pdev->spoolLibraryName || !pdev->spoolLibraryName[0]) return 0;
  DWORD need = 0;
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &need);
  if (need < sizeof(DRIVER_INFO_2W)) return 0;
  auto* block = static_cast<uint8_t*>(GrPoolAlloc(pdev->pool, need));
  if (!block) return 0;
  WCHAR directory[kGrPathCapacity];
  int ok = 0;
  if (GetPrinterDriverW(printer, nullptr, 2, block, need, &need)) {
    const WCHAR* driver_path = reinterpret_cast<DRIVER_INFO_2W*>(block)->pDriverPath;
    ok = GrSpoolLibraryPath(driver_path, pdev->spoolLibraryName, path, directory);
  }
  GrPoolFree(pdev->pool, block);
  if (!ok) return 0;
  GrAddToPath(directory);
  return 1;
}

void GrApplyPrintTimeRules(DriverContext* ctx) {
  if (!ctx || !ctx->settings || !ctx->work) return;
  DEVMODEW* devmode = DmGetDevmode(ctx);
  // A device mode without the collate field switches sorting off.
  if (!(devmode->dmFields & DM_COLLATE))
    ItmSetValue(ctx, kItmId_vdmFuncSelectSort, 0);
  else if (devmode->dmCollate == 1)
    ItmSetValue(ctx, kItmId_vdmFuncSelectSort, 1);

  const uint64_t front = ItmGetValue(ctx, kItmId_vdmFrontFunc, nullptr);
  const uint64_t out_paper = ItmGetValue(ctx, kItmId_vdmOutPaperSize, nullptr);
  const bool fit_paper = out_paper >= kFitPaperFirst && out_paper <= kFitPaperLast;
  if ((front & kFrontFitToPaper) && fit_paper) {
    DmOutputFitRecord& fit = ctx->work->outputFit[0];
    if (CapIsOutputFitNeeded(ctx)) {
      SaveFit(ctx, fit);
      SetFitPaper(ctx, devmode, CapGetFitPaperSize(ctx));
      if (ItmGetValue(ctx, kItmId_vdmFuncSelectNup, nullptr) == 0 && !DuplexBlocksFit(ctx)) {
        ItmSetValue(ctx, kItmId_vdmFuncSelectScale, 1);
        ItmSetValue(ctx, kItmId_vdmScaleType, 2);
      }
    } else {
      fit.applied = 0;
    }
  }
  if ((front & kFrontFitListedPaper) && fit_paper) {
    DmOutputFitRecord& fit = ctx->work->outputFit[1];
    if (CapIsOutputFitNeeded(ctx)) {
      fit.applied = 0;  // the output fit above has the paper
    } else {
      SaveFit(ctx, fit);
      if (CapIsFitPaperListed(ctx, devmode->dmPaperSize)) {
        SetFitPaper(ctx, devmode, CapGetFitPaperSize(ctx));
        const bool scaled = ItmGetValue(ctx, kItmId_vdmFuncSelectScale, nullptr) != 0 &&
                            ItmGetValue(ctx, kItmId_vdmScaleType, nullptr) != 2;
        if (ItmGetValue(ctx, kItmId_vdmFuncSelectNup, nullptr) == 0 && !DuplexBlocksFit(ctx) &&
            !scaled) {
          ItmSetValue(ctx, kItmId_vdmFuncSelectScale, 1);
          ItmSetValue(ctx, kItmId_vdmScaleType, 1);
        }
      }
    }
  }
  UiRaiseUcfEvent(ctx, kEventPrintTime, nullptr);
}

int GrPrepareJobSettings(DriverContext* ctx, DEVMODEW* devmode_copy, uint32_t merge_flags,
                         HANDLE printer, DWORD job_id) {
  if (!ctx) return 1;
  constexpr size_t kCount = sizeof kKeptStrings / sizeof kKeptStrings[0];
  WCHAR kept[kCount][kKeptCapacity] = {};
  for (size_t i = 0; i < kCount; ++i) {
    SettingItem* row = ItmFindById(ctx, kKeptStrings[i].itemId);
    if (!row) continue;
    const uint8_t* field = ItmGetItemText(ctx, row, kept[i], kKeptCapacity);
    // A field not terminated within its allowed length is not kept.
    if (!field || !std::memchr(field, 0, kKeptStrings[i].maxChars + 1) ||
        WideLength(kept[i], kKeptCapacity) > kKeptStrings[i].maxChars)
      kept[i][0] = 0;
  }
  const uint64_t tel_line = ItmGetValue(ctx, kItmId_vdmTelLine, nullptr);

  StgLoadItems(printer, ctx, -1, 0);
  StgLoadItems(printer, ctx, 3, 2);
  if (BidiLoadInfoFileAndFunc(ctx)) BidiSetFuncData(ctx);
  DmMergeDevmode(ctx, devmode_copy, merge_flags);  // its result is not looked at here
  GrApplyPrintTimeRules(ctx);
  ApiSetVdmOSKind(ctx);

  for (size_t i = 0; i < kCount; ++i) {
    if (kept[i][0]) ItmSetItemText(ctx, ItmFindById(ctx, kKeptStrings[i].itemId), kept[i]);
  }
  ItmSetValue(ctx, kItmId_vdmTelLine, tel_line);
  std::memset(kept, 0, sizeof kept);  // passwords among them
  // The plug-in's answers overwrite the strings the escapes set.
  GrRunJobInfoPlugin(ctx, printer, job_id);
  ItmSetValue(ctx, kItmId_vdmFunc2SelectPreviewFlag, 1);
  return 1;
}

void GrForgetPageState(GrPdev* pdev) {
  if (pdev->clipCache) pdev->clipCache->valid = 0;
  pdev->penState.valid = 0;
  pdev->drawState.ropValid = 0;
  pdev->drawState.backValid = 0;
  pdev->drawState.brushValid = 0;
  pdev->drawState.colorsValid = 0;
  pdev->lastFont.valid = 0;
}

BOOL DrvStartDoc(SURFOBJ* surface, LPWSTR doc_name, DWORD job_id) {
  GrPdev* pdev = GrCheckedSurfacePdev(surface);
  if (!pdev) return FALSE;
  if (job_id != 0) pdev->jobId = job_id;
  DriverContext* ctx = pdev->context;
  GrPrepareJobSettings(ctx, pdev->devmodeCopy, kStartDocMergeFlags, pdev->printer, pdev->jobId);

  pdev->apiUseFlag = static_cast<uint32_t>(ItmGetValue(ctx, kItmId_vdmAPIUseFlag, nullptr));
  if (pdev->apiUseFlag) pdev->noEnlargementFlag = 0;

  SettingItem* method_row = nullptr;
  const uint64_t method = ItmGetValue(ctx, kItmId_vdmPrnMethod, &method_row);
  if (method_row && method_row->key) {
    UINT stored = EnvIniGetInt(EnvGetPrinterName(ctx), method_row->key, 0,
                               EnvGetSettingsIniPath(ctx));
    if (stored != method && !DmMergeDevmode(ctx, nullptr, kStartDocMergeFlags)) return FALSE;
  }

  if (!(pdev->flags & kGrFlagContinuedAfterReset)) {
    // A second start without an end: the first binding is ended, not leaked.
    ReleaseSpoolLibrary(&pdev->writer);
    WCHAR path[kGrPathCapacity];
    if (!GrPrepareSpoolLibrary(pdev, pdev->printer, path)) return FALSE;
    HMODULE module = LoadLibraryW(path);
    if (!module) return FALSE;
    GrBindSpoolLibrary(&pdev->writer, module);
    auto start = Entry<PFN_DrvSplStartDocEx>(module, "DrvSplStartDocEx");
    if (!start) start = Entry<PFN_DrvSplStartDoc>(module, "DrvSplStartDoc");
    // Without a start entry the job goes on without a handle.
    if (start) pdev->writer.spoolHandle = start(pdev->printer, pdev->jobId);
  }

  pdev->flags |= kGrFlagInDocument;
  if (!(pdev->flags & kGrFlagContinuedAfterReset)) {
    pdev->pageCount = 0;
    pdev->flags &= ~kGrFlagPageStarted;
    DropJobName(pdev);
  }

  void* job_block = nullptr;
  const WCHAR* name = doc_name;
  if (pdev->emfSpoolSwitch) {
    if (const WCHAR* from_job = JobDocumentName(pdev, &job_block)) name = from_job;
  }
  if (name) {
    DropJobName(pdev);
    StoreJobName(pdev, name);
  }
  if (job_block) GrPoolFree(pdev->pool, job_block);
  return TRUE;
}

BOOL DrvStartPage(SURFOBJ* surface) {
  GrPdev* pdev = GrCheckedSurfacePdev(surface);
  if (!pdev) return FALSE;
  pdev->startPageCalled = 1;
  // Called at every start, also the second one for a page and after a failed write.
  if (auto start_page = Entry<PFN_DrvSplStartPage>(pdev->writer.spoolLibrary, "DrvSplStartPage"))
    start_page(pdev->writer.spoolHandle);
  if (pdev->flags & kGrFlagWriteFailed) return FALSE;
  if (pdev->flags & kGrFlagPageStarted) return TRUE;
  pdev->flags |= kGrFlagPageStarted;
  pdev->pageCount += 1;

  GrJobWriter* w = &pdev->writer;
  if (pdev->pageCount == 1 || (pdev->flags & kGrFlagContinuedAfterReset)) {
    pdev->flags &= ~kGrFlagContinuedAfterReset;
    GrFreeCommandChunks(w);
    GrResetCommandBuffer(w);
    if (!GrWriteJobHeaderRecord(w, pdev->context)) return FALSE;
    // The job-name line is a record of its own after the header, on page 1 only.
    if (pdev->pageCount == 1 && pdev->jobNameLength > 0 && !WriteJobNameRecord(pdev))
      return FALSE;
  }
  if (!PassThroughFirstPage(pdev) && !GrWritePageHeaderRecord(w, pdev->context)) return FALSE;
  GrForgetPageState(pdev);
  if (PassThroughFirstPage(pdev)) return TRUE;
  return GrEncodeBeginPage(w, pdev->printableDots[0], pdev->printableDots[1], pdev->resolution,
                           pdev->resolution)
             ? TRUE
             : FALSE;
}

BOOL DrvSendPage(SURFOBJ* surface) {
  GrPdev* pdev = GrCheckedSurfacePdev(surface);
  if (!pdev) return FALSE;
  GrGlyphRegistryClear(pdev);
  // The library hears of the page's end before the page's data is written.
  if (auto end_page = Entry<PFN_DrvSplEndPage>(pdev->writer.spoolLibrary, "DrvSplEndPage"))
    end_page(pdev->writer.spoolHandle);
  // No check of the write-failed flag: each write below fails on its own.
  GrJobWriter* w = &pdev->writer;
  const bool raw = PassThroughFirstPage(pdev);
  if (!raw && !GrEncodeEndPage(w)) return FALSE;
  if (!GrFlushCommandBuffer(w)) return FALSE;
  if (!raw && !GrWritePageTrailerRecord(w, pdev->context)) return FALSE;
  // A send without a start still counts a page.
  if (!(pdev->flags & kGrFlagPageStarted)) pdev->pageCount += 1;
  pdev->flags &= ~kGrFlagPageStarted;
  return TRUE;
}

BOOL DrvEndDoc(SURFOBJ* surface, FLONG flags) {
  GrPdev* pdev = GrCheckedSurfacePdev(surface);
  if (!pdev) return FALSE;
  // Commands after the last page are not flushed: they are discarded with the document.
  ReleaseSpoolLibrary(&pdev->writer, (flags & ED_ABORTDOC) != 0);
  DropJobName(pdev);
  pdev->flags &= ~(kGrFlagInDocument | kGrFlagContinuedAfterReset);
  return TRUE;
}
