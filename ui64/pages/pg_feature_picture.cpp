// The pictures of a model feature in a picture control: one per option drawn, layered, with
// the colour adjustment the settings or a feature module ask for. The six adjustment words are
// neutral again when it returns.
#include "common/base/context.h"
#include "common/items/itm_page_tables.h"
#include "common/items/itm_store.h"
#include "common/model/mdl_eval.h"
#include "common/model/mdl_image.h"
#include "common/model/mdl_parse.h"
#include "common/model/mdl_query.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/engine/ui_controls.h"
#include "ui64/pages/pg_picture_internal.h"
#include "ui64/pages/pg_pictures.h"
#include "vxp/user.h"

namespace {

// Written into the event record before the event is raised; a different value afterwards means
// that a listener has answered.
constexpr uint64_t kNoAnswer = 0xFFFF;
constexpr COLORREF kStampBackground = 0xFFFFFF;
constexpr int kAdjustmentItemWord = 3;   // words 3..8 of a picture record: the six item ids

// Pictures of a page with a stamp or copy-protect preview, by the page thumbnail they hold.
constexpr uint16_t kPortraitThumbs[] = {6001, 6004, 6005, 6008, 6009, 6011, 6013, 6016,
                                        6017, 6019, 6021, 6023, 6025, 6027, 6029, 6031,
                                        6033, 6037, 6040, 6043, 6046, 7414};
constexpr uint16_t kLandscapeThumbs[] = {6002, 6003, 6006, 6007, 6010, 6012, 6014, 6015, 6018,
                                         6020, 6022, 6024, 6026, 6028, 6030, 6032, 6034, 6035,
                                         6036, 6038, 6039, 6041, 6042, 6044, 6045, 7415};
constexpr SIZE kPortraitThumb{50, 69};
constexpr SIZE kLandscapeThumb{68, 50};

// Leaves size untouched when the picture is in neither list, so the caller may use it only after a
// true result.
bool ThumbOf(uint32_t picture_id, SIZE* size) {
  for (uint16_t id : kPortraitThumbs) {
    if (id == picture_id) {
      *size = kPortraitThumb;
      return true;
    }
  }
  for (uint16_t id : kLandscapeThumbs) {
    if (id == picture_id) {
      *size = kLandscapeThumb;
      return true;
    }
  }
  return false;
}

// The distance from the start of the table is the row number: a match in the third row gives 2. A
// picture without a row gives 0.
int32_t BitmapRowIndex(uint32_t picture_id) {
  const BitmapInfoEntry* row = ItmFindBitmapInfo(picture_id);
  return row ? static_cast<int32_t>(row - ItmGetBitmapInfoTable()) : 0;
}

// Neutral is an offset and not necessarily zero: an adjustment is kept as its value plus
// kPgAdjustNeutral, so a value of 0 is the neutral word.
void SetNeutral(int32_t* words) {
  for (int i = 0; i < kPgAdjustWordCount; ++i) words[i] = kPgAdjustNeutral;
}

}  // namespace

void PgDrawFeaturePicture(DriverContext* ctx, PageDesc* page, ControlDesc* control, HDC dc,
                          const RECT* rect) {
  // The early returns all come before the batch begins and before the background or paint DC is
  // changed, so they have nothing to undo.
  if (!ctx || !ctx->work || !control) return;
  // A DC without a rectangle gives nothing to draw into (and no place to close the batch).
  if (dc && !rect) return;
  WorkBlock* work = ctx->work;
  PgEnsureAdjustWords(ctx);
  const FeatureNode* node = control->feature;
  if (!node) return;
  const ImgFeature feature = MdlImgRead<ImgFeature>(node);
  const void* first = reinterpret_cast<const void*>(static_cast<uintptr_t>(feature.options));
  if (!first) return;
  // Kept so that the last line can restore it, since a stamp picture replaces it for this call.
  const uint32_t background = work->pictureBackground;
  PgFeatureDrawScope scope;
  int32_t* words = work->pictureAdjust;

  // The flag bits are masked off so that only the kind is compared. A pick-one control without a
  // related id draws just the option shown; with a related id it draws the first option that is
  // not hidden.
  const bool pick_one = (feature.uiType & ~kMdlUiFlags) == kMdlUiPickOne;
  const bool shown_only = pick_one && control->relatedId == 0;
  const uint32_t shown =
      shown_only ? static_cast<uint32_t>(ItmGetControlShownValue(ctx, control)) : 0;
  uint32_t flags = 0;
  if (const uint16_t* record = UiGetKindExtra(control, kUiKindDataPicture)) {
    for (int i = 0; i < kPgAdjustWordCount; ++i) {
      // The item ids start at word 3, so i = 0 reads word 3 and i = 5 reads word 8. A shown value
      // of 5 becomes kPgAdjustNeutral + 5.
      const uint64_t value = ItmGetShownValue(ctx, record[kAdjustmentItemWord + i], nullptr);
      words[i] = static_cast<int32_t>(value) + kPgAdjustNeutral;
    }
    flags |= kPgDrawCanvas;
  }
  if (dc) {
    work->picturePaintDc = dc;
  } else if (UiGetKindExtra(control, kUiKindDataStamp)) {
    work->pictureBackground = kStampBackground;
  }
  RECT event_rect{};
  if (dc) {
    // Listeners get the rectangle moved to the origin: left 10, top 20, right 110, bottom 70
    // becomes 0, 0, 100, 50.
    event_rect = RECT{0, 0, rect->right - rect->left, rect->bottom - rect->top};
  } else if (control->window) {
    GetClientRect(control->window, &event_rect);
  }

  PgBeginPictureBatch(ctx);
  bool thumb_raised = false;
  for (const void* option = first; option; option = MdlGetNextOption(node, option)) {
    const ItemRuleEntry* rules = nullptr;
    const uint32_t option_id = MdlGetOptionId(node, option, &rules);
    if (option_id == 0) break;
    if (shown_only && option_id != shown) continue;
    UcfPicturePlacedRecord placed{control, option_id, kNoAnswer};
    UiRaiseUcfEvent(ctx, kUcfEvPicturePlaced, &placed);
    // An answer replaces the adjustment from the settings: the six words turn neutral, the first
    // takes the answer, and word 6 asks for one adjusted drawing.
    if (placed.answer != kNoAnswer) {
      SetNeutral(words);
      words[0] = static_cast<int32_t>(placed.answer) + kPgAdjustNeutral;
      flags |= kPgDrawCanvas;
      words[6] = 1;
    }
    // Tested after the event, so a hidden option has already been announced and may have set word
    // 6. Options without rules are not asked about.
    if (rules && MdlIsOptionHidden(node, option_id, ctx)) continue;
    if (dc) {
      PgPlacePicture(ctx, page, control, nullptr, rect, option_id, flags, 1);
    } else {
      PgPlacePicture(ctx, page, control, control->window, nullptr, option_id, flags, 0);
    }
    SIZE thumb{};
    // Raised at most once per call, for the first drawn picture that is a known page thumbnail;
    // later layers do not repeat it.
    if (!thumb_raised && ThumbOf(option_id, &thumb)) {
      thumb_raised = true;
      UcfPictureDrawnRecord drawn{control,    thumb.cx, thumb.cy, dc, &event_rect,
                                  BitmapRowIndex(option_id)};
      UiRaiseUcfEvent(ctx, kUcfEvDrawPicture, &drawn);
    }
    if (pick_one) break;
    // Every later picture is laid over the ones before.
    flags = kPgDrawOverTarget;
  }
  if (control->controlId == 0) {
    UcfFeaturePictureRecord done{control, &event_rect, 0};
    UiRaiseUcfEvent(ctx, kUcfEvFeaturePictureDrawn, &done);
  }
  if (dc) {
    // Ends the batch on the same target the pictures were placed on. The paint DC is the caller's,
    // so the work block lets go of it straight afterwards.
    PgEndPictureBatch(ctx, nullptr, rect);
    work->picturePaintDc = nullptr;
  } else {
    PgEndPictureBatch(ctx, control->window, nullptr);
  }
  // The words are shared through the work block; left as they are, they would tint the next
  // picture drawn.
  SetNeutral(words);
  // A hidden option may leave the one-shot adjusted drawing unused.
  words[6] = 0;
  work->pictureBackground = background;
}
