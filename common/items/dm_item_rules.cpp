// Small item rules. Each function is one rule of the driver; none keeps state between calls.
// Buffers are sized by what they receive: the driver code buffer by the vdmOther item, the
// allowed-value buffer by the count the rule table reports.
#include "common/items/dm_item_rules.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "common/items/dm_paper_fit.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_option_rules.h"
#include "common/model/mdl_query.h"
#include "common/store/env_file.h"
#include "common/store/env_memory.h"
#include "common/store/env_paths.h"
#include "ui64/engine/common/ui_services.h"

namespace {

// Driver codes: type 0 is the domestic driver, every other type the export driver.
constexpr char kOtherCodeDomestic[] = "8203150207d014";
constexpr char kOtherCodeExport[] = "8202150207d014";
static_assert(sizeof(kOtherCodeDomestic) - 1 == kDmOtherCodeChars);
static_assert(sizeof(kOtherCodeExport) - 1 == kDmOtherCodeChars);

// The largest text item a rule here hands to the store.
constexpr uint32_t kMaxOtherBytes = 256;

bool IsStandardResolution(int32_t dpi) {
  return dpi == 200 || dpi == 300 || dpi == 400 || dpi == 600;
}

}  // namespace

void DmApplyBalanceMacro(int32_t resolution, DriverContext* ctx) {
  if (!ctx || ItmGetValue(ctx, kItmId_vdmUseUserMacro, nullptr) != 0) return;
  ItmSetValue(ctx, kItmId_vdmBalanceMacro,
              IsStandardResolution(resolution) ? kDmBalanceMacroStandard : kDmBalanceMacroHigh);
}

const char* DmGetOtherCode(uint32_t driver_type) {
  return (driver_type & 0xFF) == 0 ? kOtherCodeDomestic : kOtherCodeExport;
}

void DmSetVdmOtherCode(DriverContext* ctx) {
  SettingItem* row = ItmFindById(ctx, kItmId_vdmOther);
  if (!row) return;
  const uint32_t size = ItmDescSize(row->descriptor);
  // The store copies the item's whole size from the buffer, so the buffer is at least that
  // big; the code is cut to leave the terminator inside the item.
  if (size == 0 || size > kMaxOtherBytes) return;
  char buffer[kMaxOtherBytes] = {};
  const char* code =
      DmGetOtherCode(static_cast<uint32_t>(ItmGetValue(ctx, kItmId_vdmDriverType, nullptr)));
  const size_t length = strnlen(code, size - 1);
  memcpy(buffer, code, length);
  ItmSetItemValue(ctx, row, reinterpret_cast<uintptr_t>(buffer));
}

void ItmLoadDriverId(DriverContext* ctx) {
  if (!ctx) return;
  const WCHAR* ini = EnvGetDriverDirIniPath(ctx);
  uint64_t id = 0;
  if (ini && ini[0] != 0 && ini[1] == u':') {
    const WCHAR* driver = EnvGetDriverName(ctx);
    if (driver) id = EnvIniGetInt(driver, u"DriverID", 0, ini);
  }
  ItmSetValue(ctx, kItmId_vdmDriverID, id);
}

void ItmLoadChapterLimits(DriverContext* ctx) {
  if (!ctx) return;
  const WCHAR* ini = EnvGetSettingsIniPath(ctx);
  const WCHAR* section = EnvGetPrinterSectionName(ctx);
  // The model's capacities are the defaults: a printer section that names none still gets the
  // chapters its model offers (0 where the model describes no chapters).
  const INT model_max = std::max<int32_t>(0, MdlGetFeatureDefault(kItmId_wdmChapterMax, ctx));
  const INT model_trays = std::max<int32_t>(0, MdlGetFeatureDefault(kItmId_wdmChapterTrayMax, ctx));
  uint64_t chapter_max = static_cast<uint64_t>(model_max);
  uint64_t tray_max = static_cast<uint64_t>(model_trays);
  // Without a settings file there is nothing to read: the limits take their defaults.
  if (ini && ini[0] != 0 && section) {
    chapter_max = EnvIniGetInt(section, u"ChapterMax", model_max, ini);
    tray_max = EnvIniGetInt(section, u"ChapterTrayMax", model_trays, ini);
  }
  ItmSetValue(ctx, kItmId_wdmChapterMax, chapter_max);
  ItmSetValue(ctx, kItmId_wdmChapterTrayMax, tray_max);
}

uint64_t ItmEnsureChapterDataLoaded(DriverContext* ctx) {
  UcfAnswerRecord answer = {1};
  UiRaiseUcfEvent(ctx, kUcfEvChapterLimits, &answer);
  return answer.answer;
}

int CapHasSortTypeChoice(DriverContext* ctx) {
  if (!ctx) return 0;
  int32_t count = 0;
  if (MdlListAllowedValues(ctx, kItmId_vdmSortType, 0, nullptr, &count) != kMdlListTooSmall ||
      count <= 0) {
    return 0;
  }
  if (count > INT32_MAX / static_cast<int32_t>(sizeof(int32_t))) return 0;
  auto* values =
      static_cast<int32_t*>(EnvAllocZeroed(count * static_cast<int32_t>(sizeof(int32_t))));
  if (!values) return 0;
  int32_t fetched = 0;
  int result = 0;
  // The list is asked again with room for the count just given; an answer that no longer
  // fits (the rules changed in between) counts as no choice rather than reading past it.
  if (MdlListAllowedValues(ctx, kItmId_vdmSortType, count, values, &fetched) == kMdlListOk &&
      fetched > 0 && fetched <= count) {
    result = (fetched > 1 || values[0] != 0) ? 1 : 0;
  }
  EnvFreeMemory(values);
  return result;
}

uint32_t ItmGetCustomFunc(const DriverContext* ctx, uint32_t item_id) {
  if (item_id < kItmId_wdmCustomFunc0 || item_id > kItmId_wdmCustomFunc31) return 0;
  return static_cast<uint32_t>(ItmGetValue(ctx, item_id, nullptr));
}
