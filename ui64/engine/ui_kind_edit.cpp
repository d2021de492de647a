// Edits and numeric edits: text limits, showing and storing texts and numbers in the user's
// unit, and the decimal parser. Text edits keep their item in step with every keystroke;
// numeric edits write the raw value while typing and run the rules when the focus leaves.
// Every text is handled in buffers of known size and cut to what the item holds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/items/itm_chars.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/items/itm_units.h"
#include "common/model/mdl_image.h"
#include "common/model/mdl_parse.h"
#include "ui64/engine/ui_control_procs.h"
#include "ui64/engine/ui_controls.h"
#include "ui64/engine/ui_kind_common.h"
#include "ui64/engine/ui_page_engine.h"
#include "vxp/commctrl.h"
#include "vxp/text.h"

namespace {

constexpr WCHAR kPasswordChar = u'*';
constexpr int kTextCap260 = 260;
constexpr int kUnitChars = 16;           // a unit suffix is cut to this many characters
constexpr int kFormattedChars = 32;      // a number with its unit suffix
constexpr int kNoRecordDigits = 6;       // numeric edit limit without a value record
constexpr uint32_t kBackspace = 8;
// Integer parts beyond these would overflow the 1200-dpi count of a length.
constexpr int32_t kMaxMetricWhole = 45455070;
constexpr int32_t kMaxInchWhole = 1789569;
// The custom paper size dialogs hold their lengths inside the dialog's limits.
constexpr uint16_t kPageFreeSize = 1017;
constexpr uint16_t kPageFreeSizeInput = 1041;
// The password-input dialog's text, an item without a name.
constexpr uint32_t kItemPasswordInput = 1551;

// Items that hold a password or a network key: their edits are masked whatever the model says.
constexpr uint32_t kSecretItems[] = {
    kItmId_vdmJOBPassword,
    kItmId_vdmStoredPassword,
    kItmId_vdmSavePrintPassword,
    kItmId_vdmPrintAndSavePassword,
    kItmId_wdmAuthenticationPassword,
    kItmId_wdmAuthenticationNetworkKey,
    kItmId_wdmChkAuthenticationPassword,
    kItmId_wdmChkAuthenticationNetworkKey,
    kItemPasswordInput,
};

// The edit whose text the display handler is setting: the EN_CHANGE that follows is the
// engine's own, never the user's.
thread_local HWND g_showing = nullptr;

bool IsSecretItem(const SettingItem* row) {
  if (!row) return false;
  const auto id = static_cast<uint32_t>(row->id & 0xFFFF);
  return std::find(std::begin(kSecretItems), std::end(kSecretItems), id) !=
         std::end(kSecretItems);
}

// The control's own row when it has one (the bound row of the page), else its item's row.
const SettingItem* BoundRow(DriverContext* ctx, const ControlDesc* control) {
  if (control && control->row) return control->row;
  return UiKindBoundRow(ctx, control);
}

bool HasStorage(const SettingItem* row) { return row && ItmDescArea(row->descriptor) != 0; }

bool IsWideType(uint32_t type) { return type == kItmTypeWideAlt || type == kItmTypeWide; }

bool IsMultiLine(HWND window) {
  return (static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)) & ES_MULTILINE) != 0;
}

// The value record of the control's feature when it is of the kind asked for.
template <class Record>
bool ValueRecord(const ControlDesc* control, MdlOptionKind kind, Record* record) {
  const auto* node = control ? reinterpret_cast<const uint8_t*>(control->feature) : nullptr;
  if (!node) return false;
  const auto type = MdlImgRead<uint16_t>(node + offsetof(FeatureNode, uiType));
  const auto* options = MdlImgRead<const uint8_t*>(node + offsetof(FeatureNode, options));
  if (!options || MdlOptionKindOf(static_cast<uint16_t>(type & ~kMdlUiFlags)) != kind)
    return false;
  *record = MdlImgRead<Record>(options);
  return true;
}
bool StringRecordOf(const ControlDesc* control, StringValueRecord* record) {
  return ValueRecord(control, kMdlKindString, record);
}
bool NumericRecordOf(const ControlDesc* control, NumericValueRecord* record) {
  return ValueRecord(control, kMdlKindNumeric, record);
}

// The window text, at most max_chars characters.
std::u16string WindowText(HWND window, int max_chars) {
  std::u16string text(static_cast<size_t>(max_chars) + 1, u'\0');
  const int length = GetWindowTextW(window, text.data(), max_chars + 1);
  text.resize(length > 0 ? static_cast<size_t>(std::min(length, max_chars)) : 0);
  return text;
}

void ReplaceAll(std::u16string* text, std::u16string_view from, std::u16string_view to) {
  for (size_t at = text->find(from); at != std::u16string::npos;
       at = text->find(from, at + to.size())) {
    text->replace(at, from.size(), to);
  }
}
// Line breaks are kept in items as a backslash and an "n".
void BreaksToItem(std::u16string* text) { ReplaceAll(text, u"\r\n", u"\\n"); }
void BreaksToWindow(std::u16string* text) { ReplaceAll(text, u"\\n", u"\r\n"); }

// The item's text, at most kUiTextBufferChars characters.
std::u16string ItemText(DriverContext* ctx, const SettingItem* row) {
  std::u16string text(static_cast<size_t>(kUiTextBufferChars) + 1, u'\0');
  if (!ItmGetItemText(ctx, row, text.data(), kUiTextBufferChars + 1)) return {};
  text.resize(VxpWcsLen(text.data()));
  return text;
}

// The longest start of the text that fits the item: within size / 2 - 1 characters for wide
// text, within size - 1 bytes of the system code page otherwise (a character is never split).
std::u16string FitToItem(const std::u16string& text, const SettingItem* row) {
  const auto size = static_cast<int64_t>(ItmDescSize(row->descriptor));
  if (IsWideType(ItmDescType(row->descriptor))) {
    const int64_t room = std::max<int64_t>(size / 2 - 1, 0);
    return text.substr(0, static_cast<size_t>(std::min<int64_t>(room, text.size())));
  }
  const int64_t room = std::max<int64_t>(size - 1, 0);
  int64_t used = 0;
  size_t kept = 0;
  while (kept < text.size()) {
    // A surrogate pair converts as one character.
    const size_t step =
        (text[kept] >= 0xD800 && text[kept] < 0xDC00 && kept + 1 < text.size()) ? 2 : 1;
    const int bytes = WideCharToMultiByte(CP_ACP, 0, text.data() + kept, static_cast<int>(step),
                                          nullptr, 0, nullptr, nullptr);
    if (used + std::max(bytes, 1) > room) break;
    used += std::max(bytes, 1);
    kept += step;
  }
  return text.substr(0, kept);
}

void MaskPassword(HWND window) {
  if (static_cast<WCHAR>(SendMessageW(window, EM_GETPASSWORDCHAR, 0, 0)) != kPasswordChar)
    SendMessageW(window, EM_SETPASSWORDCHAR, kPasswordChar, 0);
}

bool IsPasswordEdit(const ControlDesc* control, const SettingItem* row) {
  StringValueRecord record{};
  if (StringRecordOf(control, &record) && (record.showFlags & kMdlShowPassword)) return true;
  return IsSecretItem(row);
}

// ---- Numbers ----

bool IsLengthControl(const ControlDesc* control) {
  return (control->flags & kUiCtlLength) != 0;
}
// Decimals of the display unit: tenths of a millimetre or hundredths of an inch.
int32_t DisplayDivisor(const DriverContext* ctx) { return ItmIsMetricDisplay(ctx) ? 10 : 100; }

int32_t ShownValue(const DriverContext* ctx, const SettingItem* row) {
  return static_cast<int32_t>(ItmGetItemShownValue(ctx, row) & 0xFFFFFFFFu);
}
void SetShownValue(DriverContext* ctx, const SettingItem* row, int32_t value) {
  ItmSetItemShownValue(ctx, const_cast<SettingItem*>(row),
                       static_cast<uint64_t>(static_cast<uint32_t>(value)));
}

// The decorated unit string of the record, at most kUnitChars characters; empty without one.
std::u16string UnitSuffix(DriverContext* ctx, const NumericValueRecord& record) {
  if (record.unitStringId == 0) return {};
  WCHAR unit[kUnitChars + 1] = {};
  UiLoadString(ctx, record.unitStringId, unit, kUnitChars + 1, 1);
  return std::u16string(unit);
}

std::u16string FormatNumber(DriverContext* ctx, int32_t scale, int32_t value,
                            const std::u16string& unit) {
  WCHAR number[kFormattedChars + 1] = {};
  UiFormatScaledNumber(number, kFormattedChars + 1, scale, value, ctx);
  std::u16string text(number);
  text += unit;
  if (text.size() > static_cast<size_t>(kFormattedChars)) text.resize(kFormattedChars);
  return text;
}

int32_t Parse(const std::u16string& text, int32_t divisor, DriverContext* ctx) {
  return UiParseDecimal(text.c_str(), divisor, ctx);
}

// Answer of a value query event (38, 40, 51); 0 when no module answers.
int64_t AskModules(DriverContext* ctx, uint32_t code, ControlDesc* control) {
  UcfControlValueRecord record{control, 0};
  UiRaiseUcfEvent(ctx, code, &record);
  return record.value;
}
void TellModules(DriverContext* ctx, uint32_t code, ControlDesc* control, int64_t value) {
  UcfControlValueRecord record{control, value};
  UiRaiseUcfEvent(ctx, code, &record);
}

int32_t ToDots(DriverContext* ctx, int64_t display_value) {
  const int64_t held = std::clamp<int64_t>(display_value, INT32_MIN, INT32_MAX);
  return ItmSetDisplayLength(ctx, 0, static_cast<int32_t>(held));
}

bool IsChanged(const SettingItem* row) {
  return row && (row->stateBits & kItmStateChangedMask) == 1;
}

}  // namespace

// ---- Text edits ----

int UiEditSetup(DriverContext* ctx, PageDesc* page, ControlDesc* control) {
  const SettingItem* row = BoundRow(ctx, control);
  HWND window = UiKindWindow(page, control);
  if (!row || !window) return 0;
  int64_t limit;
  StringValueRecord record{};
  if (StringRecordOf(control, &record)) {
    limit = record.maxLength;
    if (limit > kTextCap260 && (control->flags & kUiCtlEditCap260)) limit = kTextCap260;
  } else {
    const int64_t size = ItmDescSize(row->descriptor);
    limit = IsWideType(ItmDescType(row->descriptor)) ? size / 2 - 1 : size - 1;
  }
  SendMessageW(window, EM_LIMITTEXT, static_cast<WPARAM>(std::max<int64_t>(limit, 0)), 0);
  if (IsPasswordEdit(control, row)) MaskPassword(window);
  return 0;
}

int UiEditShow(DriverContext* ctx, PageDesc* page, ControlDesc* control) {
  if (UiGetKindExtra(control, kUiKindDataList)) return 0;
  HWND window = UiKindWindow(page, control);
  if (!window) return 0;
  const SettingItem* row = BoundRow(ctx, control);
  // A secret is masked before it can be painted, even when set-up did not run.
  if (IsPasswordEdit(control, row)) MaskPassword(window);
  std::u16string text =
      HasStorage(row) ? ItemText(ctx, row) : WindowText(window, kUiTextBufferChars);
  if (IsMultiLine(window)) {
    BreaksToWindow(&text);
    if (text.size() > static_cast<size_t>(kUiTextBufferChars)) text.resize(kUiTextBufferChars);
  }
  if (WindowText(window, kUiTextBufferChars) != text) {
    HWND was = g_showing;
    g_showing = window;
    SetWindowTextW(window, text.c_str());
    g_showing = was;
  }
  return 0;
}

int UiEditStore(DriverContext* ctx, PageDesc* page, ControlDesc* control, WPARAM wparam,
                LPARAM) {
  const SettingItem* row = BoundRow(ctx, control);
  HWND window = UiKindWindow(page, control);
  if (!HasStorage(row) || !window) return 0;
  const uint16_t code = UiGetNotifyCode(wparam);
  if (code == EN_CHANGE || code == EN_UPDATE) {
    if (window == g_showing) return 0;
    std::u16string text = WindowText(window, kUiTextBufferChars);
    if (IsMultiLine(window)) BreaksToItem(&text);
    text = FitToItem(text, row);
    if (text != ItemText(ctx, row))
      ItmSetItemText(ctx, const_cast<SettingItem*>(row), text.c_str());
    return 1;
  }
  if (code == EN_KILLFOCUS) {
    const int chars = static_cast<int>(std::min<uint32_t>(ItmDescSize(row->descriptor),
                                                          kUiTextBufferChars));
    std::u16string text = WindowText(window, chars);
    const bool multi_line = IsMultiLine(window);
    if (multi_line) BreaksToItem(&text);
    if (control->flags & kUiCtlKeepBlanks) return 0;
    const size_t first = text.find_first_not_of(u' ');
    const size_t last = text.find_last_not_of(u' ');
    std::u16string trimmed =
        first == std::u16string::npos ? std::u16string() : text.substr(first, last - first + 1);
    if (trimmed.size() == text.size()) return 0;
    ItmSetItemText(ctx, const_cast<SettingItem*>(row), trimmed.c_str());
    if (multi_line) BreaksToWindow(&trimmed);
    SetWindowTextW(window, trimmed.c_str());
    return 0;
  }
  return 0;
}

// ---- Numeric edits ----

int UiNumEditSetup(DriverContext* ctx, PageDesc* page, ControlDesc* control) {
  const SettingItem* row = BoundRow(ctx, control);
  HWND window = UiKindWindow(page, control);
  if (!row || !window) return 0;
  size_t limit = kNoRecordDigits;
  NumericValueRecord record{};
  if (NumericRecordOf(control, &record)) limit = record.digits + UnitSuffix(ctx, record).size();
  SendMessageW(window, EM_LIMITTEXT, limit, 0);
  return 0;
}

int32_t UiParseDecimal(const WCHAR* text, int32_t divisor, DriverContext* ctx) {
  if (!text) return 0;
  const WCHAR mark = ItmUsesDecimalComma(ctx) ? u',' : u'.';
  int decimals = 0;
  for (int32_t d = divisor; d > 1; d /= 10) ++decimals;
  auto is_digit = [](WCHAR c) { return c >= u'0' && c <= u'9'; };
  // Accumulated in 64 bits and held just past the 32-bit range, so a long run of digits
  // saturates instead of wrapping.
  static constexpr int64_t kHeld = int64_t{INT32_MAX} + 1;
  auto push = [](int64_t value, int digit) {
    return std::min<int64_t>(value * 10 + digit, kHeld);
  };
  bool negative = false;
  const WCHAR* p = text;
  for (; *p && !is_digit(*p); ++p) {
    if (*p == u'-') negative = true;
  }
  if (!*p) return 0;
  int64_t value = 0;
  for (; is_digit(*p); ++p) value = push(value, *p - u'0');
  int given = 0;
  if (*p == mark) {
    for (++p; given < decimals && is_digit(*p); ++p, ++given) value = push(value, *p - u'0');
  }
  for (; given < decimals; ++given) value = push(value, 0);
  if (negative) value = -value;
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

int UiNumEditShow(DriverContext* ctx, PageDesc* page, ControlDesc* control) {
  const SettingItem* row = BoundRow(ctx, control);
  HWND window = UiKindWindow(page, control);
  if (!row || !window) return 0;
  NumericValueRecord record{};
  const bool has_record = NumericRecordOf(control, &record);
  const bool length = IsLengthControl(control);
  const int32_t display_divisor = DisplayDivisor(ctx);

  std::u16string text = WindowText(window, kUiTextBufferChars);
  int32_t parsed;
  if (length) {
    // Just after a change of unit the text is in the old unit: it means nothing now.
    if (IsChanged(ItmFindById(ctx, kItmId_vdmDspUnit))) text.clear();
    parsed = ToDots(ctx, Parse(text, display_divisor, ctx));
  } else {
    parsed = Parse(text, has_record ? record.divisor : 0, ctx);
  }

  int32_t value = ShownValue(ctx, row);
  if (const int64_t answer = AskModules(ctx, kUcfEvEditDisplayValue, control)) {
    value = length ? ToDots(ctx, answer)
                   : static_cast<int32_t>(std::clamp<int64_t>(answer, INT32_MIN, INT32_MAX));
  }

  bool already_shown = false;
  if (length && display_divisor == 100 && AskModules(ctx, kUcfEvInchDisplay, control) != 0) {
    already_shown = Parse(text, 100, ctx) == ItmGetDisplayLength(ctx, 0, ShownValue(ctx, row));
  }

  const bool focused = GetFocus() == window;
  if ((!text.empty() || focused) && (!IsChanged(row) || focused) &&
      (parsed == value || already_shown))
    return 0;

  std::u16string shown;
  if (length) {
    if (has_record && text.empty() && UiHideState(control) == 0) {
      const int32_t held = std::clamp(value, std::min(record.minimum, record.maximum),
                                      std::max(record.minimum, record.maximum));
      if (held != value) {
        value = held;
        SetShownValue(ctx, row, value);
      }
    }
    int32_t display = ItmGetDisplayLength(ctx, 0, value);
    if (has_record) {
      int32_t display_min = INT32_MIN;
      int32_t display_max = INT32_MAX;
      ItmGetControlDisplayRange(ctx, control, &display_min, &display_max);
      if (value <= record.maximum && display > display_max) display = display_max;
      if (value >= record.minimum && display < display_min) display = display_min;
    }
    shown = FormatNumber(ctx, display_divisor, display, {});
  } else {
    shown = FormatNumber(ctx, has_record ? record.divisor : 0, value, {});
  }
  if (has_record) shown += UnitSuffix(ctx, record);
  if (WindowText(window, kUiTextBufferChars) != shown) SetWindowTextW(window, shown.c_str());
  return 0;
}

int UiNumEditStore(DriverContext* ctx, PageDesc* page, ControlDesc* control, WPARAM wparam,
                   LPARAM) {
  if (UiHideState(control) != 0) return 0;
  const SettingItem* row = BoundRow(ctx, control);
  HWND window = UiKindWindow(page, control);
  if (!row || !window) return 0;
  NumericValueRecord record{};
  const bool has_record = NumericRecordOf(control, &record);
  const uint16_t code = UiGetNotifyCode(wparam);

  if (code == EN_UPDATE) {
    if (!has_record || record.unitStringId == 0) return 0;
    const std::u16string unit = UnitSuffix(ctx, record);
    const std::u16string text = WindowText(window, kUiTextBufferChars);
    size_t limit = record.digits;
    if (!unit.empty() && text.size() >= unit.size() &&
        text.compare(text.size() - unit.size(), unit.size(), unit) == 0)
      limit += unit.size();
    SendMessageW(window, EM_LIMITTEXT, limit, 0);
    return 0;
  }
  if (code != EN_CHANGE) return 0;
  const uint32_t type = ItmDescType(row->descriptor);
  if (type < kItmTypeI8 || type > kItmTypeU32) return 0;

  const std::u16string text = WindowText(window, kUiTextBufferChars);
  const bool length = IsLengthControl(control);
  int32_t typed;   // in the unit the user sees
  int32_t value;   // as the item holds it
  if (length) {
    const bool metric = ItmIsMetricDisplay(ctx) != 0;
    typed = Parse(text, metric ? 10 : 100, ctx);
    value = ToDots(ctx, typed);
    const bool too_big = (type == kItmTypeI16 && value > INT16_MAX) ||
                         (type == kItmTypeU16 && value > UINT16_MAX) ||
                         Parse(text, 0, ctx) > (metric ? kMaxMetricWhole : kMaxInchWhole);
    if (typed < 0 || too_big) {
      // Takes back the character just typed.
      PostMessageW(window, WM_CHAR, kBackspace, 0);
      return 0;
    }
    if (typed == ItmGetDisplayLength(ctx, 0, ShownValue(ctx, row))) return 0;
  } else {
    typed = value = Parse(text, has_record ? record.divisor : 0, ctx);
  }
  if (value == ShownValue(ctx, row)) return 0;
  TellModules(ctx, kUcfEvEditTyping, control, typed);
  SetShownValue(ctx, row, value);
  return 1;
}

int UiNumEditOnMessage(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                       uint32_t message, WPARAM, LPARAM) {
  if (message != WM_KILLFOCUS) return 0;
  const SettingItem* row = BoundRow(ctx, control);
  HWND window = UiKindWindow(page, control);
  if (!row || !window) return 0;
  NumericValueRecord record{};
  const bool has_record = NumericRecordOf(control, &record);
  const bool length = IsLengthControl(control);
  const int32_t display_divisor = DisplayDivisor(ctx);

  int32_t parsed = ShownValue(ctx, row);
  if (has_record) {
    const std::u16string text = WindowText(window, kUiTextBufferChars);
    if (length) {
      // The text as shown stands for the item's exact value, not its rounded display value.
      const std::u16string as_shown =
          FormatNumber(ctx, display_divisor, ItmGetDisplayLength(ctx, 0, parsed),
                       UnitSuffix(ctx, record));
      if (text != as_shown) parsed = ToDots(ctx, Parse(text, display_divisor, ctx));
    } else {
      parsed = Parse(text, record.divisor, ctx);
    }
  }

  const int64_t answer = AskModules(ctx, kUcfEvEditFocusValue, control);
  int32_t compared = ShownValue(ctx, row);
  if (answer != 0) {
    compared = length ? ToDots(ctx, answer)
                      : static_cast<int32_t>(std::clamp<int64_t>(answer, INT32_MIN, INT32_MAX));
  }
  if (compared != parsed) {
    if (answer != 0) TellModules(ctx, kUcfEvEditReplaced, control, parsed);
    SetShownValue(ctx, row, parsed);
  }

  UiApplyControlChange(ctx, page, control, 0, 0);

  if (length && page &&
      (page->dialogId == kPageFreeSize || page->dialogId == kPageFreeSizeInput)) {
    const int32_t display = ItmGetDisplayLength(ctx, 0, ShownValue(ctx, row));
    int32_t display_min = display;
    int32_t display_max = display;
    ItmGetControlDisplayRange(ctx, control, &display_min, &display_max);
    if (display < display_min || display > display_max) {
      const int32_t held = ToDots(ctx, display < display_min ? display_min : display_max);
      TellModules(ctx, kUcfEvEditReplaced, control, held);
      SetShownValue(ctx, row, held);
    }
  }
  return InvalidateRect(window, nullptr, FALSE);
}
