// Items 16 (the application stamp), 47 (header and footer) and 55 (the printed anti-copy
// pattern). The application stamp is read by loading it into the settings inside a
// transaction that is always cancelled, so the handle's own stamp settings stay as they were.
#include <cstring>
#include <memory>
#include <new>

#include "common/items/itm_ids.h"
#include "common/items/itm_stack.h"
#include "common/items/itm_store.h"
#include "common/store/stg_stamps.h"
#include "exclude/api_composite.h"
#include "exclude/api_status_records.h"
#include "exclude/api_support.h"
#include "vraxapi.h"

namespace {

using Stamp = VRAXAPI_STAMP_RECORD;
using HeaderFooter = VRAXAPI_HEADER_FOOTER_RECORD;
using CopyProtect = VRAXAPI_COPY_PROTECT_RECORD;

constexpr uint32_t Off(size_t offset) { return static_cast<uint32_t>(offset); }

// Both image kinds report an opacity and an image file, but only kind 2 also gets a position, a
// scale and the version 3 fields; for kind 3 those stay 0.
constexpr uint32_t kStampImageKind = 2;
constexpr uint32_t kStampImageKind2 = 3;
constexpr uint32_t kTileRotated = 2;
// Capabilities: stamp kinds with two-plane printing, the stamp order, the header order and
// the anti-copy pattern.
constexpr uint32_t kCapsTwoPlaneKinds = 77;
constexpr uint32_t kCapsStampOrder = 78;
constexpr uint32_t kCapsHeaderOrder = 79;
constexpr uint32_t kCapsCopyProtect = 84;
// Position of a pattern repeated over the page, and the outline and background answers.
constexpr uint32_t kRepeatedPosition = 64;
constexpr uint32_t kOutline = 3;
constexpr uint32_t kWhiteBackground = 255;

// A capability answer of 0 or -1 means the model lacks the function; any other value counts as
// support.
bool Answers(int32_t caps) { return caps != 0 && caps != -1; }

// The stamp kinds capability 77 allows two-plane printing for include kind; false when the list
// cannot be read or held.
bool TwoPlaneAllowed(DriverContext* ctx, uint32_t kind, bool* no_memory) {
  // Asked twice: without a buffer for the number of entries, then with a buffer of that size for
  // the entries themselves. Zero and -1 both end here, so the allocation below gets a positive
  // count.
  const int32_t count = ApiCompositeAskCaps(ctx, kCapsTwoPlaneKinds, nullptr);
  if (count <= 0) return false;
  std::unique_ptr<uint32_t[]> list(new (std::nothrow) uint32_t[count]());
  // Reported apart from a plain "not allowed", because FillStamp then also skips the stamp order
  // and not just the two-plane field.
  if (!list) {
    *no_memory = true;
    return false;
  }
  const int32_t filled = ApiCompositeAskCaps(ctx, kCapsTwoPlaneKinds, list.get());
  // Bounded by both answers: a second answer larger than the first cannot read past the array, and
  // a second answer of -1 runs no pass at all.
  for (int32_t i = 0; i < filled && i < count; ++i) {
    if (list[i] == kind) return true;
  }
  return false;
}

// Fills the stamp record from the settings (the application stamp loaded); -1 for a pattern
// stamp asked in version 1.
int32_t FillStamp(DriverContext* ctx, void* record, int32_t v, int32_t size) {
  // The kind decides which of the later fields carry a value. It is written before the version
  // check, so a pattern stamp refused in version 1 has already changed this field of the record.
  const uint32_t kind = ApiGetStored(ctx, kItmId_vdmWmKind);
  ApiPutRecordU32(record, Off(offsetof(Stamp, kind)), kind);
  if (kind == VRAXAPI_STAMP_PATTERN && v < 2) return ApiCompositeFail(ctx, VRAXAPI_ERR_VERSION);
  // Only whether there is text matters here, so four bytes are enough: the read is cut to the
  // buffer and its length is still above 0 for a longer text.
  char probe[4];
  const bool pattern_text =
      kind == VRAXAPI_STAMP_PATTERN && ApiReadItemAnsi(ctx, kItmId_wdmWmChar, probe, 4) > 0;
  // A text stamp counts as text even when its string is empty; a pattern stamp counts only when it
  // has a string. The font, color and angle fields follow this flag.
  const bool text = kind == VRAXAPI_STAMP_TEXT || pattern_text;
  const bool image = kind == kStampImageKind || kind == kStampImageKind2;
  // Writes 0 when the field does not apply to the kind, so the caller never sees an old value of
  // its own buffer or a setting that belongs to another kind.
  auto put = [&](size_t offset, bool when, uint32_t item) {
    ApiPutRecordU32(record, Off(offset), when ? ApiGetStored(ctx, item) : 0);
  };
  put(offsetof(Stamp, position), kind == VRAXAPI_STAMP_TEXT || kind == kStampImageKind || text,
      kItmId_wdmWmPosi);
  put(offsetof(Stamp, opacity), text || image || kind == VRAXAPI_STAMP_TEXT, kItmId_wdmWmOpaque);
  put(offsetof(Stamp, pages), true, kItmId_wdmWmPage);
  put(offsetof(Stamp, fontStyle), text, kItmId_wdmWmFontStyle);
  put(offsetof(Stamp, effect), text, kItmId_wdmWmEffect);
  put(offsetof(Stamp, color), text, kItmId_wdmWmColor);
  put(offsetof(Stamp, density), text, kItmId_wdmWmDensity);
  // One field with two meanings: the font size in points for text, the scale for image kind 2, and
  // 0 for the rest.
  if (text) {
    put(offsetof(Stamp, size), true, kItmId_wdmWmFontPoint);
  } else {
    put(offsetof(Stamp, size), kind == kStampImageKind, kItmId_wdmWmFontScale);
  }
  put(offsetof(Stamp, angle), text, kItmId_wdmWmAngle);
  uint8_t* base = static_cast<uint8_t*>(record);
  // One fill clears two fields, which relies on fontName following text directly in the record.
  // Keep that layout, or clear them separately.
  std::memset(base + offsetof(Stamp, text), 0, sizeof(Stamp::text) + sizeof(Stamp::fontName));
  if (text) {
    ApiCopyItemTextCut(ctx, kItmId_wdmWmChar, record, Off(offsetof(Stamp, text)),
                       sizeof(Stamp::text));
    ApiCopyItemTextCut(ctx, kItmId_wdmWmFontName, record, Off(offsetof(Stamp, fontName)),
                       sizeof(Stamp::fontName));
  }
  // An image path that does not fit is not reported at all: a cut path names another file.
  auto put_image = [&] {
    ApiCopyItemTextIfFits(ctx, kItmId_wdmWmImage, record, Off(offsetof(Stamp, imageFile)), 1,
                          sizeof(Stamp::imageFile) - 1);
  };
  // The copy routine zero-fills the field itself, even when the path does not fit, so only the
  // other branch has to clear it.
  if (image) {
    put_image();
  } else {
    std::memset(base + offsetof(Stamp, imageFile), 0, sizeof(Stamp::imageFile));
  }
  // These fields lie beyond the version 1 record, so the version test is what keeps the writes
  // inside the caller's buffer. The whole range up to twoPlanePrint is cleared first, as the two
  // blocks below fill it only for pattern stamps.
  if (v >= 2) {
    std::memset(base + offsetof(Stamp, linePitch), 0,
                offsetof(Stamp, twoPlanePrint) - offsetof(Stamp, linePitch));
    if (pattern_text) {
      put(offsetof(Stamp, linePitch), true, kItmId_wdmWmLinePitch);
      put(offsetof(Stamp, textPattern), true, kItmId_wdmWmTextPattern);
      put(offsetof(Stamp, tilePattern), true, kItmId_wdmWmTilePattern);
      put(offsetof(Stamp, tileColor), true, kItmId_wdmWmTileColor);
      put(offsetof(Stamp, tileDensity), true, kItmId_wdmWmTileDensity);
      put(offsetof(Stamp, tileMask), true, kItmId_wdmWmTileMask);
      // The setting is turned into a single flag bit: a stored 2 gives 1, every other value gives
      // 0.
      ApiPutRecordU32(record, Off(offsetof(Stamp, flags)),
               ApiGetStored(ctx, kItmId_wdmWmTileRotate) == kTileRotated ? 1 : 0);
    }
    // Applies to a pattern with or without text, unlike the tile fields above, which need text.
    if (kind == VRAXAPI_STAMP_PATTERN) {
      put_image();
      put(offsetof(Stamp, hiddenPattern), true, kItmId_wdmWmSecretPattern);
    }
  }
  if (v >= 3) {
    // Both fields start at 0 because each is filled only when the kind and its own capability
    // allow it.
    ApiPutRecordU32(record, Off(offsetof(Stamp, twoPlanePrint)), 0);
    ApiPutRecordU32(record, Off(offsetof(Stamp, order)), 0);
    if (kind == VRAXAPI_STAMP_TEXT || kind == kStampImageKind) {
      bool no_memory = false;
      if (TwoPlaneAllowed(ctx, kind, &no_memory)) {
        put(offsetof(Stamp, twoPlanePrint), true, kItmId_wdmWMPrinterStamp2PlanePrint);
      }
      // Without memory for the kind list the record keeps what was filled so far.
      if (!no_memory && Answers(ApiCompositeAskCaps(ctx, kCapsStampOrder, nullptr))) {
        put(offsetof(Stamp, order), true, kItmId_wdmWMFuncSelectOrder);
      }
    }
  }
  return size;
}

}  // namespace

int32_t ApiGetAppStamp(DriverContext* ctx, uint32_t id, void* record, int32_t version) {
  // A null record returns the size before the stamp is looked for, so a caller can ask for the
  // size even when no application stamp exists.
  const int32_t size = ApiCheckRecordSize(ctx, id, version);
  if (size < 0 || !record) return size;
  if (!ApiHasAppStamp(ctx)) return ApiCompositeFail(ctx, VRAXAPI_ERR_NO_APP_STAMP);
  // From here to ItmPopSettings there must be no early return, or the handle would keep the
  // application stamp's values. That is why the result of FillStamp, including its -1, is held
  // until after the pop.
  ItmPushSettings(ctx);
  SettingItem* row = nullptr;
  ItmGetValue(ctx, kItmId_wdmWmChar, &row);
  // The text and the image path are emptied before the load, so that a stamp which sets only one
  // of them is not reported with the other from the handle's own stamp. Doing this after
  // StgSelectStamp would wipe what it loaded.
  if (row) ItmSetItemText(ctx, row, u"");
  // Reset so that a failed lookup of the image item cannot leave the text item's row in use.
  row = nullptr;
  ItmGetValue(ctx, kItmId_wdmWmImage, &row);
  if (row) ItmSetItemText(ctx, row, u"");
  StgSelectStamp(ctx, kStgStampOutsideList);
  const int32_t result = FillStamp(ctx, record, ApiEffectiveVersion(version), size);
  ItmPopSettings(ctx, 1);
  return result;
}

int32_t ApiGetHeaderFooter(DriverContext* ctx, uint32_t id, void* record, int32_t version) {
  const int32_t size = ApiCheckRecordSize(ctx, id, version);
  if (size < 0 || !record) return size;
  uint32_t flags = 0;
  if (ApiGetStored(ctx, kItmId_vdmHFFuncSelectDate)) flags |= VRAXAPI_HF_DATE;
  if (ApiGetStored(ctx, kItmId_vdmHFFuncSelectPage)) flags |= VRAXAPI_HF_PAGE;
  if (ApiGetStored(ctx, kItmId_vdmHFFuncSelectString)) flags |= VRAXAPI_HF_TEXT;
  ApiPutRecordU32(record, Off(offsetof(HeaderFooter, flags)), flags);
  // These values are written whether or not the matching flag is set, so a position or form alone
  // does not mean that the date, page or text is printed.
  const struct {
    size_t offset;
    uint32_t item;
  } values[] = {
      {offsetof(HeaderFooter, fontPoint), kItmId_vdmHFFontPoint},
      {offsetof(HeaderFooter, datePosition), kItmId_vdmHFDatePosi},
      {offsetof(HeaderFooter, dateForm), kItmId_vdmHFDateForm},
      {offsetof(HeaderFooter, pagePosition), kItmId_vdmHFPagePosi},
      {offsetof(HeaderFooter, pageForm), kItmId_vdmHFPageForm},
      {offsetof(HeaderFooter, textPosition), kItmId_vdmHFStrPosi},
      {offsetof(HeaderFooter, textForm), kItmId_vdmHFStrForm},
  };
  for (const auto& value : values) {
    ApiPutRecordU32(record, Off(value.offset), ApiGetStored(ctx, value.item));
  }
  ApiCopyItemTextCut(ctx, kItmId_vdmHFString, record, Off(offsetof(HeaderFooter, text)),
                     sizeof(HeaderFooter::text));
  ApiCopyItemTextCut(ctx, kItmId_vdmHFFontName, record, Off(offsetof(HeaderFooter, fontName)),
                     sizeof(HeaderFooter::fontName));
  // The order field exists from version 2 on; it is 0 when the model does not answer capability
  // 79.
  if (ApiEffectiveVersion(version) >= 2) {
    const bool ordered = Answers(ApiCompositeAskCaps(ctx, kCapsHeaderOrder, nullptr));
    ApiPutRecordU32(record, Off(offsetof(HeaderFooter, order)),
             ordered ? ApiGetStored(ctx, kItmId_vdmHFFuncSelectOrder) : 0);
  }
  return size;
}

int32_t ApiGetCopyProtect(DriverContext* ctx, uint32_t, void* record, int32_t) {
  // Tested before the null record, so on a model without the pattern even the size question gets
  // -1. No error code is recorded here.
  if (!Answers(ApiCompositeAskCaps(ctx, kCapsCopyProtect, nullptr))) return -1;
  constexpr int32_t kSize = sizeof(CopyProtect);
  if (!record) return kSize;
  char probe[4];
  const bool guard = ApiGetStored(ctx, kItmId_vdmCopyProtectFuncSelectCopyGuard) != 0;
  const bool text = ApiReadItemAnsi(ctx, kItmId_vdmCopyProtectChar, probe, 4) > 0;
  // With the function on, guard and text combine: guard alone gives 1, text alone 2, both 3.
  // Neither gives 0, the same answer as the function being off; the remaining fields are filled in
  // every case.
  uint32_t mode = 0;
  if (ApiGetStored(ctx, kItmId_vdmFuncSelectCopyProtect) != 0) {
    mode = guard ? (text ? 3 : 1) : (text ? 2 : 0);
  }
  ApiPutRecordU32(record, Off(offsetof(CopyProtect, mode)), mode);
  ApiPutRecordU32(record, Off(offsetof(CopyProtect, color)),
                  ApiGetStored(ctx, kItmId_vdmCopyProtectColor));
  ApiPutRecordU32(record, Off(offsetof(CopyProtect, density)),
           ApiGetStored(ctx, kItmId_vdmCopyProtectDensity));
  // The stored mask is reported only while its switch is on; otherwise the caller gets 0.
  ApiPutRecordU32(record, Off(offsetof(CopyProtect, tileMask)),
           ApiGetStored(ctx, kItmId_vdmCopyProtectFuncSelectMaskPattern)
               ? ApiGetStored(ctx, kItmId_vdmCopyProtectTileMask)
               : 0);
  ApiPutRecordU32(record, Off(offsetof(CopyProtect, switchPattern)),
           ApiGetStored(ctx, kItmId_vdmCopyProtectFuncSelectSwitchPattern));
  // A repeated pattern has no single place, so 64 replaces the stored position, which is not
  // reported in that case.
  ApiPutRecordU32(record, Off(offsetof(CopyProtect, position)),
           ApiGetStored(ctx, kItmId_vdmCopyProtectFuncSelectRepeat)
               ? kRepeatedPosition
               : ApiGetStored(ctx, kItmId_vdmCopyProtectPosi));
  ApiPutRecordU32(record, Off(offsetof(CopyProtect, reversed)),
           ApiGetStored(ctx, kItmId_vdmCopyProtectFuncSelectReverse));
  ApiPutRecordU32(record, Off(offsetof(CopyProtect, linePitch)),
           ApiGetStored(ctx, kItmId_vdmCopyProtectLinePitch));
  // Two switches share one field and the outline wins: with both on the answer is 3, with only the
  // white background 255, with neither 0.
  uint32_t outline = 0;
  if (ApiGetStored(ctx, kItmId_vdmCopyProtectFuncSelectOutline)) {
    outline = kOutline;
  } else if (ApiGetStored(ctx, kItmId_vdmCopyProtectFuncSelectWhiteBackground)) {
    outline = kWhiteBackground;
  }
  ApiPutRecordU32(record, Off(offsetof(CopyProtect, outline)), outline);
  ApiCopyItemTextCut(ctx, kItmId_vdmCopyProtectChar, record, Off(offsetof(CopyProtect, text)),
                     sizeof(CopyProtect::text));
  ApiCopyItemTextCut(ctx, kItmId_vdmCopyProtectFontName, record,
                     Off(offsetof(CopyProtect, fontName)), sizeof(CopyProtect::fontName));
  ApiPutRecordU32(record, Off(offsetof(CopyProtect, fontPoint)),
           ApiGetStored(ctx, kItmId_vdmCopyProtectFontPoint));
  ApiPutRecordU32(record, Off(offsetof(CopyProtect, fontStyle)),
           ApiGetStored(ctx, kItmId_vdmCopyProtectFontStyle));
  ApiPutRecordU32(record, Off(offsetof(CopyProtect, angle)),
                  ApiGetStored(ctx, kItmId_vdmCopyProtectAngle));
  return kSize;
}
