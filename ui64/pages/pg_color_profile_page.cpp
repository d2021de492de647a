// The colour-matching module's pages: the colour controls of the user-quality pages shown for
// all objects or for text, lines or images (by re-binding them to other items), the sample
// picture's record per object, the profile combo, the add and modify profile dialogs, the
// density page and the print-quality page's quality list (pg_quality_list.cpp). The profile
// list itself and every number this file does not own stay with pg_color_profiles.cpp.
#include "ui64/pages/pg_color_profile_page.h"

#include <cstddef>
#include <cstdint>

#include "common/base/context.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_stack.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_eval.h"
#include "common/model/mdl_image.h"
#include "common/model/mdl_parse.h"
#include "common/model/mdl_query.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/engine/ui_controls.h"
#include "ui64/engine/ui_kind_common.h"
#include "ui64/engine/ui_page_engine.h"
#include "ui64/pages/common/pg_color_profiles.h"
#include "ui64/pages/common/pg_module_hooks.h"
#include "ui64/pages/common/pg_services.h"
#include "ui64/pages/pg_pages.h"
#include "vxp/commctrl.h"
#include "vxp/text.h"
#include "vxp/user.h"

namespace {

// Pages.
constexpr uint16_t kPagePrintQuality = 1006;
constexpr uint16_t kPageUserQuality = 1021;
constexpr uint16_t kPageSaveUser = 1033;
constexpr uint16_t kPageDensity = 4024;
constexpr uint16_t kPageFileRefer = 4003;

// The profile combo's options: every profile option (565-580) and room for the model's others;
// options past the room are not offered.
constexpr int32_t kComboOptionCap =
    static_cast<int32_t>(kPgProfileOptionLast - kPgProfileOptionFirst + 1) + 16;

// Controls.
constexpr uint16_t kCtlModeChoice = 2632;
constexpr uint16_t kCtlDensityType = 3029;
constexpr uint16_t kCtlIntent = 2574;
constexpr uint16_t kCtlSample = 2249;
constexpr uint16_t kCtlQualityList = 2134;
constexpr uint16_t kCtlUserQualityName = 2281;
constexpr uint16_t kCtlSaveUserName = 2455;

// File-page flags while it picks a colour profile, and its own.
constexpr uint16_t kFlagsProfileRefer = kUiPageColorFiles | kUiPageFileRefer;
constexpr uint16_t kFlagsFileRefer = kUiPageFileRefer;

// The page engine's private message that asks for the focus on the page's name edit.
constexpr uint32_t kMsgFocusName = 32775;

// Built-in functions this file runs.
constexpr uint16_t kFuncClearMode = 100;
constexpr uint16_t kFuncText = 101;
// The text, lines and images numbers must stay consecutive and in this order, because the
// dispatcher turns them into an object by subtracting kFuncText.
constexpr uint16_t kFuncLines = 102;
constexpr uint16_t kFuncImages = 103;
// Each full number lies exactly 3 above its plain partner (104 and 101, 105 and 102, 106 and 103),
// and the dispatcher relies on that distance. The pair for all objects, 107 and 108, does not
// follow it and is handled by name.
constexpr uint16_t kFuncTextFull = 104;
constexpr uint16_t kFuncLinesFull = 105;
constexpr uint16_t kFuncImagesFull = 106;
constexpr uint16_t kFuncAll = 107;
constexpr uint16_t kFuncAllFull = 108;
constexpr uint16_t kFuncByObject = 109;
constexpr uint16_t kFuncIntent = 110;
constexpr uint16_t kFuncDelete = 112;
constexpr uint16_t kFuncSaveAndRefresh = 122;
constexpr uint16_t kFuncAddAndSelect = 123;
constexpr uint16_t kFuncClearDensity = 308;
constexpr uint16_t kFuncQualityRow = 310;
constexpr uint16_t kFuncQualityName = 311;
constexpr uint16_t kFuncQualitySave = 325;

// One control of the user-quality pages and its items per object (all, text, lines, images);
// a sample picture has no items and gets its record instead.
struct RetargetRow {
  uint16_t page;
  uint16_t control;
  // Indexed directly by the object number, so the order all, text, lines, images is fixed. A zero
  // in the first slot marks the row as a sample picture.
  uint32_t items[4];
};
// On page 1038 each item serves two controls, for example 2264 and 2263 for brightness. Both rows
// of such a pair must name the same items, or the two controls would edit different settings after
// a switch of object.
constexpr RetargetRow kRetarget[] = {
    {1021, 2258, {kItmId_vdmDitherType, kItmId_wdmDitherTypeText, kItmId_wdmDitherTypeLine,
                  kItmId_wdmDitherTypeImage}},
    {1021, 2256, {kItmId_vdmColorMatchingMode, kItmId_wdmColorMatchingText,
                  kItmId_wdmColorMatchingLine, kItmId_wdmColorMatchingImage}},
    {1021, 2260, {kItmId_vdmColorMode, kItmId_wdmColorModeText, kItmId_wdmColorModeLine,
                  kItmId_wdmColorModeImage}},
    {1021, 2574, {kItmId_vdmICMIntent, kItmId_wdmICMIntentText, kItmId_wdmICMIntentLine,
                  kItmId_wdmICMIntentImage}},
    {1021, 2820, {kItmId_vdmQualityFuncColorRevision, kItmId_wdmQualityFuncTextColorRevision,
                  kItmId_wdmQualityFuncLineColorRevision, kItmId_wdmQualityFuncImageColorRevision}},
    {1038, 2264, {kItmId_vdmBrightness, kItmId_wdmBrightnessText, kItmId_wdmBrightnessLine,
                  kItmId_wdmBrightnessImage}},
    {1038, 2267, {kItmId_vdmContrast, kItmId_wdmContrastText, kItmId_wdmContrastLine,
                  kItmId_wdmContrastImage}},
    {1038, 2270, {kItmId_vdmSaturation, kItmId_wdmSaturationText, kItmId_wdmSaturationLine,
                  kItmId_wdmSaturationImage}},
    {1038, 2273, {kItmId_vdmColorBalanceR, kItmId_wdmColorBalanceRText,
                  kItmId_wdmColorBalanceRLine, kItmId_wdmColorBalanceRImage}},
    {1038, 2275, {kItmId_vdmColorBalanceG, kItmId_wdmColorBalanceGText,
                  kItmId_wdmColorBalanceGLine, kItmId_wdmColorBalanceGImage}},
    {1038, 2277, {kItmId_vdmColorBalanceB, kItmId_wdmColorBalanceBText,
                  kItmId_wdmColorBalanceBLine, kItmId_wdmColorBalanceBImage}},
    {1038, 2263, {kItmId_vdmBrightness, kItmId_wdmBrightnessText, kItmId_wdmBrightnessLine,
                  kItmId_wdmBrightnessImage}},
    {1038, 2266, {kItmId_vdmContrast, kItmId_wdmContrastText, kItmId_wdmContrastLine,
                  kItmId_wdmContrastImage}},
    {1038, 2269, {kItmId_vdmSaturation, kItmId_wdmSaturationText, kItmId_wdmSaturationLine,
                  kItmId_wdmSaturationImage}},
    {1038, 2272, {kItmId_vdmColorBalanceR, kItmId_wdmColorBalanceRText,
                  kItmId_wdmColorBalanceRLine, kItmId_wdmColorBalanceRImage}},
    {1038, 2274, {kItmId_vdmColorBalanceG, kItmId_wdmColorBalanceGText,
                  kItmId_wdmColorBalanceGLine, kItmId_wdmColorBalanceGImage}},
    {1038, 2276, {kItmId_vdmColorBalanceB, kItmId_wdmColorBalanceBText,
                  kItmId_wdmColorBalanceBLine, kItmId_wdmColorBalanceBImage}},
    {1038, kCtlSample, {0, 0, 0, 0}},
    {4010, 2256, {kItmId_vdmColorMatchingMode, kItmId_wdmColorMatchingText,
                  kItmId_wdmColorMatchingLine, kItmId_wdmColorMatchingImage}},
    {4010, 2574, {kItmId_vdmICMIntent, kItmId_wdmICMIntentText, kItmId_wdmICMIntentLine,
                  kItmId_wdmICMIntentImage}},
};

// The sample picture's records, one per object: item ids of brightness, contrast, saturation
// and colour balance R, G, B in words 3-8 (never control ids: the composer reads items there).
constexpr uint16_t kSampleRecords[4][kPgSampleRecordWords] = {
    {kUiKindDataPicture, 0, 0, kItmId_vdmBrightness, kItmId_vdmContrast, kItmId_vdmSaturation,
     kItmId_vdmColorBalanceR, kItmId_vdmColorBalanceG, kItmId_vdmColorBalanceB},
    {kUiKindDataPicture, 0, 0, kItmId_wdmBrightnessText, kItmId_wdmContrastText,
     kItmId_wdmSaturationText, kItmId_wdmColorBalanceRText, kItmId_wdmColorBalanceGText,
     kItmId_wdmColorBalanceBText},
    {kUiKindDataPicture, 0, 0, kItmId_wdmBrightnessLine, kItmId_wdmContrastLine,
     kItmId_wdmSaturationLine, kItmId_wdmColorBalanceRLine, kItmId_wdmColorBalanceGLine,
     kItmId_wdmColorBalanceBLine},
    {kUiKindDataPicture, 0, 0, kItmId_wdmBrightnessImage, kItmId_wdmContrastImage,
     kItmId_wdmSaturationImage, kItmId_wdmColorBalanceRImage, kItmId_wdmColorBalanceGImage,
     kItmId_wdmColorBalanceBImage},
};

// Null when either the page or the control cannot be found; callers then skip that control, so the
// tables may name controls that are not there.
ControlDesc* PageControl(DriverContext* ctx, uint16_t page_id, uint16_t control_id) {
  PageDesc* page = UiFindPage(ctx, page_id);
  return page ? UiFindControl(ctx, page, control_id) : nullptr;
}

// Marks the item changed so the next refresh shows its value.
void MarkForRedisplay(SettingItem* row) {
  // Clears the whole changed field before setting its lowest bit, so no earlier state in those
  // bits survives; the other state bits are kept.
  if (row) row->stateBits = (row->stateBits & ~kItmStateChangedMask) | 1u;
}

// Points the control at another item and marks that item for display. If the control or the item
// is missing, nothing changes and the control keeps its former binding.
void Bind(DriverContext* ctx, ControlDesc* control, uint32_t item_id) {
  SettingItem* row = ItmFindById(ctx, item_id);
  if (!control || !row) return;
  control->row = row;
  MarkForRedisplay(row);
}

// Empties a mode choice: its item shows no value and the combo no selection.
void ClearChoice(DriverContext* ctx, uint16_t control_id) {
  ControlDesc* control = UiFindControl(ctx, nullptr, control_id);
  if (!control) return;
  ItmSetControlShownValue(ctx, control, static_cast<uint64_t>(-1));
  // An index of -1 takes the selection off a combo box. Without a window only the shown value is
  // emptied.
  if (control->window) SendMessageW(control->window, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

// Chooses the item behind the intent control from the matching type as well as the object. It has
// to run after PgRetargetColorControls, which binds the same control by object alone and would
// otherwise undo this choice.
void RebindIntent(DriverContext* ctx) {
  // In mode 0 the settings are not split by object, so the binding left by the retargeting stands.
  if (ItmGetValue(ctx, kItmId_vdmAdjustMode, nullptr) == 0) return;
  const uint64_t type = ItmGetValue(ctx, kItmId_vdmICMType, nullptr);
  // This setting counts from 0 for text, while the object numbers used with kRetarget and
  // kSampleRecords keep their first slot for all objects. The two must not be mixed up.
  const uint64_t object = ItmGetValue(ctx, kItmId_vdmAdjustObject, nullptr);
  uint32_t item = 0;
  // Type 0 uses the common intent even while the other controls are bound per object. Types 1 and
  // 2 go by object: type 2 with object 1 gives kItmId_wdmICMIntentLine.
  if (type == 0) {
    item = kItmId_vdmICMIntent;
  } else if (type == 1 || type == 2) {
    if (object == 0) item = kItmId_wdmICMIntentText;
    if (object == 1) item = kItmId_wdmICMIntentLine;
    if (object == 2) item = kItmId_wdmICMIntentImage;
  }
  // Still 0 for a type above 2, or for an object above 2 with type 1 or 2; the controls then keep
  // the item they have.
  if (item == 0) return;
  // The intent control has the same id on both pages, and both are rebound together so that they
  // edit one item.
  for (uint16_t page : {kPageUserQuality, kPgPageCmmMode}) {
    if (ControlDesc* intent = PageControl(ctx, page, kCtlIntent)) Bind(ctx, intent, item);
  }
}

PageDesc* CurrentPage(DriverContext* ctx) {
  return UiFindPage(ctx, static_cast<uint16_t>(ctx->pageId));
}

void RefreshCurrentPage(DriverContext* ctx) {
  if (PageDesc* page = CurrentPage(ctx)) UiRefreshPage(ctx, page, 0);
}

// Copies the current profile's name and path into the two edits. It does nothing until the page
// has a window.
void ShowProfileTexts(PageDesc* page, DriverContext* ctx) {
  if (!page->window) return;
  SetDlgItemTextW(page->window, kPgCtlCmmName, PgGetCurrentProfileName(ctx));
  SetDlgItemTextW(page->window, kPgCtlCmmFile, PgGetCurrentProfilePath(ctx));
}

// The profile dialogs (4011, 4012).
int ProfileDialog(DriverContext* ctx, PageDesc* page, ControlDesc* control, uint32_t message,
                  WPARAM wparam, LPARAM lparam) {
  if (!control) {
    // Settings changed by a commit since the dialog was last open: start from empty texts.
    if (ItmGetStateFlags(ctx) & kItmStateServedOnce) {
      // The texts are emptied before they are shown below, and the flag is cleared at once so that
      // later messages do not wipe what the user has typed since.
      PgSetCurrentProfileTexts(ctx, nullptr, nullptr);
      ItmClearStateFlags(ctx, kItmStateServedOnce);
    }
    if (message == WM_INITDIALOG) ShowProfileTexts(page, ctx);
    return 0;
  }
  if (message != WM_COMMAND || LOWORD(wparam) != control->controlId) return 0;
  switch (control->controlId) {
    case kPgCtlCmmReference: {
      PageDesc* file_page = UiFindPage(ctx, kPageFileRefer);
      // The file page carries the profile flags only while UiStoreControlValue runs. Afterwards it
      // gets its own fixed flags back, not a saved copy, so other uses of the page do not inherit
      // the profile mode.
      if (file_page) file_page->flags = kFlagsProfileRefer;
      UiStoreControlValue(ctx, page, control, wparam, lparam);
      if (file_page) file_page->flags = kFlagsFileRefer;
      // The edits are filled again from the current profile texts, so a change made to them during
      // the call becomes visible.
      ShowProfileTexts(page, ctx);
      return 1;
    }
    case kPgCtlCmmName:
    case kPgCtlCmmFile: {
      // Each edit change is copied straight into the current profile's text, which therefore
      // follows the typing without waiting for OK. Text beyond kPgProfileTextChars, terminator
      // included, is cut off.
      if (HIWORD(wparam) != EN_CHANGE || !control->window) return 0;
      WCHAR* text = control->controlId == kPgCtlCmmName ? PgGetCurrentProfileName(ctx)
                                                        : PgGetCurrentProfilePath(ctx);
      if (text) GetWindowTextW(control->window, text, kPgProfileTextChars);
      return 1;
    }
    default:
      return 0;
  }
}

// Picks one of four built-in functions from the adjust mode and object. Mode 0 takes the one for
// all objects and ignores the object; mode 1 with object 1 takes the one for lines. Any other
// mode, or an object above 2 in mode 1, leaves the number at 0 and runs nothing.
void RunForObject(DriverContext* ctx, uint16_t all, uint16_t text, uint16_t lines,
                  uint16_t images) {
  const uint64_t mode = ItmGetValue(ctx, kItmId_vdmAdjustMode, nullptr);
  const uint64_t object = ItmGetValue(ctx, kItmId_vdmAdjustObject, nullptr);
  uint16_t number = 0;
  if (mode == 0) number = all;
  if (mode == 1 && object <= 2) number = object == 0 ? text : object == 1 ? lines : images;
  if (number != 0) UiRunBuiltInFunc(ctx, number);
}

}  // namespace

// Returns a pointer into the constant table, which the caller must not free, or null for an object
// outside the range.
const uint16_t* PgGetSampleRecord(int object) {
  return object >= kPgObjectAll && object <= kPgObjectImages ? kSampleRecords[object] : nullptr;
}

// Switches the listed controls of every page in kRetarget to one object, whether or not the page
// has a window. An object out of range is refused first, since it indexes both tables directly.
void PgRetargetColorControls(DriverContext* ctx, int object) {
  if (!ctx || object < kPgObjectAll || object > kPgObjectImages) return;
  for (const RetargetRow& r : kRetarget) {
    ControlDesc* control = PageControl(ctx, r.page, r.control);
    if (!control) continue;
    if (r.items[0] == 0) {
      // A sample picture has no single item to bind; it gets the record whose item ids supply its
      // six colour values for this object.
      control->kindData = kSampleRecords[object];
      continue;
    }
    Bind(ctx, control, r.items[object]);
  }
}

// Rebuilds the list from the model's options, then shows the bound value again, because emptying
// the combo also drops its selection. Without a bound item or a window the combo is left
// untouched.
void PgFillProfileCombo(DriverContext* ctx, PageDesc* page, ControlDesc* combo) {
  if (!ctx || !combo || !UiKindBoundRow(ctx, combo)) return;
  HWND window = UiKindWindow(page, combo);
  if (!window) return;
  SendMessageW(window, CB_RESETCONTENT, 0, 0);
  // Fixed room: this runs inside the window procedure, where nothing may throw.
  PgProfileOption options[kComboOptionCap];
  int32_t option_count = 0;
  if (const FeatureNode* node = combo->feature) {
    const auto* option = reinterpret_cast<const void*>(
        static_cast<uintptr_t>(MdlImgRead<ImgFeature>(node).options));
    // The array holds 32 options, 16 profile options and 16 others, and the count is tested before
    // each step so the loop cannot write past it. A combo with no option list passes on a count of
    // 0.
    for (; option && option_count < kComboOptionCap; option = MdlGetNextOption(node, option)) {
      const ItemRuleEntry* rules = nullptr;
      const uint32_t id = MdlGetOptionId(node, option, &rules);
      if (id == 0) break;
      // An option without rules is offered; one with rules is offered unless the model hides it at
      // present. Hidden options are still passed on, marked 0, so the collecting function sees
      // them too.
      const int offered = !rules || !MdlIsOptionHidden(node, id, ctx);
      options[option_count++] = {id, offered};
    }
  }
  PgProfileComboEntry entries[kComboOptionCap];
  const int32_t n =
      PgCollectProfileComboEntries(ctx, options, option_count, entries, kComboOptionCap);
  for (int32_t i = 0; i < n; ++i) {
    const LRESULT at =
        SendMessageW(window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entries[i].text));
    // The id goes to the index that CB_ADDSTRING returned, not to i, because a sorted combo may
    // insert the text elsewhere. A negative result means the text was not added.
    if (at >= 0) SendMessageW(window, CB_SETITEMDATA, static_cast<WPARAM>(at), entries[i].optionId);
  }
  UiRaiseUcfEvent(ctx, kUcfEvColorMatchingChanged, nullptr);
  MarkForRedisplay(const_cast<SettingItem*>(UiKindBoundRow(ctx, combo)));
  UiShowControlValue(ctx, page, combo);
}

// Handles the module's built-in function numbers; those it does not list go to
// PgColorProfileBuiltInFunc, whose answer is returned. Compound functions run their steps by
// number through UiRunBuiltInFunc.
int PgColorProfilePageBuiltInFunc(DriverContext* ctx, uint16_t number, void* priv) {
  if (!ctx) return 0;
  switch (number) {
    case kFuncClearMode:
      ClearChoice(ctx, kCtlModeChoice);
      return 1;
    case kFuncClearDensity:
      ClearChoice(ctx, kCtlDensityType);
      return 1;
    case kFuncText:
    case kFuncLines:
    case kFuncImages:
      // For example 102 - 101 + kPgObjectText gives the object after text, which is lines.
      PgRetargetColorControls(ctx, number - kFuncText + kPgObjectText);
      return 1;
    case kFuncAll:
      PgRetargetColorControls(ctx, kPgObjectAll);
      return 1;
    case kFuncTextFull:
    case kFuncLinesFull:
    case kFuncImagesFull:
    case kFuncAllFull:
      // 105 - 3 gives 102, the plain function for lines. 108 needs its own branch, since 108 - 3
      // would be 105, another full function.
      UiRunBuiltInFunc(ctx, number == kFuncAllFull ? kFuncAll
                                                   : static_cast<uint16_t>(number - 3));
      UiRunBuiltInFunc(ctx, kFuncClearMode);
      // Runs last because the retargeting has just bound the intent control by object alone, and
      // the matching type may call for another item.
      UiRunBuiltInFunc(ctx, kFuncIntent);
      return 1;
    case kFuncByObject: {
      const uint64_t object = ItmGetValue(ctx, kItmId_vdmAdjustObject, nullptr);
      // Object 2 gives 104 + 2 = 106, the full function for images. With an object above 2 the
      // controls keep their items and only the intent step follows.
      if (object <= 2) UiRunBuiltInFunc(ctx, static_cast<uint16_t>(kFuncTextFull + object));
      UiRunBuiltInFunc(ctx, kFuncIntent);
      return 1;
    }
    case kFuncIntent:
      UiRunBuiltInFunc(ctx, kFuncClearMode);
      RebindIntent(ctx);
      return 1;
    case kFuncQualityRow:
    case kFuncQualityName:
    case kFuncQualitySave:
      PgQualityListBuiltInFunc(ctx, number);
      return 1;
    case kFuncDelete:
    case kFuncSaveAndRefresh:
    case kFuncAddAndSelect:
      PgColorProfileBuiltInFunc(ctx, number, priv);
      // These three can alter what the page shows, so it is refreshed after the work is done; the
      // called function's own result is not passed on.
      RefreshCurrentPage(ctx);
      return 1;
    default:
      return PgColorProfileBuiltInFunc(ctx, number, priv);
  }
}

int PgColorProfileControlHandler(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                                 uint32_t message, WPARAM wparam, LPARAM lparam, void*) {
  if (!ctx || !ctx->work) return 0;
  // Windows can send WM_MEASUREITEM before WM_INITDIALOG, so the quality list is recognised here
  // by control id alone, without a page.
  if (!page) {
    if (message != WM_MEASUREITEM) return 0;
    auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lparam);
    if (!measure || measure->CtlID != kCtlQualityList) return 0;
    // Doubles the height already in the structure, so a row of 16 becomes 32.
    measure->itemHeight *= 2;
    return 1;
  }
  switch (page->dialogId) {
    case kPagePrintQuality:
      return PgQualityListHandler(ctx, page, control, message, wparam, lparam);
    case kPgPageCmmMode:
      if (!control || control->controlId != kPgCtlCmmCombo) return 0;
      if (message == WM_INITDIALOG) {
        PgFillProfileCombo(ctx, page, control);
        return 1;
      }
      // Only a new choice reloads the texts: focus and drop-down keep what was typed.
      if (message == WM_COMMAND && LOWORD(wparam) == kPgCtlCmmCombo &&
          UiGetNotifyCode(wparam) == CBN_SELCHANGE) {
        // The new choice is stored before the selected index is asked for, so that the name and
        // path are read for the new profile and not the previous one.
        UiStoreControlValue(ctx, page, control, wparam, lparam);
        PgReadColorProfileEntry(ctx, PgGetSelectedProfileIndex(ctx));
        return 1;
      }
      return 0;
    case kPgPageCmmAdd:
    case kPgPageCmmModify:
      return ProfileDialog(ctx, page, control, message, wparam, lparam);
    case kPageUserQuality:
    case kPageSaveUser:
      if (!control && message == kMsgFocusName) {
        const uint16_t edit =
            page->dialogId == kPageUserQuality ? kCtlUserQualityName : kCtlSaveUserName;
        if (page->window) SetFocus(GetDlgItem(page->window, edit));
        return 1;
      }
      // The page still sets up its controls after these start-up built-ins: an answer of 1
      // would end WM_INITDIALOG before any control got its window.
      if (!control && message == WM_INITDIALOG && page->dialogId == kPageUserQuality)
        RunForObject(ctx, kFuncAllFull, kFuncTextFull, kFuncLinesFull, kFuncImagesFull);
      return 0;
    case kPageDensity:
      // Only the page's own start-up message counts. The answer stays 0 after the density choice
      // is cleared, so that the set-up of the controls goes on.
      if (control || message != WM_INITDIALOG) return 0;
      UiRunBuiltInFunc(ctx, kFuncClearDensity);
      return 0;
    default:
      return 0;
  }
}

namespace {
// The constant exists for its initialiser, which registers both functions for the colour-matching
// module while the library loads, before any page can call them.
[[maybe_unused]] const int kHooked = PgSetModuleWindowHooks(
    kPgModuleColorMatching, PgColorProfilePageBuiltInFunc, PgColorProfileControlHandler, nullptr);
}  // namespace
