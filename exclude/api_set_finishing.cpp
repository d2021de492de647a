// The status set handlers of the finishing items with rules of their own: header and footer,
// fold, manual-tray orientation, load sharing, index rotation, back and reverse covers, cover
// media, chapters, the binding-margin family (edge and corner, margin overlap, crops, creep
// margins), page separation and folding. Each validates before it writes; a handler that writes
// tentatively so the rules see a value (the covers) puts its own device-mode copy back before
// its final writes and on refusal. Texts from the caller are read only within their field.
#include <cstddef>
#include <cstdio>
#include <initializer_list>

#include "common/items/dm_item_rules.h"
#include "common/items/dm_validate.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_units.h"
#include "common/model/mdl_eval.h"
#include "exclude/api_checks.h"
#include "exclude/api_set_common.h"
#include "exclude/api_set_simple.h"
#include "exclude/api_status_records.h"
#include "ui64/pages/common/pg_services.h"
#include "vraxapi_composite.h"

namespace {

using HeaderFooter = VRAXAPI_HEADER_FOOTER_RECORD;
using Chapter = VRAXAPI_CHAPTER_RECORD;

// Byte offsets rather than a cast to the struct: the handlers read the caller's record through
// U32, which copes with an unaligned address.
constexpr size_t kValue = offsetof(ApiStatusRecord, value);
constexpr size_t kValue2 = offsetof(ApiStatusRecord, value2);
constexpr size_t kValue3 = offsetof(ApiStatusRecord, value3);

constexpr uint32_t kCapsHeaderOrder = 79;       // print order of header and footer
constexpr uint32_t kFunc1PageSeparation = 0x200;
constexpr uint32_t kIndexMediaType = 272;       // index paper
// Folding is switched off by this type and not by 0, so a type of 0 goes through the same
// acceptance test as the other types.
constexpr uint32_t kFoldingOff = 255;
constexpr uint32_t kUsableOption = kApiUsableHide | kApiUsableGrey;
// Highest start or end page of a chapter. Its five digits also bound the page text built in
// ApiSetChapter.
constexpr uint32_t kChapterPageMax = 30000;
// Lowest API level that may add a range chapter: level 14 is refused, 15 passes. The record's
// version is tested separately.
constexpr int32_t kChapterRangeLevel = 15;

// Kind 2 is not accepted: CheckNewChapter lets only 0, 1 and 3 through.
constexpr uint32_t kChapterKindTray = 0;
constexpr uint32_t kChapterKindPlain = 1;
constexpr uint32_t kChapterKindRange = 3;
constexpr uint32_t kChapterActionNone = 0;
constexpr uint32_t kChapterActionAdd = 1;
constexpr uint32_t kChapterActionDelete = 2;
constexpr uint32_t kChapterActionClear = 3;

uint32_t U32(const void* record, size_t offset) { return ApiRecordU32(record, offset); }
uint64_t Stored(const DriverContext* ctx, uint16_t item) { return ItmGetValue(ctx, item, nullptr); }
void Write(DriverContext* ctx, uint16_t item, uint64_t value) { ItmSetValue(ctx, item, value); }
// Greyed options pass this test, so a handler that must refuse a greyed value has to ask for that
// itself, as ApiSetBackCover does for mode 3.
int32_t Accepts(DriverContext* ctx, uint16_t item, uint64_t value) {
  return ApiIsValueAccepted(ctx, item, value);
}
// Records the reason and returns the handlers' failure value in one step. A plain return of -1
// records nothing, which leaves the caller with the core's code 7.
int32_t Refuse(DriverContext* ctx, int32_t code) {
  ApiSetContextLastError(ctx, code);
  return -1;
}

// Items 68 to 71 need the binding-margin feature: present and not greyed.
bool MarginFeatureUsable(DriverContext* ctx) {
  // A model without the governing feature counts as not usable here. ApiSetHeaderFooter is more
  // lenient: it refuses only when the feature exists and is greyed.
  const FeatureNode* node = ApiGetGoverningNode(kItmId_vdmFuncSelectMargin, ctx);
  return node != nullptr && MdlIsOptionGrayed(node, 0, ctx) == 0;
}

// The tentative writes of the cover items are undone by this copy, whatever path is taken.
class TentativeDevmode {
 public:
  explicit TentativeDevmode(DriverContext* ctx) : ctx_(ctx), copy_(ApiSaveDevmode(ctx)) {}
  ~TentativeDevmode() { PutBack(); }
  TentativeDevmode(const TentativeDevmode&) = delete;
  TentativeDevmode& operator=(const TentativeDevmode&) = delete;
  // Must be asked before the first tentative write: without a copy PutBack does nothing and the
  // trial values would stay.
  bool ok() const { return copy_ != nullptr; }
  // May be called more than once. Clearing the pointer turns the destructor's call into a no-op
  // after an explicit PutBack; otherwise it would undo the final writes that follow.
  void PutBack() {
    if (copy_) ApiRestoreDevmode(ctx_, copy_, 1);
    copy_ = nullptr;
  }

 private:
  DriverContext* ctx_;
  uint8_t* copy_;
};

// The reverse-cover-outside value of items 64 and 65: 1 when it may be written (or the item is
// not usable and so is skipped), 0 when a usable item refuses the value.
bool OutsideValueHolds(DriverContext* ctx, bool usable, uint32_t value) {
  return !usable || Accepts(ctx, kItmId_vdmExtOutput2ReverseCoverOutside, value);
}

}  // namespace

// ---- 47: header and footer ----

int32_t ApiSetHeaderFooter(DriverContext* ctx, uint32_t id, void* record, uint8_t*, int32_t) {
  if (!ctx || !record || !ApiCheckSetLevel(ctx, id, record)) return -1;
  const FeatureNode* margin = ApiGetGoverningNode(kItmId_vdmFuncSelectMargin, ctx);
  if (margin && MdlIsOptionGrayed(margin, 0, ctx)) return -1;
  constexpr uint32_t kFlags = VRAXAPI_HF_DATE | VRAXAPI_HF_PAGE | VRAXAPI_HF_TEXT;
  const uint32_t flags = U32(record, offsetof(HeaderFooter, flags)) & kFlags;
  // The masked flags go back into the caller's record, so the caller sees which parts were
  // considered. This happens before the value tests, so the record keeps the masked word even when
  // the call is refused.
  ApiPutRecordU32(record, offsetof(HeaderFooter, flags), flags);
  const bool date = flags & VRAXAPI_HF_DATE;
  const bool page = flags & VRAXAPI_HF_PAGE;
  const bool text = flags & VRAXAPI_HF_TEXT;
  const uint32_t version =
      static_cast<uint32_t>(ApiEffectiveVersion(static_cast<int32_t>(U32(record, 0))));

  const uint32_t date_posi = U32(record, offsetof(HeaderFooter, datePosition));
  const uint32_t date_form = U32(record, offsetof(HeaderFooter, dateForm));
  const uint32_t page_posi = U32(record, offsetof(HeaderFooter, pagePosition));
  const uint32_t page_form = U32(record, offsetof(HeaderFooter, pageForm));
  const uint32_t str_posi = U32(record, offsetof(HeaderFooter, textPosition));
  const uint32_t str_form = U32(record, offsetof(HeaderFooter, textForm));
  char string[sizeof(HeaderFooter::text)];
  ApiRecordText(record, offsetof(HeaderFooter, text), sizeof(HeaderFooter::text), string,
                sizeof string);
  // Only the parts that are switched on are tested; the fields of a part that is off may hold
  // anything, as they are not written either.
  if (date && (!Accepts(ctx, kItmId_vdmHFDatePosi, date_posi) ||
               !Accepts(ctx, kItmId_vdmHFDateForm, date_form))) {
    return -1;
  }
  if (page && (!Accepts(ctx, kItmId_vdmHFPagePosi, page_posi) ||
               !Accepts(ctx, kItmId_vdmHFPageForm, page_form))) {
    return -1;
  }
  if (text) {
    if (!Accepts(ctx, kItmId_vdmHFStrPosi, str_posi) ||
        !Accepts(ctx, kItmId_vdmHFStrForm, str_form)) {
      return -1;
    }
    if (str_form == 2 && string[0] == '\0') return -1;  // form 2 prints the caller's string
  }

  char font[sizeof(HeaderFooter::fontName)];
  ApiRecordText(record, offsetof(HeaderFooter, fontName), sizeof(HeaderFooter::fontName), font,
                sizeof font);
  const uint32_t point = U32(record, offsetof(HeaderFooter, fontPoint));
  // The order field is used only from a version 2 record on a printer that answers the capability.
  // Otherwise it is neither tested nor written and the stored order stays; the 0 below is just a
  // filler.
  const bool ordered = version >= 2 && ApiCapsAnswers(ctx, kCapsHeaderOrder);
  const uint32_t order = ordered ? U32(record, offsetof(HeaderFooter, order)) : 0;
  // Date, page number and text share one font, size and order, so these are required as soon as
  // one part is on and ignored when none is.
  if (flags) {
    if (font[0] == '\0') return -1;
    if (!ApiIsDeviceFontInstalled(ctx, font)) return Refuse(ctx, kApiErrFontMissing);
    if (!Accepts(ctx, kItmId_vdmHFFontPoint, point)) return -1;
    if (ordered && !Accepts(ctx, kItmId_vdmHFFuncSelectOrder, order)) return -1;
  }

  // All refusals are above this point. The three switches are written in both directions, while
  // the position and form of a part that is off keep their stored values.
  Write(ctx, kItmId_vdmHFFuncSelectDate, date ? 1 : 0);
  if (date) {
    Write(ctx, kItmId_vdmHFDatePosi, date_posi);
    Write(ctx, kItmId_vdmHFDateForm, date_form);
  }
  Write(ctx, kItmId_vdmHFFuncSelectPage, page ? 1 : 0);
  if (page) {
    Write(ctx, kItmId_vdmHFPagePosi, page_posi);
    Write(ctx, kItmId_vdmHFPageForm, page_form);
  }
  Write(ctx, kItmId_vdmHFFuncSelectString, text ? 1 : 0);
  if (text) {
    Write(ctx, kItmId_vdmHFStrPosi, str_posi);
    Write(ctx, kItmId_vdmHFStrForm, str_form);
    if (str_form == 2) ApiWriteItemAnsi(ctx, kItmId_vdmHFString, string);
  }
  // With no part on, the margin switch is left alone: edge, overlap, crops and creep settings turn
  // on the same switch and may still need it.
  if (!flags) return 1;
  Write(ctx, kItmId_vdmFuncSelectMargin, 1);
  ApiWriteItemAnsi(ctx, kItmId_vdmHFFontName, font);
  Write(ctx, kItmId_vdmHFFontPoint, point);
  if (ordered) Write(ctx, kItmId_vdmHFFuncSelectOrder, order);
  return 1;
}

// ---- 51: fold ----

int32_t ApiSetFold(DriverContext* ctx, uint32_t id, void* record, uint8_t*, int32_t) {
  if (!ctx || !record) return -1;
  if (ApiSwitchOffShortcut(ctx, record, kItmId_vdmFuncSelectFold)) return 1;
  const uint32_t type = U32(record, kValue);
  if (!Accepts(ctx, kItmId_vdmFoldType, type)) return -1;
  // The trial runs on settings that are put back, so a type the model rules would not leave
  // switched on is refused with nothing changed. It has to come before the two writes.
  if (!ApiTrySwitchOn(ctx, id, kItmId_vdmFuncSelectFold, kItmId_vdmFoldType,
                      static_cast<int32_t>(type))) {
    return -1;
  }
  Write(ctx, kItmId_vdmFoldType, type);
  // Stores the caller's own switch value, which cannot be 0 here because the shortcut above has
  // already returned for 0.
  Write(ctx, kItmId_vdmFuncSelectFold, U32(record, kApiSwitchOffset));
  return 1;
}

// ---- 58: manual-tray orientation ----

int32_t ApiSetManualTrayOrientation(DriverContext* ctx, uint32_t, void* record, uint8_t*,
                                    int32_t) {
  if (!ctx || !record) return -1;
  const uint32_t on = U32(record, kValue);
  // Switching off needs no valid orientation: the field is not read and the stored one stays.
  if (on == 0) {
    Write(ctx, kItmId_vdmExtOutput2OrientationManualTray, 0);
    return 1;
  }
  const uint32_t orientation = U32(record, kValue2);
  if (!Accepts(ctx, kItmId_vdmExtOutput2OrientationManualTray, on) ||
      !Accepts(ctx, kItmId_vdmOrientationManualTray, orientation)) {
    return -1;
  }
  Write(ctx, kItmId_vdmExtOutput2OrientationManualTray, on);
  Write(ctx, kItmId_vdmOrientationManualTray, orientation);
  return 1;
}

// ---- 61: load sharing ----

int32_t ApiSetLoadShare(DriverContext* ctx, uint32_t, void* record, uint8_t*, int32_t) {
  if (!ctx || !record) return -1;
  const auto wanted = static_cast<int32_t>(U32(record, kValue));
  // The rows as this handle's printer offers them, whichever printer was enabled last.
  ApiLoadShareRow rows[kApiLoadShareRows];
  ApiEvalLoadShareRows(ctx, rows);
  for (const ApiLoadShareRow& row : rows) {
    // A value that matches only a disabled row ends in the refusal after the loop, just like an
    // unknown value.
    if (!row.enabled || row.apiValue != wanted) continue;
    // The caller's number only selects the row; what is stored is the row's kind, which need not
    // be the same number.
    Write(ctx, kItmId_vdmLoadShare, static_cast<uint32_t>(row.kind));
    // Follows the write so that the geometry is worked out with the new load-sharing value.
    ApiRecomputePaperGeometry(ctx);
    return 1;
  }
  return -1;
}

// ---- 62: index rotation ----

int32_t ApiSetIndexRotation(DriverContext* ctx, uint32_t, void* record, uint8_t*, int32_t) {
  if (!ctx || !record) return -1;
  const uint32_t value = U32(record, kValue);
  if (value > 2) return -1;
  // The media test applies to value 0 as well: on any other paper even switching rotation off is
  // refused with code 15.
  if (Stored(ctx, kItmId_vdmMediaType) != kIndexMediaType) return Refuse(ctx, kApiErrConflict);
  // Value 2 is rotation with shifted printing.
  Write(ctx, kItmId_vdmExtOutputIndexRotation, value == 2 ? 1 : value);
  // Both items are written each time: 0 gives rotation 0 and shift 0, 1 gives 1 and 0, 2 gives 1
  // and 1. Going from 2 to 1 therefore clears the shift.
  Write(ctx, kItmId_vdmExtOutputShiftPrint, value == 2 ? 1 : 0);
  return 1;
}

// ---- 64 and 65: back and reverse covers ----

int32_t ApiSetBackCover(DriverContext* ctx, uint32_t, void* record, uint8_t*, int32_t) {
  if (!ctx || !record) return -1;
  const uint32_t mode = U32(record, kValue);
  if (mode == 0) {
    Write(ctx, kItmId_vdmFuncSelectBack, 0);
    return 1;
  }
  // Also keeps the index into kTypeOfMode within its four entries.
  if (mode > 3) return -1;
  if (mode == 3 && Stored(ctx, kItmId_vdmFuncSelectDuplex) == 0) {
    return Refuse(ctx, kApiErrConflict);  // printing on both sides of the cover needs duplex
  }
  const uint32_t tray = U32(record, kValue2);
  const uint32_t outside = U32(record, kValue3);
  if (!Accepts(ctx, kItmId_vdmBackCoverInputTray, tray)) return -1;
  // Maps the caller's mode to the stored cover type: mode 1 becomes 0, 2 stays 2 and 3 stays 3.
  // Entry 0 is not reached, since mode 0 has returned above.
  static constexpr uint32_t kTypeOfMode[] = {0, 0, 2, 3};
  const uint32_t type = kTypeOfMode[mode];

  // Whether the outside item is usable is asked with the new cover already in the settings, so the
  // cover is first written on trial. Each return before PutBack leaves the undoing to the
  // destructor.
  TentativeDevmode copy(ctx);
  if (!copy.ok()) return Refuse(ctx, kApiErrInternal);
  Write(ctx, kItmId_vdmFuncSelectBack, 1);
  Write(ctx, kItmId_vdmBackCoverInputTray, tray);
  // Asked with the cover switch and tray in place but before the type is written. It catches a
  // greyed type 3, which the ordinary value check would let pass.
  if (mode == 3 && ExcJudgeItemValue(nullptr, kItmId_vdmBackCoverType, 3, ctx) == kDmJudgeGrayed) {
    return Refuse(ctx, kApiErrConflict);
  }
  Write(ctx, kItmId_vdmBackCoverType, type);
  // The answer is kept for the final write: once the old settings are back, the same question
  // could be answered differently.
  const bool usable =
      ApiIsItemUsable(ctx, kItmId_vdmExtOutput2ReverseCoverOutside, 0, kUsableOption) != 0;
  if (!OutsideValueHolds(ctx, usable, outside)) return -1;
  // The final writes start from the caller's original settings, so nothing but the values below
  // remains of the trial.
  copy.PutBack();
  Write(ctx, kItmId_vdmFuncSelectBack, 1);
  Write(ctx, kItmId_vdmBackCoverType, type);
  Write(ctx, kItmId_vdmBackCoverInputTray, tray);
  if (usable) Write(ctx, kItmId_vdmExtOutput2ReverseCoverOutside, outside);
  return 1;
}

// Works like ApiSetBackCover, with two differences: modes 1 and 2 are stored as the type without a
// table, and no mode depends on duplex.
int32_t ApiSetReverseCover(DriverContext* ctx, uint32_t, void* record, uint8_t*, int32_t) {
  if (!ctx || !record) return -1;
  const uint32_t mode = U32(record, kValue);
  if (mode == 0) {
    Write(ctx, kItmId_vdmFuncSelectReverseCover, 0);
    return 1;
  }
  if (mode > 2) return -1;
  const uint32_t tray = U32(record, kValue2);
  const uint32_t outside = U32(record, kValue3);
  if (!Accepts(ctx, kItmId_vdmReverseCoverInputTray, tray)) return -1;

  TentativeDevmode copy(ctx);
  if (!copy.ok()) return Refuse(ctx, kApiErrInternal);
  Write(ctx, kItmId_vdmFuncSelectReverseCover, 1);
  Write(ctx, kItmId_vdmReverseCoverInputTray, tray);
  Write(ctx, kItmId_vdmReverseCoverType, mode);
  const bool usable =
      ApiIsItemUsable(ctx, kItmId_vdmExtOutput2ReverseCoverOutside, 0, kUsableOption) != 0;
  // An unusable outside item does not refuse the cover: its value is ignored here and not written
  // below.
  if (!OutsideValueHolds(ctx, usable, outside)) return -1;
  copy.PutBack();
  Write(ctx, kItmId_vdmFuncSelectReverseCover, 1);
  Write(ctx, kItmId_vdmReverseCoverType, mode);
  Write(ctx, kItmId_vdmReverseCoverInputTray, tray);
  if (usable) Write(ctx, kItmId_vdmExtOutput2ReverseCoverOutside, outside);
  return 1;
}

// ---- 66: cover media ----

int32_t ApiSetCoverMedia(DriverContext* ctx, uint32_t, void* record, uint8_t*, int32_t) {
  if (!ctx || !record) return -1;
  const uint32_t media = U32(record, kValue);
  // The one test on the cover's own item decides for all the items written below.
  if (!Accepts(ctx, kItmId_vdmCoverMediaType, media)) return -1;
  // Every inserted sheet takes the one media type.
  for (uint16_t item : {kItmId_vdmCoverMediaType, kItmId_vdmBackCoverMediaType,
                        kItmId_vdmMPInputMediaType, kItmId_vdmChapterMediaType,
                        kItmId_vdmReverseCoverMediaType}) {
    Write(ctx, item, media);
  }
  return 1;
}

// ---- 67: chapters ----

namespace {

// Page 0 and page 30001 are both refused.
bool PageInRange(uint32_t page) { return page >= 1 && page <= kChapterPageMax; }

// The tests of an added chapter, before anything is written; -1 refused (a code recorded
// where one is named), 1 passed.
int32_t CheckNewChapter(DriverContext* ctx, const void* record, uint32_t version) {
  const uint32_t start = U32(record, offsetof(Chapter, startPage));
  const uint32_t kind = U32(record, offsetof(Chapter, kind));
  const uint32_t tray = U32(record, offsetof(Chapter, tray));
  if (!PageInRange(start)) return -1;
  if (kind != kChapterKindTray && kind != kChapterKindPlain && kind != kChapterKindRange) return -1;
  if (kind == kChapterKindRange && ApiGetLevel() < kChapterRangeLevel) return -1;
  if (kind == kChapterKindTray) {
    const uint32_t side = U32(record, offsetof(Chapter, printSide));
    if (!Accepts(ctx, kItmId_wdmChapterTray, tray)) return -1;
    if (side > 2) return -1;
    // Side 2 depends on the duplex setting, so the caller has to turn duplex on before adding such
    // a chapter.
    if (side == 2 && Stored(ctx, kItmId_vdmFuncSelectDuplex) == 0) {
      return Refuse(ctx, kApiErrConflict);
    }
    // The tray goes into the settings first, so that the print side is judged together with the
    // tray the chapter will use.
    Write(ctx, kItmId_wdmChapterTray, tray);
    if (ExcJudgeItemValue(nullptr, kItmId_wdmChapterPrint, side, ctx) == kDmJudgeHidden) {
      return Refuse(ctx, kApiErrConflict);
    }
  }
  if (kind == kChapterKindRange) {
    if (!Accepts(ctx, kItmId_wdmChapterTray, tray)) return -1;
    // A version 1 record has no end page to read, so its range is accepted on the start page
    // alone.
    if (version >= 2) {
      const uint32_t end = U32(record, offsetof(Chapter, endPage));
      // A range of one page is allowed: start 5 with end 5 passes, start 5 with end 4 does not.
      if (!PageInRange(end) || end < start) return -1;
    }
  }
  return 1;
}

}  // namespace

int32_t ApiSetChapter(DriverContext* ctx, uint32_t id, void* record, uint8_t*, int32_t) {
  if (!ctx || !record || !ApiCheckSetLevel(ctx, id, record)) return -1;
  const uint32_t version =
      static_cast<uint32_t>(ApiEffectiveVersion(static_cast<int32_t>(U32(record, 0))));
  const uint32_t wanted = U32(record, offsetof(Chapter, chapterSwitch));
  if (wanted > 1) return -1;
  // The chapters are read again from their store before every chapter call.
  if (ctx->work) ctx->work->chaptersLoaded = 0;
  // Must come before the count is read, because the flag cleared above makes the store the source
  // of the chapters again.
  ItmEnsureChapterDataLoaded(ctx);
  const uint64_t count = Stored(ctx, kItmId_wdmChapterNum);
  const uint32_t action = U32(record, offsetof(Chapter, action));
  if (action == kChapterActionNone) {
    // The switch cannot be turned on over an empty list: wanted 1 with no chapters stores 0, with
    // three chapters it stores 1.
    Write(ctx, kItmId_vdmFuncSelectChapter, wanted == 1 && count == 0 ? 0 : wanted);
    return 1;
  }
  // Switched on for the tests that follow, so the chapter values are judged with the feature
  // active. The caller's own value replaces it once they have passed.
  Write(ctx, kItmId_vdmFuncSelectChapter, 1);
  if (action != kChapterActionAdd && action != kChapterActionDelete &&
      action != kChapterActionClear) {
    return -1;
  }
  const uint32_t number = U32(record, offsetof(Chapter, index));
  // Chapter numbers start at 1. With no chapters stored, every number is refused.
  if (action == kChapterActionDelete && (number < 1 || number > count)) return -1;
  if (action == kChapterActionAdd && CheckNewChapter(ctx, record, version) < 0) return -1;

  Write(ctx, kItmId_vdmFuncSelectChapter, wanted);
  // The words change meaning with the action. Adding takes the start page in word 0 and the end
  // page in word 2 and reports in word 3; deleting takes an index in word 0 and reports in word 1;
  // clearing reports in word 0. The zero fill keeps the end page 0 for a chapter without one.
  PgListChapterBlock block{};
  if (action == kChapterActionAdd) {
    const uint32_t start = U32(record, offsetof(Chapter, startPage));
    const uint32_t kind = U32(record, offsetof(Chapter, kind));
    // The list action receives only the context and the page block, so kind, tray and print side
    // have to be in their items before it is called.
    Write(ctx, kItmId_wdmChapterKind, kind);
    // Room enough for the largest page: 30000 takes five characters and the terminator.
    char page[8];
    std::snprintf(page, sizeof page, "%u", start);
    ApiWriteItemAnsi(ctx, kItmId_wdmChapterPage, page);
    if (kind == kChapterKindTray || kind == kChapterKindRange) {
      Write(ctx, kItmId_wdmChapterTray, U32(record, offsetof(Chapter, tray)));
    }
    if (kind == kChapterKindTray) {
      Write(ctx, kItmId_wdmChapterPrint, U32(record, offsetof(Chapter, printSide)));
    }
    block.word[0] = start;
    // Only a range chapter has an end page; it was checked above.
    if (kind == kChapterKindRange && version >= 2) {
      block.word[2] = U32(record, offsetof(Chapter, endPage));
    }
    // Two ways to fail: the action itself is refused, or it runs and leaves a non-zero result
    // word. Both count as a conflict when adding, but as an internal error when deleting or
    // clearing.
    if (!PgListAction(ctx, kPgListAddChapter, &block) || block.word[3] != 0) {
      return Refuse(ctx, kApiErrConflict);
    }
    return 1;
  }
  if (action == kChapterActionDelete) {
    // The list counts from 0: the caller's chapter 3 is entry 2.
    block.word[0] = number - 1;
    if (!PgListAction(ctx, kPgListDeleteChapter, &block) || block.word[1] != 0) {
      return Refuse(ctx, kApiErrInternal);
    }
    // The count was read before the deletion, so 1 means the last chapter has just gone. The
    // switch then goes off even if the caller asked for it on.
    if (count == 1) Write(ctx, kItmId_vdmFuncSelectChapter, 0);
    return 1;
  }
  if (!PgListAction(ctx, kPgListClearChapters, &block) || block.word[0] != 0) {
    return Refuse(ctx, kApiErrInternal);
  }
  // An empty list leaves nothing to switch on, so the requested switch value is overridden here
  // too.
  Write(ctx, kItmId_vdmFuncSelectChapter, 0);
  return 1;
}

// ---- 68 to 71: the binding-margin family ----

int32_t ApiSetEdgeCorner(DriverContext* ctx, uint32_t, void* record, uint8_t*, int32_t) {
  if (!ctx || !record || !MarginFeatureUsable(ctx)) return -1;
  const uint32_t on = U32(record, kApiSwitchOffset);
  // Turns off this one setting only; the shared margin switch stays, since other settings of the
  // family may rely on it.
  if (on == 0) {
    Write(ctx, kItmId_vdmFunc2SelectEdgeCorner, 0);
    return 1;
  }
  const uint32_t corner = U32(record, kValue);
  if (!Accepts(ctx, kItmId_vdmCornerPosi, corner)) return -1;
  Write(ctx, kItmId_vdmFuncSelectMargin, 1);
  Write(ctx, kItmId_vdmFunc2SelectEdgeCorner, on);
  Write(ctx, kItmId_vdmCornerPosi, corner);
  return 1;
}

// There is no separate path for off: an accepted value of 0 is stored like any other and turns the
// margin switch on as well.
int32_t ApiSetMarginOverlap(DriverContext* ctx, uint32_t, void* record, uint8_t*, int32_t) {
  if (!ctx || !record || !MarginFeatureUsable(ctx)) return -1;
  const uint32_t value = U32(record, kValue);
  if (!Accepts(ctx, kItmId_vdmFuncSelectMarginOverlap, value)) return -1;
  Write(ctx, kItmId_vdmFuncSelectMargin, 1);
  Write(ctx, kItmId_vdmFuncSelectMarginOverlap, value);
  return 1;
}

int32_t ApiSetCrops(DriverContext* ctx, uint32_t, void* record, uint8_t*, int32_t) {
  if (!ctx || !record || !MarginFeatureUsable(ctx)) return -1;
  const uint32_t crops = U32(record, kValue);
  const uint32_t first = U32(record, kValue2);
  if (!Accepts(ctx, kItmId_vdmFuncSelectCrops, crops)) return -1;
  // The second value matters only for crops 1. For other values it is not tested, and the stored
  // one is left as it was.
  if (crops == 1 && !Accepts(ctx, kItmId_vdmFuncSelectCropsFirst, first)) return -1;
  Write(ctx, kItmId_vdmFuncSelectCrops, crops);
  if (crops == 1) Write(ctx, kItmId_vdmFuncSelectCropsFirst, first);
  Write(ctx, kItmId_vdmFuncSelectMargin, 1);
  return 1;
}

int32_t ApiSetCreepMargins(DriverContext* ctx, uint32_t, void* record, uint8_t*, int32_t) {
  if (!ctx || !record || !MarginFeatureUsable(ctx)) return -1;
  // Tenths of a millimetre in, 1200-dpi dots stored.
  const uint32_t inside = ItmDisplayToDots(kItmUnitMetric, U32(record, kValue), kItmBaseResolution);
  const uint32_t outside =
      ItmDisplayToDots(kItmUnitMetric, U32(record, kValue2), kItmBaseResolution);
  // The limits are tested in stored units, after the conversion: 254 tenths of a millimetre, one
  // inch, is tested as 1200 dots. Both margins must pass before either is written.
  if (!Accepts(ctx, kItmId_vdmCreepMarginInside, inside) ||
      !Accepts(ctx, kItmId_vdmCreepMarginOutside, outside)) {
    return -1;
  }
  Write(ctx, kItmId_vdmCreepMarginInside, inside);
  Write(ctx, kItmId_vdmCreepMarginOutside, outside);
  Write(ctx, kItmId_vdmFuncSelectMargin, 1);
  return 1;
}

// ---- 73: page separation ----

int32_t ApiSetPageSeparation(DriverContext* ctx, uint32_t, void* record, uint8_t*, int32_t) {
  // A printer without this function bit refuses the item altogether, including a request to switch
  // it off.
  if (!ctx || !record || !ApiHasFunc1Bits(ctx, kFunc1PageSeparation)) return -1;
  const uint32_t value = U32(record, kValue);
  if (value > 1) return -1;
  Write(ctx, kItmId_vdmFunc2SelectPageSeparation, value);
  return 1;
}

// ---- 79: folding ----

int32_t ApiSetFolding(DriverContext* ctx, uint32_t, void* record, uint8_t*, int32_t) {
  if (!ctx || !record) return -1;
  const uint32_t type = U32(record, kValue);
  // Only the switch is cleared; the stored type, sub-type, punch and corner values stay for the
  // next time folding is turned on.
  if (type == kFoldingOff) {
    Write(ctx, kItmId_vdmFunc2SelectFolding, 0);
    return 1;
  }
  const uint32_t sub_type = U32(record, kValue2);
  // Bit 0 asks for punching and bit 1 for the corner: 3 sets both, 2 sets only the corner. Higher
  // bits are ignored.
  const uint32_t bits = U32(record, kValue3);
  // Types 5, 6 and 7 carry a sub-type of their own kind.
  uint16_t sub_item = 0;
  // For types without a sub-type the item stays 0. Both loops below skip such a row, so the
  // caller's sub-type is then neither tested nor stored.
  if (type == 5) sub_item = kItmId_vdmFoldingLongFanType;
  if (type == 6) sub_item = kItmId_vdmFoldingCustomType;
  if (type == 7) sub_item = kItmId_vdmFoldingProgramType;
  const struct {
    uint16_t item;
    uint32_t value;
  } writes[] = {
      {kItmId_vdmFunc2SelectFolding, 1},
      {kItmId_vdmFunc2SelectFoldingPunch, bits & 0x1},
      {kItmId_vdmFunc2SelectFoldingCorner, (bits >> 1) & 0x1},
      {kItmId_vdmFoldingType, type},
      {sub_item, sub_type},
  };
  // The whole table is tested before its first row is written, so a refused value leaves the
  // settings untouched. It also means each value is judged against the settings as they were
  // before the call.
  for (const auto& w : writes) {
    if (w.item != 0 && !Accepts(ctx, w.item, w.value)) return -1;
  }
  for (const auto& w : writes) {
    if (w.item != 0) Write(ctx, w.item, w.value);
  }
  return 1;
}
