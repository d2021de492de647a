// The chapter, cover and slip-sheet pages: tray combos with the printer's default-tray marks,
// the tray labels, the owner-drawn chapter rows, the delete button's grey state, the default
// trays the bidirectional information reports, and the media-type copies between covers and
// inserts. Keeps no state of its own: marks are recomputed at every page start and rows are
// drawn from the chapter array at every paint. Never addresses a per-tray item or a tray bit
// for a tray index above 31 (the remote trays 286 and 299 have none).
#include "ui64/pages/pg_pages.h"

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "common/items/dm_propagate.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_msgbox.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/engine/ui_controls.h"
#include "ui64/engine/ui_kind_common.h"
#include "ui64/engine/ui_page_engine.h"
#include "ui64/pages/common/pg_module_hooks.h"
#include "ui64/pages/common/pg_services.h"
#include "ui64/setup/common/bidi_codemap.h"
#include "vxp/commctrl.h"
#include "vxp/gdi.h"
#include "vxp/text.h"
#include "vxp/user.h"

namespace {

constexpr uint16_t kPageCover = 1030;
constexpr uint16_t kPageMark = 1031;
constexpr uint16_t kPageCoverMark = 1042;
constexpr uint16_t kPageBackCover = 1043;
constexpr uint16_t kPageReverseCover = 4014;

constexpr uint16_t kCtlChapterTray = 2771;
constexpr uint16_t kCtlSummaryList = 2813;
constexpr uint16_t kCtlChapterSwitch = 2726;
constexpr uint16_t kCtlDeleteChapter = 2802;

// Bits of vdmBidiFunc: which default trays the printer reported.
constexpr uint64_t kBidiCoverKnown = 1;
constexpr uint64_t kBidiMarkKnown = 2;
constexpr uint64_t kBidiChapter1Known = 4;  // 8 and 16 for chapter types 2 and 3
constexpr uint64_t kBidiReverseCoverKnown = 64;

// Tray attributes the printer reports for chapter separator media of type 1, 2, 3.
constexpr uint64_t kMediaChapter[3] = {0x20, 0x40, 0x80};

constexpr UINT kStrCoverMark = 916;
constexpr UINT kStrMarkSheetMark = 911;
constexpr UINT kStrReverseCoverMark = 919;
constexpr UINT kStrChapterMark = 921;  // the common media mark of every separator type
constexpr uint16_t kStrChapterTrayInUse = 10074;

// Paper source "automatic": never in conflict with a chapter's tray.
constexpr uint64_t kSourceAuto = 7;
// Printer tray code whose driver tray the chapter defaults fall back to.
constexpr uint32_t kTrayCodeChapterReset = 3;
// Tray bits and per-tray items exist for these indexes only.
constexpr int32_t kTrayBits = 32;

constexpr int kTextChars = kUiTextBufferChars;
constexpr WCHAR kMarkGap[] = u"   ";

constexpr uint32_t kChapterDefTray[3] = {kItmId_vdmChapterDefTray1, kItmId_vdmChapterDefTray2,
                                         kItmId_vdmChapterDefTray3};
constexpr uint32_t kChapterSep[3] = {kItmId_vdmTrayChapterSep1, kItmId_vdmTrayChapterSep2,
                                     kItmId_vdmTrayChapterSep3};

// The tray combos of the cover pages: the default tray and the bit that says it is known.
struct CoverCombo {
  uint16_t controlId;
  uint32_t defaultTray;
  uint64_t bidiBit;
  UINT mark;
};
constexpr CoverCombo kCoverCombos[] = {
    {2440, kItmId_vdmCoverDefTray, kBidiCoverKnown, kStrCoverMark},
    {2752, kItmId_vdmCoverDefTray, kBidiCoverKnown, kStrCoverMark},
    {2443, kItmId_vdmMPDefTray, kBidiMarkKnown, kStrMarkSheetMark},
    {2846, kItmId_vdmReverseCoverDefTray, kBidiReverseCoverKnown, kStrReverseCoverMark},
};

// Tray labels: what each one shows beside the tray's name.
enum class Label { kWithMedia, kWithPaper, kNameOnly };
struct TrayLabel {
  uint16_t controlId;
  Label shows;
};
constexpr TrayLabel kCoverLabels[] = {
    {2458, Label::kWithMedia}, {2462, Label::kWithMedia}, {2518, Label::kWithMedia},
    {2754, Label::kWithMedia}, {2847, Label::kWithMedia}, {2459, Label::kWithPaper},
    {2519, Label::kWithPaper}, {2760, Label::kWithPaper}, {2848, Label::kWithPaper},
    {2463, Label::kNameOnly},
};
constexpr TrayLabel kChapterLabels[] = {
    {2772, Label::kWithMedia},
    {2462, Label::kWithMedia},
    {2782, Label::kWithPaper},
    {2463, Label::kNameOnly},
};

// Column edges of a chapter row, in 1/320 of the sum of the row's left and right edges.
constexpr int kColumnEdges[kPgChapterColumns - 1] = {24, 50, 142, 246};

template <class Row, size_t N>
const Row* FindRow(const Row (&rows)[N], uint16_t control_id) {
  for (const Row& row : rows)
    if (row.controlId == control_id) return &row;
  return nullptr;
}

// A label with the tray index of the tray it shows. A tray without per-tray items (index
// above 31: the remote trays) shows its name only, so no unrelated item is read for it.
int DrawLabel(DriverContext* ctx, PageDesc* page, ControlDesc* control, uint32_t message,
              Label shows) {
  const int32_t index =
      PgGetTrayIndex(static_cast<uint32_t>(ItmGetControlShownValue(ctx, control)));
  if (index < 0 || index >= kTrayBits) shows = Label::kNameOnly;
  const auto tray = static_cast<uint16_t>(index < 0 || index >= kTrayBits ? 0 : index);
  switch (shows) {
    case Label::kWithMedia:
      return UiDrawTrayLabelWithMedia(ctx, page, control, message, tray);
    case Label::kWithPaper:
      return UiDrawTrayLabelWithPaper(ctx, page, control, message, tray);
    case Label::kNameOnly:
      break;
  }
  return UiDrawTrayLabelNameOnly(ctx, page, control, message, tray);
}

// Fills the tray combo from its feature's visible options; marked(stored value, option id)
// decides which entries get the mark string. 1 always (a combo without a bound item or
// options stays empty).
template <class Marked>
int FillTrayCombo(DriverContext* ctx, PageDesc* page, ControlDesc* control, UINT mark,
                  Marked&& marked) {
  const SettingItem* row = UiKindBoundRow(ctx, control);
  HWND combo = UiKindWindow(page, control);
  if (combo) SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  if (!row || !combo || !control->feature) return 1;
  WCHAR mark_text[kTextChars] = {};
  UiLoadString(ctx, mark, mark_text, kTextChars, 1);
  UiKindForEachOption(ctx, control, [&](uint32_t option_id) {
    const uint64_t stored = ItmMapToStoredValue(ctx, row, option_id);
    WCHAR text[kTextChars] = {};
    UiLoadString(ctx, option_id, text, kTextChars, 1);
    if (marked(stored, option_id)) {
      VxpWcsCat(text, kTextChars, kMarkGap);  // cut to the buffer
      VxpWcsCat(text, kTextChars, mark_text);
    }
    const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (at >= 0) SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), option_id);
  });
  UiSelectComboValue(ctx, page, control);
  return 1;
}

// The chapter tray combo: a tray is marked when it is a reported chapter default tray of a
// separator type the printer has (wdmChapterTrayMax above the type's number) or when its bit
// is set in one of the separator tray masks.
int FillChapterTrayCombo(DriverContext* ctx, PageDesc* page, ControlDesc* control) {
  const uint64_t tray_max = ItmGetValue(ctx, kItmId_wdmChapterTrayMax, nullptr);
  const uint64_t bidi = ItmGetValue(ctx, kItmId_vdmBidiFunc, nullptr);
  bool known[3] = {};
  uint64_t defaults[3] = {};
  uint64_t masks[3] = {};
  for (int t = 0; t < 3; ++t) {
    known[t] = tray_max > static_cast<uint64_t>(t) && (bidi & (kBidiChapter1Known << t)) != 0;
    if (known[t]) defaults[t] = ItmGetValue(ctx, kChapterDefTray[t], nullptr);
    masks[t] = ItmGetShownValue(ctx, kChapterSep[t], nullptr);
  }
  return FillTrayCombo(ctx, page, control, kStrChapterMark,
                       [&](uint64_t stored, uint32_t option_id) {
                         const int32_t index = PgGetTrayIndex(option_id);
                         for (int t = 0; t < 3; ++t) {
                           if (known[t] && stored == defaults[t]) return true;
                           if (index >= 0 && index < kTrayBits && ((masks[t] >> index) & 1))
                             return true;
                         }
                         return false;
                       });
}

int OnListStart(DriverContext* ctx, PageDesc* page, ControlDesc* control) {
  HWND list = UiKindWindow(page, control);
  if (list) SendMessageW(list, LB_RESETCONTENT, 0, 0);
  ItmRevalidateChapters(ctx);
  if (!list) return 1;
  const auto rows = static_cast<int64_t>(ItmGetValue(ctx, kItmId_wdmChapterMax, nullptr));
  // The rows only give the list its length: every row is drawn from the chapter array.
  for (int64_t i = 0; i < rows; ++i)
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"ABCDEFG"));
  SendMessageW(list, LB_SETCURSEL, 0, 0);
  InvalidateRect(list, nullptr, TRUE);
  return 1;
}

// Switching chapters on while the main paper source is also a chapter's tray: the user is
// warned, and switching goes on.
void WarnChapterTrayInUse(DriverContext* ctx, PageDesc* page, ControlDesc* control) {
  HWND box = UiKindWindow(page, control);
  if (!box || SendMessageW(box, BM_GETCHECK, 0, 0) != BST_CHECKED) return;
  if (ItmGetControlShownValue(ctx, control) != 0) return;
  const uint64_t source = ItmGetValue(ctx, kItmId_dmDefaultSource, nullptr);
  if (source == kSourceAuto) return;
  for (int32_t i = 0; const ChapterEntry* entry = PgGetChapterEntry(ctx, i); ++i) {
    if (entry->tray == source) {
      EnvWarningBox(ctx, page ? page->window : nullptr, kStrChapterTrayInUse);
      return;
    }
  }
}

int CoverTrayHandler(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                     uint32_t message) {
  if (!control) return 0;
  if (message == WM_INITDIALOG) {
    if (const CoverCombo* combo = FindRow(kCoverCombos, control->controlId)) {
      return PgFillDefaultTrayCombo(ctx, page, control, combo->defaultTray, combo->bidiBit,
                                    combo->mark);
    }
  }
  if (const TrayLabel* label = FindRow(kCoverLabels, control->controlId))
    return DrawLabel(ctx, page, control, message, label->shows);
  return 0;
}

int ChapterPageHandler(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                       uint32_t message, WPARAM wparam, LPARAM lparam) {
  if (!control) return 0;
  const uint16_t id = control->controlId;
  const bool is_list = (id == kPgCtlChapterList && page->dialogId == kPgPageChapters) ||
                       (id == kCtlSummaryList && page->dialogId == kPageCoverMark);
  switch (message) {
    case WM_INITDIALOG:
      if (id == kPgCtlChapterPageList && page->dialogId == kPgPageChapters) {
        // The page list always starts empty; the edit then starts as usual.
        ItmSetTextByControlId(ctx, kPgCtlChapterPageList, u"");
        return 0;
      }
      if (id == kCtlChapterTray) {
        return FillChapterTrayCombo(ctx, page, control);
      }
      if (is_list) return OnListStart(ctx, page, control);
      break;
    case WM_DRAWITEM:
      if (is_list && lparam) {
        PgDrawChapterItem(ctx, page, control, reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
        return 1;
      }
      break;
    case WM_COMMAND:
      if (is_list && UiGetNotifyCode(wparam) == LBN_SELCHANGE) {
        UiRefreshPage(ctx, page, 0);
        return 1;
      }
      if (id == kCtlChapterSwitch) {
        WarnChapterTrayInUse(ctx, page, control);
        return 0;
      }
      break;
    default:
      break;
  }
  if (const TrayLabel* label = FindRow(kChapterLabels, id))
    return DrawLabel(ctx, page, control, message, label->shows);
  return 0;
}

void DrawLine(HDC dc, int x0, int y0, int x1, int y1) {
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

}  // namespace

int PgChapterControlHandler(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                            uint32_t message, WPARAM wparam, LPARAM lparam, void*) {
  if (!ctx || !page) return 0;
  // A command belongs to the control whose id it carries, not to its neighbours.
  if (message == WM_COMMAND && (!control || LOWORD(wparam) != control->controlId)) return 0;
  switch (page->dialogId) {
    case kPageCover:
    case kPageMark:
    case kPageBackCover:
    case kPageReverseCover:
      return CoverTrayHandler(ctx, page, control, message);
    case kPageCoverMark:
    case kPgPageChapters:
      return ChapterPageHandler(ctx, page, control, message, wparam, lparam);
    default:
      return 0;
  }
}

int PgFillDefaultTrayCombo(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                           uint32_t default_tray_item, uint64_t bidi_bit, UINT mark) {
  if (!ctx || !control) return 1;
  const bool known = (ItmGetValue(ctx, kItmId_vdmBidiFunc, nullptr) & bidi_bit) != 0;
  const uint64_t default_tray = ItmGetValue(ctx, default_tray_item, nullptr);
  return FillTrayCombo(ctx, page, control, mark, [&](uint64_t stored, uint32_t) {
    return known && stored == default_tray;
  });
}

int PgGetChapterRowText(DriverContext* ctx, int32_t index, int column, WCHAR* text,
                        int capacity) {
  if (!text || capacity <= 0) return 0;
  text[0] = 0;
  if (!ctx || index < 0 || column < 0 || column >= kPgChapterColumns) return 0;
  if (column == 0) return VxpFormatW(text, static_cast<size_t>(capacity), u"%d", index + 1) > 0;
  static const ChapterEntry kEmpty{};
  const ChapterEntry* entry = PgGetChapterEntry(ctx, index);
  if (!entry) entry = &kEmpty;
  if (column == 1) {
    if (entry->kind == kPgChapterKindRange) {
      WCHAR range[kPgChapterRangeChars] = {};
      for (int i = 0; i + 1 < kPgChapterRangeChars && entry->rangeText[i]; ++i)
        range[i] = entry->rangeText[i];
      VxpWcsCat(text, static_cast<size_t>(capacity), range);
    } else if (entry->page != 0) {
      VxpFormatW(text, static_cast<size_t>(capacity), u"%d", entry->page);
    }
    return text[0] != 0;
  }
  if (entry->page == 0) return 0;
  static constexpr UINT kKindNames[] = {906, 907, 908, 13535};
  static constexpr UINT kPrintNames[] = {915, 909, 910};
  if (column == 2) {
    if (entry->kind < std::size(kKindNames))
      UiLoadString(ctx, kKindNames[entry->kind], text, capacity, 1);
    return text[0] != 0;
  }
  // Trays and print settings belong to the chapters that start on a new tray and the ranges.
  if (entry->kind != 0 && entry->kind != kPgChapterKindRange) return 0;
  if (column == 3) {
    const SettingItem* row = ItmFindById(ctx, kItmId_wdmChapterTray);
    const uint64_t shown = ItmMapToShownValue(ctx, row, entry->tray);
    UiLoadString(ctx, static_cast<UINT>(shown), text, capacity, 1);
  } else if (entry->print < std::size(kPrintNames)) {
    UiLoadString(ctx, kPrintNames[entry->print], text, capacity, 1);
  }
  return text[0] != 0;
}

void PgDrawChapterItem(DriverContext* ctx, PageDesc* page, ControlDesc* list,
                       const DRAWITEMSTRUCT* item) {
  if (!ctx || !page || !list || !item || !item->hDC) return;
  HDC dc = item->hDC;
  const RECT& rc = item->rcItem;
  if (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
    // The cover and marks page shows the list read-only: no row stands out there.
    int back = COLOR_WINDOW;
    int fore = COLOR_MENUTEXT;
    if (page->dialogId == kPageCoverMark) {
      back = COLOR_BTNFACE;
      fore = COLOR_GRAYTEXT;
    } else if (item->itemState & ODS_SELECTED) {
      back = COLOR_HIGHLIGHT;
      fore = COLOR_HIGHLIGHTTEXT;
    }
    const COLORREF old_back = SetBkColor(dc, GetSysColor(back));
    SetTextColor(dc, GetSysColor(fore));
    FillRect(dc, &rc, GetSysColorBrush(back));
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(fore));
    HGDIOBJ old_pen = pen ? SelectObject(dc, pen) : nullptr;

    const int sum = rc.left + rc.right;
    int left[kPgChapterColumns] = {rc.left};
    for (int c = 1; c < kPgChapterColumns; ++c) left[c] = sum * kColumnEdges[c - 1] / 320;
    const auto index = static_cast<int32_t>(item->itemID);
    for (int c = 0; c < kPgChapterColumns; ++c) {
      if (c > 0) DrawLine(dc, left[c] - 1, rc.top, left[c] - 1, rc.bottom);
      WCHAR text[kTextChars] = {};
      if (PgGetChapterRowText(ctx, index, c, text, kTextChars)) {
        RECT cell{left[c], rc.top, c + 1 < kPgChapterColumns ? left[c + 1] - 1 : rc.right,
                  rc.bottom};
        DrawTextW(dc, text, -1, &cell, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      }
    }
    DrawLine(dc, rc.left, rc.bottom - 1, rc.right, rc.bottom - 1);

    if (old_pen) SelectObject(dc, old_pen);
    if (pen) DeleteObject(pen);
    SetTextColor(dc, GetSysColor(COLOR_MENUTEXT));
    SetBkColor(dc, old_back);
  }
  if ((item->itemAction & ODA_FOCUS) || (item->itemState & ODS_FOCUS)) DrawFocusRect(dc, &rc);
}

int PgTestChapterMediaFlag(uint64_t media_flags, uint64_t kind) {
  if (kind == 0)
    return (media_flags & (kMediaChapter[0] | kMediaChapter[1] | kMediaChapter[2])) != 0;
  if (kind > 3) return 0;
  return (media_flags & kMediaChapter[kind - 1]) != 0;
}

void PgSetChapterDefaultTray(uint64_t media_flags, uint64_t tray, uint8_t* flag_byte,
                             DriverContext* ctx) {
  if (!ctx) return;
  for (int t = 0; t < 3; ++t) {
    if ((media_flags & kMediaChapter[t]) == 0) continue;
    ItmSetValue(ctx, kChapterDefTray[t], tray);
    if (flag_byte) *flag_byte = static_cast<uint8_t>(*flag_byte | (kBidiChapter1Known << t));
    return;
  }
}

void PgResetChapterDefaultTrays(DriverContext* ctx) {
  if (!ctx) return;
  const uint16_t tray = BidiMapTrayCode(kTrayCodeChapterReset);
  for (uint32_t item : kChapterDefTray) ItmSetValue(ctx, item, tray);
}

int PgGreyChapterDeleteButton(DriverContext* ctx, UcfGreyStateRecord* record) {
  if (!record || !record->control || record->control->controlId != kCtlDeleteChapter) return 0;
  PageDesc* page = record->page;
  ControlDesc* list = page ? UiFindControl(ctx, page, kPgCtlChapterList) : nullptr;
  HWND window = list ? UiKindWindow(page, list) : nullptr;
  if (!window) return 1;  // nothing to judge by: the button stays as it is
  const LRESULT row = SendMessageW(window, LB_GETCURSEL, 0, 0);
  const ChapterEntry* entry =
      row >= 0 ? PgGetChapterEntry(ctx, static_cast<int32_t>(row)) : nullptr;
  if (!entry || entry->page == 0) {
    record->control->state = static_cast<uint16_t>(
        (record->control->state & ~kUiStateGreyMask) | (1u << kUiStateGreyShift));
    record->handled = 1;
  }
  return 1;
}

int PgChapterPageBuiltInFunc(DriverContext* ctx, uint16_t number, void* priv) {
  return PgChapterBuiltInFunc(ctx, number, priv);
}

int PgChapterPageEventHook(DriverContext* ctx, uint32_t code, void* record, void* priv) {
  switch (code) {
    case kUcfEvGreyState:
      return PgGreyChapterDeleteButton(ctx, static_cast<UcfGreyStateRecord*>(record));
    case kUcfEvBidiTrayFits:
      if (auto* fits = static_cast<UcfTrayFitsRecord*>(record))
        fits->answer = static_cast<uint64_t>(PgTestChapterMediaFlag(fits->attributes, fits->kind));
      return 1;
    case kUcfEvBidiTrayReport:
      if (auto* report = static_cast<UcfTrayReportRecord*>(record))
        PgSetChapterDefaultTray(report->attributes, report->source, report->functionByte, ctx);
      return 1;
    case kUcfEvBidiRefreshBegins:
      PgResetChapterDefaultTrays(ctx);
      return 1;
    default:
      return PgChapterEventHook(ctx, code, record, priv);
  }
}

namespace {
[[maybe_unused]] const int kHooked =
    PgSetModuleWindowHooks(kPgModuleChapters, PgChapterPageBuiltInFunc, PgChapterControlHandler,
                           PgChapterPageEventHook);
}  // namespace
