// The miscellaneous pages: print type with its password confirmation and job-merge name,
// authentication and network key with their typing and paste filters, hidden functions and
// disk limit (printer data), output-tray names, the initial-settings buttons, the version
// dialogs, and the built-ins and events of the module that open dialogs. Secrets are read into
// scratch buffers that are wiped before they are freed; they never reach printer data or a
// log from here. A check that cannot be made (no scratch memory, no clipboard) refuses: a
// paste is dropped, a confirmation keeps its dialog open.
#include "ui64/pages/pg_misc_pages.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <string_view>

#include "common/base/context.h"
#include "common/items/itm_chars.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_stack.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/items/cap_switches.h"
#include "common/items/dm_paper_fit.h"
#include "common/model/mdl_transact.h"
#include "common/store/env_file.h"
#include "common/store/env_memory.h"
#include "common/store/env_msgbox.h"
#include "common/store/env_paths.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/engine/ui_controls.h"
#include "ui64/engine/ui_engine.h"
#include "ui64/engine/ui_page_engine.h"
#include "ui64/pages/common/pg_misc.h"
#include "ui64/pages/common/pg_module_hooks.h"
#include "ui64/pages/common/pg_services.h"
#include "ui64/pages/pg_pages.h"
#include "ui64/setup/common/inst_services.h"
#include "vxp/commctrl.h"
#include "vxp/errors.h"
#include "vxp/memory.h"
#include "vxp/prsht.h"
#include "vxp/registry.h"
#include "vxp/spool.h"
#include "vxp/system.h"
#include "vxp/text.h"
#include "vxp/user.h"

namespace {

// ---- Pages and controls ----
constexpr uint16_t kPagePreset = 1001;
constexpr uint16_t kPageBasic = 1002;
constexpr uint16_t kPageFinish = 1004;
constexpr uint16_t kPageInit = 1010;
constexpr uint16_t kPagePrintPost = 1015;
constexpr uint16_t kPagePrintType = 1019;
constexpr uint16_t kPageVersion = 1025;
constexpr uint16_t kPageVersion2 = 4027;
constexpr uint16_t kPageUserCodeInput = 1027;
constexpr uint16_t kPageUserCodeConfirm = 1028;
constexpr uint16_t kPageHiddenFunc = 1065;
constexpr uint16_t kPagePasswordInput = 4005;
constexpr uint16_t kPageAdvanced = 4019;
constexpr uint16_t kPageAuthPasswordInput = 4020;
constexpr uint16_t kPageNetworkKeyInput = 4021;
constexpr uint16_t kPageAuthentication = 4022;
constexpr uint16_t kPageDiskLimit = 4029;

// A new selection in one of these on page 1001 or 1002 is stored at once, enables the sheet's
// Apply and refreshes the page.
constexpr uint16_t kPaperControls[] = {2007, 2017, 2023, 2053, 2070};
constexpr uint16_t kCtlFinishDefault = 2107;
constexpr uint16_t kCtlStapleType = 2100;
constexpr uint16_t kCtlPunchType = 2102;
constexpr uint16_t kCtlInitOptionGroup = 2159;
constexpr uint16_t kCtlInitPrintArea = 2152;
constexpr uint16_t kCtlInitVersion = 2112;
constexpr uint16_t kCtlInitOption = 2160;
constexpr uint16_t kCtlInitUserCode = 2570;
constexpr uint16_t kCtlInitFitPaper = 2877;
constexpr uint16_t kCtlTrayLabelMoved = 2411;
constexpr uint16_t kCtlTrayLabelPlace = 2540;
// When the group 2159 gets a message, it is passed on to each of these labels in this order.
constexpr uint16_t kInitTrayLabels[] = {2410, 2411, 2412, 2413, 2538, 2566, 2770, 2539, 2540};
// The name edits lie two numbers apart, so nine of them run from 2193 to 2209. The odd offsets
// between them belong to other controls and are ignored by the tray-name page.
constexpr uint16_t kCtlTrayNameFirst = 2193;
constexpr int kTrayNameCount = 9;
constexpr uint16_t kCtlUserId = 2241;
constexpr uint16_t kCtlMergeName = 2243;
constexpr uint16_t kCtlOwner = 2423;
constexpr uint16_t kCtlDocument = 2532;
constexpr uint16_t kCtlFileName8 = 3058;
constexpr uint16_t kCtlFileName9 = 3059;
constexpr uint16_t kCtlFileName10 = 3107;
constexpr uint16_t kCtlPassword1 = 2245;
constexpr uint16_t kCtlPassword3 = 2533;
constexpr uint16_t kCtlPassword9 = 3060;
constexpr uint16_t kCtlPasswordOther = 3108;
constexpr uint16_t kCtlVersionList = 3086;
constexpr uint16_t kCtlPasswordConfirm = 2527;
constexpr uint16_t kCtlNetworkKey = 2988;
constexpr uint16_t kCtlAuthPasswordConfirm = 2996;
constexpr uint16_t kCtlNetworkKeyConfirm = 2999;
constexpr uint16_t kCtlAuthUser = 3003;
constexpr uint16_t kCtlAuthPassword = 3006;
constexpr uint16_t kCtlDiskLimit = 3110;

// ---- Strings ----
constexpr uint16_t kStrPasswordMismatch = 10034;
constexpr uint16_t kStrMergeFileExists = 10050;
constexpr uint16_t kStrMergeNameInvalid = 10051;
constexpr uint16_t kStrPrintAreaChanged = 10056;
constexpr UINT kStrFitPaperA4 = 10100;
constexpr UINT kStrFitPaperLetter = 10101;
constexpr uint16_t kStrAuthPasswordMismatch = 12013;
constexpr uint16_t kStrNetworkKeyMismatch = 12014;
constexpr uint16_t kStrAuthUserRefused = 12015;
constexpr uint16_t kStrAuthPasswordRefused = 12016;
// Alerts of the print-type page that concern the user id rather than the password.
constexpr uint16_t kUserIdAlertStrings[] = {10003, 10004, 12025, 12026, 12031};

// ---- Values ----
constexpr uint32_t kPrintTypeSecure = 1;
constexpr uint32_t kPrintTypeStored = 3;
constexpr uint32_t kPrintTypeMerge = 5;
constexpr uint32_t kPrintTypeFile8 = 8;
constexpr uint32_t kPrintTypeFile9 = 9;
constexpr uint32_t kPrintTypeFile10 = 10;
constexpr int kModalDialog = 4;
// The value of both CBN_SELCHANGE and LBN_SELCHANGE.
constexpr int kNotifySelected = 1;
constexpr uint32_t kModelMovedLabel = 140;
constexpr int kFeatureJobInfoItems = 0;
constexpr int kFeatureSettingsLock = 2;
constexpr uint32_t kJcReadUserCode = 1;
constexpr uint32_t kJcRequestUserName = 9;
// The disk-limit dialog does not close on OK while the setting still holds this value.
constexpr uint32_t kDiskSpaceUnset = 0xFFFFFFFF;

// Capacities (characters with the terminator) of what is read or checked.
constexpr int kPrintPasswordChars = 9;
constexpr int kAuthPasswordChars = 193;
constexpr int kNetworkKeyChars = 33;
// The paste limits count ANSI bytes without a terminator, because the check reads the clipboard as
// CF_TEXT.
constexpr int kUserIdPasteBytes = 8;
constexpr int kOwnerPasteBytes = 16;
constexpr int kNamePasteBytes = 17;
// Also sizes the buffer the merge name is read into on OK, which adds one for the terminator.
constexpr int kMergePasteBytes = 65;
constexpr int kAuthUserPasteBytes = 128;
constexpr int kDummyVersionChars = 9;
constexpr int kIniValueChars = MAX_PATH + 1;

constexpr WCHAR kMergePathKey[] = u"DrvDefJobMergePath";
// With Windows in C:\Windows this expands to C:\Windows\Temp\Vmp.
constexpr WCHAR kMergePathDefault[] = u"<OS>\\Temp\\Vmp";
constexpr WCHAR kMergeExtKey[] = u"DrvDefJobMergeFileExt";
constexpr WCHAR kMergeExtDefault[] = u"vmp";
// The slashes and the colon are among them, so a merge name stays a single component inside the
// merge folder.
constexpr WCHAR kBadNameChars[] = u"\\/:;,*?\"<>|";

// ---- Scratch memory ----
std::atomic<int> g_failScratch{0};

// A zero-filled block of WCHARs or bytes, wiped before it is freed: it may hold a secret.
class Scratch {
 public:
  // Takes a size in bytes, so callers that want characters multiply by sizeof(WCHAR): 9 characters
  // need 18. A failure leaves the object empty, and ok() must be asked before bytes() or text() is
  // used.
  explicit Scratch(int bytes) : bytes_(bytes) {
    // Each construction uses up one armed failure. A failed exchange reloads left, so two threads
    // cannot take the same one.
    int left = g_failScratch.load();
    while (left > 0 && !g_failScratch.compare_exchange_weak(left, left - 1)) {
    }
    // left still holds the count from before the decrement, so a positive value means this object
    // took a failure. Armed with 2, the first two objects stay empty and the third reads 0 and
    // allocates.
    if (left > 0) return;
    block_ = static_cast<uint8_t*>(EnvAllocZeroed(bytes));
  }
  ~Scratch() {
    if (!block_) return;
    // The writes go through a volatile pointer because the block is freed right after, and plain
    // stores could be removed as having no effect.
    volatile uint8_t* p = block_;
    for (int i = 0; i < bytes_; ++i) p[i] = 0;
    EnvFreeMemory(block_);
  }
  // A copy would own the same block and free it a second time.
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  bool ok() const { return block_ != nullptr; }
  uint8_t* bytes() { return block_; }
  WCHAR* text() { return reinterpret_cast<WCHAR*>(block_); }

 private:
  int bytes_;
  uint8_t* block_ = nullptr;
};

// Counts characters, not bytes. The volatile pointer keeps the stores even when the buffer is not
// read again.
void Wipe(WCHAR* text, int chars) {
  volatile WCHAR* p = text;
  for (int i = 0; i < chars; ++i) p[i] = 0;
}

// ---- Small helpers ----
bool In(const uint16_t* first, const uint16_t* last, uint16_t id) {
  return std::find(first, last, id) != last;
}
template <size_t N>
bool In(const uint16_t (&list)[N], uint16_t id) {
  return In(std::begin(list), std::end(list), id);
}

// Prefers the window recorded in the control's description and asks the dialog only when there is
// none. The result can be null, so callers test it before use.
HWND ControlWindow(DriverContext* ctx, PageDesc* page, uint16_t id) {
  if (ControlDesc* control = UiFindControl(ctx, page, id); control && control->window)
    return control->window;
  return page && page->window ? GetDlgItem(page->window, id) : nullptr;
}

void FocusControl(DriverContext* ctx, PageDesc* page, uint16_t id) {
  if (HWND window = ControlWindow(ctx, page, id)) SetFocus(window);
}

// Empties an edit and the setting bound to it.
void ClearEdit(DriverContext* ctx, PageDesc* page, uint16_t id, uint32_t item_id) {
  // The window and the setting are emptied separately, and each step is skipped when its target
  // does not exist, so the setting is cleared even without a window.
  if (HWND window = ControlWindow(ctx, page, id)) SetWindowTextW(window, u"");
  ControlDesc* control = UiFindControl(ctx, page, id);
  SettingItem* row = control && control->row ? const_cast<SettingItem*>(control->row) : nullptr;
  // item_id is only a fallback for a control that has no row of its own; 0 means there is no
  // fallback.
  if (!row && item_id) row = ItmFindById(ctx, item_id);
  if (row) ItmSetItemText(ctx, row, u"");
}

void ClearItemText(DriverContext* ctx, uint32_t item_id) {
  if (SettingItem* row = ItmFindById(ctx, item_id)) ItmSetItemText(ctx, row, u"");
}

bool HasText(DriverContext* ctx, uint32_t item_id) {
  // Room for one character and the terminator is enough, since only emptiness is asked, and no
  // more of a secret than that reaches the stack.
  WCHAR first[2] = {};
  SettingItem* row = ItmFindById(ctx, item_id);
  return row && ItmGetItemText(ctx, row, first, 2) && first[0] != 0;
}

void OutOfMemory(DriverContext* ctx, HWND owner) {
  EnvShowSystemErrorBox(ctx, ERROR_NOT_ENOUGH_MEMORY, owner);
}

// The OK control's own change handling; true when it refused.
bool OkChangeRefused(DriverContext* ctx, PageDesc* page) {
  // A page without an OK control has nothing that could refuse, so the caller goes on. Otherwise
  // the control's present value is applied again, and a nonzero answer is the refusal.
  ControlDesc* ok = UiFindControl(ctx, page, IDOK);
  if (!ok) return false;
  return UiApplyControlChange(ctx, page, ok, static_cast<uint32_t>(ItmGetControlShownValue(ctx, ok)),
                              1) != 0;
}

// Type 10 and every type without a case of its own share the last edit, so the result is always a
// usable control number.
uint16_t PrintTypePasswordEdit(uint32_t type) {
  switch (type) {
    case kPrintTypeSecure: return kCtlPassword1;
    case kPrintTypeStored: return kCtlPassword3;
    case kPrintTypeFile9: return kCtlPassword9;
    default: return kCtlPasswordOther;
  }
}

// Reads the stored setting rather than the dialog's controls, so a choice counts only once it has
// been stored.
uint32_t PrintType(DriverContext* ctx) {
  return static_cast<uint32_t>(ItmGetValue(ctx, kItmId_vdmPrnMethod, nullptr));
}

// ---- Confirmation ----
// What a confirmation asks: the secret, the sub-dialog that asks again, its item, the
// message of a mismatch and the field the user goes back to.
struct Confirmation {
  // Borrowed, not copied: the caller's buffer must live until Confirm returns.
  const WCHAR* entered;
  uint16_t subDialog;
  uint32_t checkItem;       // cleared before and after; 0 for none
  uint16_t mismatchText;
  uint16_t field;
  uint32_t fieldItem;       // the secret's setting, cleared with the field; 0: the edit's own
};

// The confirmation text the last confirmation dialog was closed with (its OK captures it).
WCHAR* ConfirmationText(DriverContext* ctx) { return ctx->work->miscPageText; }

// true when the entered secret was confirmed; false when the dialog must stay open (the
// secret then cleared and its field focused).
bool Confirm(DriverContext* ctx, PageDesc* page, const Confirmation& ask) {
  // The secret is asked for again in a modal sub-dialog. That dialog's OK runs
  // CaptureConfirmation, which leaves the typed text in the shared work buffer, and the comparison
  // is made here after the dialog has closed.
  HWND owner = page ? page->window : nullptr;
  WCHAR* typed = ConfirmationText(ctx);
  // Emptied first, so a dialog that closes without capturing anything leaves an empty text, which
  // cannot equal a secret that is not empty.
  Wipe(typed, kWorkMiscTextChars);
  if (ask.checkItem) ClearItemText(ctx, ask.checkItem);
  const int answer = UiRunSubDialog(ctx, owner, ask.subDialog, kModalDialog);
  bool confirmed = false;
  // A cancelled dialog, or one that could not run, counts as not confirmed but shows no mismatch
  // message.
  if (answer > 0 && answer != IDCANCEL) {
    // Compares the whole strings, so a difference in case or length is a mismatch.
    confirmed = std::u16string_view(typed) == std::u16string_view(ask.entered);
    if (!confirmed) EnvWarningBox(ctx, owner, ask.mismatchText);
  }
  // Reached on every outcome, so the typed copy does not stay in the work area after the
  // comparison.
  Wipe(typed, kWorkMiscTextChars);
  if (ask.checkItem) ClearItemText(ctx, ask.checkItem);
  // Runs for a cancel as well as for a mismatch: the user has to enter the secret afresh in either
  // case.
  if (!confirmed) {
    ClearEdit(ctx, page, ask.field, ask.fieldItem);
    FocusControl(ctx, page, ask.field);
  }
  return confirmed;
}

// OK of a confirmation dialog: keeps what was typed for the dialog that asked.
void CaptureConfirmation(DriverContext* ctx, PageDesc* page, uint16_t edit) {
  // Runs while Confirm is still waiting for the sub-dialog. The buffer is emptied first, so a
  // missing edit leaves an empty text and not an earlier one.
  WCHAR* typed = ConfirmationText(ctx);
  Wipe(typed, kWorkMiscTextChars);
  if (HWND window = ControlWindow(ctx, page, edit)) GetWindowTextW(window, typed, kWorkMiscTextChars);
}

// ---- Typing filters (1: the character is dropped) ----
bool OutsidePrintable(WPARAM ch) {
  // Backspace arrives as a WM_CHAR too and must pass, or the user could not delete. A space (32)
  // and a tilde (126) pass; a tab (9) and 127 are dropped.
  return ch != kItmCharBackspace && (ch < 32 || ch > 126);
}
// The callers here use kind 1 for the user name and kind 2 for the password and its confirmation.
bool RefusedByKind(WPARAM ch, int kind) {
  return !ItmIsTextCharAllowed(static_cast<WCHAR>(ch), kind);
}

// ---- Job merge ----
bool IsBadNameChar(WCHAR ch) {
  for (const WCHAR* bad = kBadNameChars; *bad; ++bad)
    if (*bad == ch) return true;
  return false;
}

// Adds part at *used and moves *used on. When part does not fit, neither the text nor *used
// changes, so the caller still has a terminated string.
bool Append(WCHAR* out, int capacity, int* used, std::u16string_view part) {
  // An exact fit is refused to keep room for the terminator: with a capacity of 260 and 250 used,
  // 9 more characters fit and 10 do not.
  if (*used + static_cast<int>(part.size()) >= capacity) return false;
  // An empty view may carry a null pointer, which memcpy must not be given even for zero bytes.
  if (!part.empty()) std::memcpy(out + *used, part.data(), part.size() * sizeof(WCHAR));
  *used += static_cast<int>(part.size());
  out[*used] = 0;
  return true;
}

}  // namespace

// Arms the next count scratch allocations to fail, so the refusing paths can be tried. Zero or a
// negative count switches this off.
void PgMiscTestFailScratchAllocs(int count) { g_failScratch.store(count > 0 ? count : 0); }

// Answers 1 when the paste must be dropped and 0 when it may go ahead. Only the first max_bytes
// bytes are judged, so the limit has to match what the field can take. A clipboard without CF_TEXT
// leaves the buffer empty and the paste is not refused.
int PgIsPasteRefused(DriverContext* ctx, HWND owner, int max_bytes, PgPasteRule rule) {
  if (max_bytes <= 0) return 1;
  // The extra byte stays zero and ends the text even when the clipboard fills the whole limit.
  Scratch buffer(max_bytes + 1);
  if (!buffer.ok()) {
    OutOfMemory(ctx, owner);
    return 1;
  }
  // This fails while another window holds the clipboard open; the content cannot be judged then,
  // so the paste is refused.
  if (!OpenClipboard(owner)) return 1;
  // The handle stays the clipboard's property: it is locked, copied from and unlocked, but not
  // freed.
  if (HANDLE data = GetClipboardData(CF_TEXT)) {
    const SIZE_T size = GlobalSize(data);
    if (const auto* bytes = static_cast<const uint8_t*>(GlobalLock(data))) {
      // The smaller of block size and limit is copied, since reading max_bytes from a shorter
      // block would run past its end.
      std::memcpy(buffer.bytes(), bytes,
                  size < static_cast<SIZE_T>(max_bytes) ? size : static_cast<SIZE_T>(max_bytes));
      GlobalUnlock(data);
    }
  }
  // Closed before the check because the copy is enough, and other programs cannot open the
  // clipboard in the meantime.
  CloseClipboard();
  const uint8_t* text = buffer.bytes();
  for (int i = 0; i < max_bytes && text[i]; ++i) {
    const uint8_t b = text[i];
    // Judged by the system's ANSI code page, so the same byte can be a lead byte on one machine
    // and a character of its own on another.
    const bool lead = IsDBCSLeadByte(b) != FALSE;
    switch (rule) {
      case kPgPasteUserId: {
        const bool alnum = (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
        if (lead || !alnum) return 1;
        break;
      }
      case kPgPasteNoQuote:
        if (lead) {
          ++i;  // its trail byte may be 0x22 and is not a quote
          continue;
        }
        if (b == '"') return 1;
        break;
      case kPgPasteAuthUser:
        // Each byte is widened as it stands, not converted to Unicode, and double-byte characters
        // are refused outright.
        if (lead || !ItmIsTextCharAllowed(static_cast<WCHAR>(b), 1)) return 1;
        break;
    }
  }
  return 0;
}

// Replaces a leading <OSDRIVE> or <OS>; a placeholder further on is kept as plain text. With
// Windows in C:\Windows, <OSDRIVE>\Jobs becomes C:\Jobs and <OS>\Jobs becomes C:\Windows\Jobs.
// Answers 0 with an empty out when the result does not fit.
int PgExpandJobMergeFolder(const WCHAR* folder, WCHAR* out, int capacity) {
  if (!out || capacity <= 0) return 0;
  out[0] = 0;
  if (!folder) return 0;
  std::u16string_view rest(folder);
  WCHAR windows[MAX_PATH + 1] = {};
  std::u16string_view prefix;
  constexpr std::u16string_view kOsDrive = u"<OSDRIVE>";
  constexpr std::u16string_view kOs = u"<OS>";
  // The result is the length without the terminator, 0 on failure, or the size needed when the
  // buffer is too small. The uses below must therefore limit it before taking it as a length.
  const UINT length = GetWindowsDirectoryW(windows, MAX_PATH + 1);
  // substr from position 0 shortens itself to the text there is, so a folder shorter than the
  // placeholder simply does not match.
  if (rest.substr(0, kOsDrive.size()) == kOsDrive) {
    // The first two characters are the drive and its colon, C: for C:\Windows.
    prefix = std::u16string_view(windows, length < 2 ? length : 2);
    rest.remove_prefix(kOsDrive.size());
  } else if (rest.substr(0, kOs.size()) == kOs) {
    // A value above MAX_PATH is a needed size and not a length, so the prefix is left empty.
    prefix = std::u16string_view(windows, length <= MAX_PATH ? length : 0);
    rest.remove_prefix(kOs.size());
  }
  int used = 0;
  if (!Append(out, capacity, &used, prefix) || !Append(out, capacity, &used, rest)) {
    // The prefix may already have been written, and half a path must not be taken for a folder.
    out[0] = 0;
    return 0;
  }
  return 1;
}

// Answers the string number of the warning to show, or 0 when the name can be used. An empty name
// is accepted. The characters are checked first, so a bad name is refused before any settings are
// read.
uint16_t PgCheckJobMergeName(DriverContext* ctx, const WCHAR* name) {
  if (!name || !name[0]) return 0;
  for (const WCHAR* p = name; *p; ++p)
    if (IsBadNameChar(*p)) return kStrMergeNameInvalid;
  const WCHAR* ini = EnvGetSettingsIniPath(ctx);
  const WCHAR* section = EnvGetPrinterSectionName(ctx);
  WCHAR folder[kIniValueChars] = {};
  WCHAR ext[kIniValueChars] = {};
  EnvIniGetString(section, kMergePathKey, kMergePathDefault, folder, kIniValueChars, ini);
  EnvIniGetString(section, kMergeExtKey, kMergeExtDefault, ext, kIniValueChars, ini);
  // The parts below are added with a capacity of MAX_PATH, one less than the buffer, so the
  // longest path accepted has 259 characters.
  WCHAR path[MAX_PATH + 1] = {};
  int used = 0;
  if (!PgExpandJobMergeFolder(folder, path, MAX_PATH + 1)) return kStrMergeNameInvalid;
  // Append continues from a running length, which has to start at the end of the expanded folder.
  used = static_cast<int>(std::u16string_view(path).size());
  // A name that cannot make a path is no usable file name either.
  if (!Append(path, MAX_PATH, &used, u"\\") || !Append(path, MAX_PATH, &used, name) ||
      !Append(path, MAX_PATH, &used, u".") || !Append(path, MAX_PATH, &used, ext)) {
    return kStrMergeNameInvalid;
  }
  // A merge file that already exists is refused. For the name a and the default settings, the file
  // looked for is a.vmp in the expanded Temp\Vmp folder.
  return PgFileExists(path) ? kStrMergeFileExists : 0;
}

namespace {

// ---- Page 1019: print type ----
bool IsPrintTypePassword(uint16_t id) {
  return id == kCtlPassword1 || id == kCtlPassword3 || id == kCtlPassword9 ||
         id == kCtlPasswordOther;
}
bool DropsQuote(uint16_t id) {
  // Must name the same controls as QuotePasteBytes: this list stops a typed quote, the other a
  // pasted one.
  return id == kCtlOwner || id == kCtlDocument || id == kCtlMergeName || id == kCtlFileName8 ||
         id == kCtlFileName9 || id == kCtlFileName10;
}
int QuotePasteBytes(uint16_t id) {
  // 0 means the control has no quote rule, and its paste is left to the engine.
  switch (id) {
    case kCtlOwner: return kOwnerPasteBytes;
    case kCtlMergeName: return kMergePasteBytes;
    case kCtlDocument:
    case kCtlFileName8:
    case kCtlFileName9:
    case kCtlFileName10: return kNamePasteBytes;
    default: return 0;
  }
}

bool EditHasText(DriverContext* ctx, PageDesc* page, uint16_t id) {
  // Looks at the edit itself and not at the setting; a control without a window counts as empty.
  HWND window = ControlWindow(ctx, page, id);
  return window && GetWindowTextLengthW(window) > 0;
}

// OK of the print-type dialog: 1 keeps it open.
int OnPrintTypeOk(DriverContext* ctx, PageDesc* page) {
  // The password is asked for again only if it was edited since the dialog opened. The flag is
  // dropped once the password is confirmed or found empty. Each refusal returns before that, so
  // the next OK asks again.
  if (ItmGetStateFlags(ctx) & kPgStatePasswordEdited) {
    if (OkChangeRefused(ctx, page)) return 1;
    // The print type decides which of the four password edits is the one to confirm.
    const uint16_t edit = PrintTypePasswordEdit(PrintType(ctx));
    Scratch password(kPrintPasswordChars * static_cast<int>(sizeof(WCHAR)));
    if (!password.ok()) {
      OutOfMemory(ctx, page->window);
      return 1;
    }
    if (HWND window = ControlWindow(ctx, page, edit))
      GetWindowTextW(window, password.text(), kPrintPasswordChars);
    // An empty password has nothing to confirm.
    if (password.text()[0]) {
      // No check item is given because the confirmation edit of page 4005 stores into none, and
      // the last 0 lets the clearing use the password edit's own row.
      const Confirmation ask{password.text(), kPagePasswordInput, 0, kStrPasswordMismatch, edit, 0};
      if (!Confirm(ctx, page, ask)) return 1;
    }
    ItmClearStateFlags(ctx, kPgStatePasswordEdited);
  }
  const uint32_t type = PrintType(ctx);
  // Checked on OK and not while typing, because the test for an existing file needs the complete
  // name.
  if (type == kPrintTypeMerge) {
    WCHAR name[kMergePasteBytes + 1] = {};
    if (HWND window = ControlWindow(ctx, page, kCtlMergeName))
      GetWindowTextW(window, name, kMergePasteBytes + 1);
    if (const uint16_t refused = PgCheckJobMergeName(ctx, name)) {
      EnvWarningBox(ctx, page->window, refused);
      // The name is kept so that the user can correct it; a refused password, in contrast, is
      // emptied.
      FocusControl(ctx, page, kCtlMergeName);
      return 1;
    }
  }
  // The character set is recorded only when a name that belongs to the chosen print type was
  // really entered. For type 3, either the owner or the document name is enough.
  bool text = false;
  switch (type) {
    case kPrintTypeStored:
      text = EditHasText(ctx, page, kCtlOwner) || EditHasText(ctx, page, kCtlDocument);
      break;
    case kPrintTypeMerge: text = EditHasText(ctx, page, kCtlMergeName); break;
    case kPrintTypeFile8: text = EditHasText(ctx, page, kCtlFileName8); break;
    case kPrintTypeFile9: text = EditHasText(ctx, page, kCtlFileName9); break;
    case kPrintTypeFile10: text = EditHasText(ctx, page, kCtlFileName10); break;
    default: break;
  }
  if (text) ItmSetCharSetCode(ctx, kItmId_vdmCharSet);
  return 0;
}

int PrintTypePage(DriverContext* ctx, PageDesc* page, ControlDesc* control, uint32_t message,
                  WPARAM wparam, LPARAM lparam) {
  // A null control means the message is for the dialog itself, which is where OK and Cancel
  // arrive.
  if (!control) {
    if (message != WM_COMMAND) return 0;
    if (LOWORD(wparam) == IDOK) return OnPrintTypeOk(ctx, page);
    // Without this the flag would outlive the cancelled dialog, and the next OK would ask to
    // confirm a password nobody had touched.
    if (LOWORD(wparam) == IDCANCEL) ItmClearStateFlags(ctx, kPgStatePasswordEdited);
    return 0;
  }
  const uint16_t id = control->controlId;
  switch (message) {
    case WM_CHAR:
      return DropsQuote(id) && wparam == '"' ? 1 : 0;
    case WM_COMMAND: {
      const uint16_t code = UiGetNotifyCode(wparam);
      // An edit sends EN_UPDATE and then EN_CHANGE for one change, and both are stored.
      if (!IsPrintTypePassword(id) || (code != EN_CHANGE && code != EN_UPDATE)) return 0;
      UiStoreControlValue(ctx, page, control, wparam, lparam);
      // Notifications also come when the program fills the edit. Only a stored change in an edit
      // that is not greyed counts as the user's and makes OK ask for confirmation.
      const bool changed = control->row && (control->row->stateBits & kItmStateChangedMask);
      if (changed && !(control->state & kUiStateGreyMask))
        ItmAddStateFlags(ctx, kPgStatePasswordEdited);
      return 1;
    }
    case WM_PASTE:
      if (id == kCtlUserId) return PgIsPasteRefused(ctx, control->window, kUserIdPasteBytes, kPgPasteUserId);
      // Passwords have to be typed: a paste is dropped whatever it holds.
      if (IsPrintTypePassword(id)) return 1;
      if (const int bytes = QuotePasteBytes(id))
        return PgIsPasteRefused(ctx, control->window, bytes, kPgPasteNoQuote);
      return 0;
    default:
      return 0;
  }
}

// An Alert refused a change: the field the user goes back to.
void OnChangeRefused(DriverContext* ctx, PageDesc* page, WPARAM message_id) {
  // An unknown message gives string 0, which is not among the user-id alerts, so on the print-type
  // page it is treated as a password refusal.
  const MessageNameEntry* entry = ItmFindMessage(ctx, static_cast<uint32_t>(message_id));
  const uint16_t text = entry ? entry->stringId : 0;
  if (page->dialogId == kPagePrintType) {
    if (In(kUserIdAlertStrings, text)) {
      FocusControl(ctx, page, kCtlUserId);
    } else {
      // The refused password is emptied along with its setting, whereas a refused user id above
      // only gets the focus.
      const uint16_t edit = PrintTypePasswordEdit(PrintType(ctx));
      ClearEdit(ctx, page, edit, 0);
      FocusControl(ctx, page, edit);
    }
  } else if (page->dialogId == kPageAuthentication &&
             PgIsFeatureSupported(ctx, kFeatureJobInfoItems, 0)) {
    // Here the refused text stays in place and just its field is focused; other alerts move
    // nothing.
    if (text == kStrAuthUserRefused) FocusControl(ctx, page, kCtlAuthUser);
    if (text == kStrAuthPasswordRefused) FocusControl(ctx, page, kCtlAuthPassword);
  }
}

// ---- Page 1010: initial settings ----
int InitPage(DriverContext* ctx, PageDesc* page, ControlDesc* control, uint32_t message,
             WPARAM wparam, LPARAM) {
  if (!control) {
    // On this model label 2411 takes over the place and size of label 2540. It is done once, when
    // the dialog is set up and both windows exist.
    if (message == WM_INITDIALOG && PgModelNumber(ctx) == kModelMovedLabel) {
      HWND moved = ControlWindow(ctx, page, kCtlTrayLabelMoved);
      HWND place = ControlWindow(ctx, page, kCtlTrayLabelPlace);
      RECT r{};
      if (moved && place && GetWindowRect(place, &r)) {
        POINT corner{r.left, r.top};
        // GetWindowRect answers in screen coordinates while MoveWindow expects those of the
        // parent. Only the corner is converted, since width and height are differences and stay
        // the same.
        ScreenToClient(page->window, &corner);
        MoveWindow(moved, corner.x, corner.y, r.right - r.left, r.bottom - r.top, TRUE);
      }
    }
    return 0;
  }
  switch (control->controlId) {
    case kCtlInitOptionGroup:
      for (uint16_t label : kInitTrayLabels) {
        if (ControlDesc* shown = UiFindControl(ctx, page, label))
          UiDrawTrayLabelByTable(ctx, page, shown, message);
      }
      return 0;
    case kCtlInitPrintArea:
      if (message == WM_COMMAND && UiGetNotifyCode(wparam) == kNotifySelected && control->window) {
        const LRESULT row = SendMessageW(control->window, CB_GETCURSEL, 0, 0);
        const LRESULT data = row >= 0 ? SendMessageW(control->window, CB_GETITEMDATA, row, 0) : -1;
        // Both sides are compared as unsigned 32-bit values, so a sign-extended item value does
        // not look different. The old choice is still in the setting here, because this page has
        // not stored the new one, and the warning therefore appears only for a real change.
        if (row >= 0 && static_cast<uint64_t>(static_cast<uint32_t>(data)) !=
                            ItmGetControlShownValue(ctx, control))
          EnvWarningBox(ctx, page->window, kStrPrintAreaChanged);
      }
      return 0;
    case kCtlInitVersion:
      if (message == WM_COMMAND) {
        BidiRefreshVersions(ctx, page->window);
        PlgJcReadItemsOnce(ctx, kJcReadUserCode);
      }
      return 0;
    case kCtlInitOption:
      if (message != WM_COMMAND) return 0;
      // When the refresh fails, the bidirectional setting is set to 1 before the warning is shown.
      // The command counts as handled either way.
      if (!BidiRefreshWithWait(ctx, page->window)) {
        ItmSetValue(ctx, kItmId_vdmBiDirect, 1);
        BidiShowWarning(ctx, page->window);
      }
      return 1;
    case kCtlInitUserCode:
      // 0 means the connection was opened; only then is there something to set and to close.
      if (message == WM_COMMAND && PlgJcOpen(ctx) == 0) {
        PlgJcSetLanguage(ctx);
        PlgJcClose(ctx);
      }
      return 0;
    case kCtlInitFitPaper:
      // The text depends on the paper family in force, so it is set again at each paint of the
      // visible control instead of once at the start.
      if (message == WM_PAINT && control->window && IsWindowVisible(control->window)) {
        WCHAR text[kUiTextBufferChars] = {};
        UiLoadString(ctx, CapUsesLetterPaperFamily(ctx) ? kStrFitPaperLetter : kStrFitPaperA4, text,
                     kUiTextBufferChars, 1);
        SetWindowTextW(control->window, text);
      }
      return 0;
    case kCtlUserId:
      if (message == WM_PASTE)
        return PgIsPasteRefused(ctx, control->window, kUserIdPasteBytes, kPgPasteUserId);
      return 0;
    default:
      return UiDrawTrayLabelByTable(ctx, page, control, message);
  }
}

// ---- Page 1015: output-tray names ----
int PrintPostPage(DriverContext* ctx, PageDesc* page, ControlDesc* control, uint32_t message,
                  WPARAM wparam, LPARAM lparam) {
  if (!control) return 0;
  // Turns the control number into a tray: 2197 has offset 4 and is tray 3. Numbers below 2193,
  // above 2209 or at an odd offset are not name edits.
  const int offset = control->controlId - kCtlTrayNameFirst;
  if (offset < 0 || offset >= 2 * kTrayNameCount || offset % 2) return 0;
  switch (message) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // The item holds the tray, 1 to 9, whose name is being edited, and 0 when none is. When the
      // focus moves between two edits the old one loses it first, so the new tray's number is what
      // remains.
      ItmSetValue(ctx, kItmId_wdmPrintPostTrayNo,
                  message == WM_SETFOCUS ? static_cast<uint64_t>(offset / 2 + 1) : 0);
      UiRefreshPage(ctx, page, 0);
      return 0;
    case WM_COMMAND:
      if (UiGetNotifyCode(wparam) != EN_CHANGE) return 0;
      // Stored before the lists are rebuilt, so that they can show the name just typed.
      UiStoreControlValue(ctx, page, control, wparam, lparam);
      UiRefreshOutputTrayLists(ctx);
      return 1;
    default:
      return 0;
  }
}

// ---- Pages 1025 and 4027: version ----
void OnVersionInit(DriverContext* ctx) {
  // A DummyVersion in the driver's ini file replaces the version for as long as the dialog shows
  // it. The real one is kept in the work area, and OnVersionOk puts it back.
  WCHAR dummy[kDummyVersionChars] = {};
  EnvIniGetString(u"common", u"DummyVersion", u"", dummy, kDummyVersionChars,
                  EnvGetDriverDirIniPath(ctx));
  char* saved = ctx->work->savedDriverVersion;
  // An empty saved text is the sign for OnVersionOk that nothing was replaced, so it must be
  // cleared even when no dummy is set.
  std::memset(saved, 0, kWorkSavedVersionBytes);
  if (!dummy[0]) return;
  SettingItem* row = ItmFindById(ctx, kItmId_wdmDriverVersion);
  if (const uint8_t* now = ItmGetItemAddress(ctx, row)) {
    std::memcpy(saved, now, kWorkSavedVersionBytes - 1);
    saved[kWorkSavedVersionBytes - 1] = 0;
  }
  // Comes after the copy above, since it overwrites the text that had to be saved.
  ItmSetItemText(ctx, row, dummy);
}

void OnVersionOk(DriverContext* ctx) {
  char* saved = ctx->work->savedDriverVersion;
  // No dummy was shown, so the setting still holds the real version.
  if (!saved[0]) return;
  char text[kWorkSavedVersionBytes] = {};
  std::memcpy(text, saved, kWorkSavedVersionBytes);
  // For this text item the 64-bit value carries the address of the text.
  ItmSetValue(ctx, kItmId_wdmDriverVersion, reinterpret_cast<uint64_t>(text));
  // Clearing the saved text keeps a second OK from restoring it again.
  std::memset(saved, 0, kWorkSavedVersionBytes);
}

int VersionPage(DriverContext* ctx, PageDesc* page, ControlDesc* control, uint32_t message,
                WPARAM wparam) {
  if (control) {
    // The list is filled when it is painted; other messages to it, and other controls, go to the
    // engine.
    if (control->controlId != kCtlVersionList || message != WM_PAINT) return 0;
    PgBuildSettingsSummary(ctx, page, control);
    return 1;
  }
  if (message == WM_INITDIALOG) OnVersionInit(ctx);
  if (message == WM_COMMAND && LOWORD(wparam) == IDOK) OnVersionOk(ctx);
  return 0;
}

// ---- Page 1065: hidden functions; page 4029: disk limit ----
// Writes a DWORD of printer data, or deletes it for 0; false (and the system's text shown)
// when the spooler refuses.
bool PutFlag(DriverContext* ctx, HWND owner, const WCHAR* name, uint64_t value) {
  DWORD error = ERROR_SUCCESS;
  if (value) {
    DWORD data = static_cast<DWORD>(value);
    error = SetPrinterDataW(ctx->printer, const_cast<LPWSTR>(name), REG_DWORD,
                            reinterpret_cast<LPBYTE>(&data), sizeof data);
  } else {
    error = DeletePrinterDataW(ctx->printer, const_cast<LPWSTR>(name));
    // A value that was not there already is what a flag of 0 asks for.
    if (error == ERROR_FILE_NOT_FOUND) error = ERROR_SUCCESS;
  }
  if (error == ERROR_SUCCESS) return true;
  EnvShowSystemErrorBox(ctx, error, owner);
  return false;
}

// A printer-data value as it was before a change, to put back when a later write fails.
struct KeptValue {
  DWORD error = ERROR_SUCCESS;  // of the read; ERROR_FILE_NOT_FOUND: the value was absent
  DWORD type = REG_NONE;
  DWORD size = 0;
  // A value longer than this makes the read fail with ERROR_MORE_DATA, and KeepValue then refuses
  // the change, because a partial copy could not be put back.
  BYTE data[256] = {};
};

// Reads name into kept; false (and the system's text shown) when it cannot be read, so that
// nothing is written that could not be put back.
bool KeepValue(DriverContext* ctx, HWND owner, const WCHAR* name, KeptValue* kept) {
  DWORD needed = 0;
  kept->error = GetPrinterDataW(ctx->printer, const_cast<LPWSTR>(name), &kept->type, kept->data,
                                sizeof kept->data, &needed);
  if (kept->error == ERROR_SUCCESS) kept->size = needed;
  // An absent value is a state that can be restored too, by deleting whatever was written.
  if (kept->error == ERROR_SUCCESS || kept->error == ERROR_FILE_NOT_FOUND) return true;
  EnvShowSystemErrorBox(ctx, kept->error, owner);
  return false;
}

// Best effort: the failure that made this necessary has been shown already.
void PutBackValue(DriverContext* ctx, const WCHAR* name, KeptValue* kept) {
  // Deletes a value that did not exist before; otherwise the old bytes are written with their old
  // type, which need not be a DWORD.
  if (kept->error == ERROR_FILE_NOT_FOUND)
    DeletePrinterDataW(ctx->printer, const_cast<LPWSTR>(name));
  else
    SetPrinterDataW(ctx->printer, const_cast<LPWSTR>(name), kept->type, kept->data, kept->size);
}

int OnHiddenFuncOk(DriverContext* ctx, PageDesc* page) {
  // The two flags go together: a refused second one takes the first back.
  KeptValue vmf;
  // Read before anything is written, so a failure here leaves the printer data untouched.
  if (!KeepValue(ctx, page->window, u"VMFSave", &vmf)) return 1;
  if (!PutFlag(ctx, page->window, u"VMFSave", ItmGetValue(ctx, kItmId_vdmHidden2Func3, nullptr)))
    return 1;
  if (!PutFlag(ctx, page->window, u"VDFSave", ItmGetValue(ctx, kItmId_vdmHidden2Func4, nullptr))) {
    PutBackValue(ctx, u"VMFSave", &vmf);
    return 1;
  }
  // The disk limit is asked only when its function is switched on. Cancelling that dialog keeps
  // this one open, so the user can switch the function off or try again.
  if (ItmGetValue(ctx, kItmId_vdmHidden2Func5, nullptr) &&
      UiRunSubDialog(ctx, page->window, kPageDiskLimit, kModalDialog) == IDCANCEL) {
    UiRefreshPage(ctx, page, 1);
    return 1;
  }
  return 0;
}

int OnDiskLimitOk(DriverContext* ctx, PageDesc* page) {
  const auto space = static_cast<uint32_t>(ItmGetValue(ctx, kItmId_vdmDiskSpace, nullptr));
  // No limit has been entered: the field is focused and the dialog stays open. A limit of 0 is a
  // real value here and is written, unlike the 0 of PutFlag, which deletes.
  if (space == kDiskSpaceUnset) {
    FocusControl(ctx, page, kCtlDiskLimit);
    return 1;
  }
  DWORD data = space;
  const DWORD error = SetPrinterDataW(ctx->printer, const_cast<LPWSTR>(u"DiskLimit"), REG_DWORD,
                                      reinterpret_cast<LPBYTE>(&data), sizeof data);
  if (error == ERROR_SUCCESS) return 0;
  EnvShowSystemErrorBox(ctx, error, page->window);
  return 1;
}

// ---- Page 4019: authentication and network key ----
int OnAdvancedApply(DriverContext* ctx, PageDesc* page) {
  // The sheet sends PSN_APPLY to pages other than the one in view as well, so the page shown is
  // looked up first. It is the one refreshed after a refusal, with this page as the substitute
  // when it cannot be found.
  HWND sheet = GetParent(page->window);
  HWND current_window =
      sheet ? reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)) : nullptr;
  PageDesc* current = UiFindPageByHwnd(ctx, current_window);
  PageDesc* refreshed = current ? current : page;
  // The page's own feature: a change its rules refuse keeps the sheet on the page.
  for (int i = 0; ControlDesc* own = UiGetPageControl(page, i); ++i) {
    // Only controls that carry the page's own number and have a feature are tried; the first
    // refusal ends the apply.
    if (own->uiNumber != static_cast<int16_t>(page->uiNumber) || !own->feature) continue;
    if (UiApplyControlChange(ctx, page, own,
                             static_cast<uint32_t>(ItmGetControlShownValue(ctx, own)), 0)) {
      UiRefreshPage(ctx, refreshed, 1);
      // The sheet reads its answer from DWLP_MSGRESULT, and the 1 returned below says that it was
      // set. This value stops the apply and leaves the sheet on the page in view.
      SetWindowLongPtrW(page->window, DWLP_MSGRESULT, PSNRET_INVALID_NOCHANGEPAGE);
      return 1;
    }
  }
  // 0 accepts the apply. It is set here so that both successful ends below can simply return, and
  // a refusal further down overwrites it.
  SetWindowLongPtrW(page->window, DWLP_MSGRESULT, 0);
  // The key matters only with authentication and its secure mode both on and a key entered.
  // Otherwise there is nothing to confirm, and the edited flag is dropped.
  if (!ItmGetValue(ctx, kItmId_vdmPrnFuncAuthenticationMode, nullptr) ||
      !ItmGetValue(ctx, kItmId_vdmPrnFuncAuthenticationSecureMode, nullptr) ||
      !HasText(ctx, kItmId_wdmAuthenticationNetworkKey)) {
    ItmClearStateFlags(ctx, kPgStateNetworkKeyEdited);
    return 0;
  }
  Scratch key(kNetworkKeyChars * static_cast<int>(sizeof(WCHAR)));
  bool confirmed = false;
  // Without the buffer the key cannot be compared, so confirmed stays false and the apply is
  // refused like a mismatch.
  if (!key.ok()) {
    OutOfMemory(ctx, page->window);
  } else {
    ItmGetItemText(ctx, ItmFindById(ctx, kItmId_wdmAuthenticationNetworkKey), key.text(),
                   kNetworkKeyChars);
    // The field is focused only when this page is the one shown.
    const uint16_t field = current == page ? kCtlNetworkKey : 0;
    const Confirmation ask{key.text(), kPageNetworkKeyInput, kItmId_wdmChkAuthenticationNetworkKey,
                           kStrNetworkKeyMismatch, field, kItmId_wdmAuthenticationNetworkKey};
    confirmed = Confirm(ctx, page, ask);
    // Confirm was given no field in this case, so the key's edit on the hidden page is emptied
    // here, without moving the focus.
    if (!confirmed && !field) ClearEdit(ctx, page, kCtlNetworkKey, kItmId_wdmAuthenticationNetworkKey);
  }
  if (confirmed) {
    ItmClearStateFlags(ctx, kPgStateNetworkKeyEdited);
    return 0;
  }
  // The edited flag is left set, so the next Apply asks for the key again.
  UiRefreshPage(ctx, refreshed, 1);
  SetWindowLongPtrW(page->window, DWLP_MSGRESULT, PSNRET_INVALID_NOCHANGEPAGE);
  return 1;
}

int AdvancedPage(DriverContext* ctx, PageDesc* page, ControlDesc* control, uint32_t message,
                 WPARAM wparam, LPARAM lparam) {
  if (!control) {
    if (message != WM_NOTIFY) return 0;
    UiShowControlHint(ctx, nullptr, page->window, 0, 0);
    const auto* header = reinterpret_cast<const NMHDR*>(lparam);
    if (!header) return 0;
    // The sheet was cancelled, so the edit of the key no longer needs a confirmation.
    if (header->code == PSN_RESET) ItmClearStateFlags(ctx, kPgStateNetworkKeyEdited);
    // An apply that did not involve the key's field is left to the engine.
    if (header->code == PSN_APPLY && (ItmGetStateFlags(ctx) & kPgStateNetworkKeyEdited))
      return OnAdvancedApply(ctx, page);
    return 0;
  }
  if (control->controlId == kCtlNetworkKey) {
    switch (message) {
      case WM_CHAR: return OutsidePrintable(wparam) ? 1 : 0;
      // The key counts as edited as soon as its field gets the focus, even if nothing is typed
      // afterwards.
      case WM_SETFOCUS: ItmAddStateFlags(ctx, kPgStateNetworkKeyEdited); return 0;
      case WM_PASTE: return 1;
      case WM_COMMAND: {
        const uint16_t code = UiGetNotifyCode(wparam);
        if (code != EN_CHANGE && code != EN_UPDATE) return 0;
        UiStoreControlValue(ctx, page, control, wparam, lparam);
        return 1;
      }
      default: return 0;
    }
  }
  // The other controls are treated as check boxes, so only a command from one with a window is of
  // interest.
  if (message != WM_COMMAND || !control->window) return 0;
  // A box whose tick already matches its setting has nothing to store.
  const bool ticked = SendMessageW(control->window, BM_GETCHECK, 0, 0) == BST_CHECKED;
  const uint64_t shown = ItmGetControlShownValue(ctx, control);
  // Stores only when box and setting disagree: ticked with 0, or unticked with 1. A command that
  // arrives after the two already match falls through to the engine.
  if ((ticked && shown == 0) || (!ticked && shown == 1)) {
    UiStoreControlValue(ctx, page, control, wparam, lparam);
    return 1;
  }
  return 0;
}

// ---- Page 4022: user authentication ----
int OnAuthenticationOk(DriverContext* ctx, PageDesc* page) {
  // The change rules come first, so the user is not asked to confirm a password for settings that
  // are refused anyway.
  if (OkChangeRefused(ctx, page)) return 1;
  // With authentication off or no password entered, no confirmation is needed.
  if (ItmGetValue(ctx, kItmId_vdmPrnFuncAuthenticationMode, nullptr) &&
      HasText(ctx, kItmId_wdmAuthenticationPassword)) {
    Scratch password(kAuthPasswordChars * static_cast<int>(sizeof(WCHAR)));
    if (!password.ok()) {
      OutOfMemory(ctx, page->window);
      return 1;
    }
    ItmGetItemText(ctx, ItmFindById(ctx, kItmId_wdmAuthenticationPassword), password.text(),
                   kAuthPasswordChars);
    const Confirmation ask{password.text(), kPageAuthPasswordInput,
                           kItmId_wdmChkAuthenticationPassword, kStrAuthPasswordMismatch,
                           kCtlAuthPassword, kItmId_wdmAuthenticationPassword};
    if (!Confirm(ctx, page, ask)) return 1;
  }
  // Which of the two texts exist decides below whether each is sent or cleared. It is read after
  // the confirmation, which empties the password when it fails.
  const uint32_t present = ItmGetAuthTextMask(ctx, kItmAuthUserName | kItmAuthPassword);
  PlgJcOpen(ctx);
  if (present & kItmAuthUserName) {
    PlgJcSetItems(ctx, kPlgJcMaskAuthUserName);
    ItmSetAuthCharSets(ctx, kItmAuthUserName);
  } else {
    // Without a user name the request is sent instead of the item, and the item is emptied
    // afterwards.
    PlgJcSendRequest(ctx, kJcRequestUserName);
    ClearItemText(ctx, kItmId_wdmAuthenticationUserName);
  }
  if (present & kItmAuthPassword) {
    PlgJcSetItems(ctx, kPlgJcMaskAuthPassword);
    ItmSetAuthCharSets(ctx, kItmAuthPassword);
  } else {
    // Emptied before it is set, so what is passed on is the empty password; the user name above
    // needs no such order, as its item is not sent.
    ClearItemText(ctx, kItmId_wdmAuthenticationPassword);
    PlgJcSetItems(ctx, kPlgJcMaskAuthPassword);
  }
  PlgJcClose(ctx);
  return 0;
}

int AuthenticationPage(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                       uint32_t message, WPARAM wparam) {
  if (!control)
    return message == WM_COMMAND && LOWORD(wparam) == IDOK ? OnAuthenticationOk(ctx, page) : 0;
  const uint16_t id = control->controlId;
  if (message == WM_CHAR) {
    // The user name and the password follow different character rules, the same kinds the paste
    // check and the confirmation dialog use.
    if (id == kCtlAuthUser) return RefusedByKind(wparam, 1) ? 1 : 0;
    if (id == kCtlAuthPassword) return RefusedByKind(wparam, 2) ? 1 : 0;
  }
  if (message == WM_PASTE) {
    if (id == kCtlAuthUser)
      return PgIsPasteRefused(ctx, control->window, kAuthUserPasteBytes, kPgPasteAuthUser);
    // A pasted password is dropped unread, while a pasted user name is let through if its
    // characters are allowed.
    if (id == kCtlAuthPassword) return 1;
  }
  return 0;
}

bool IsOk(ControlDesc* control, uint32_t message, WPARAM wparam) {
  // OK counts only as the dialog's own message, without a control, so that it is acted on once.
  return !control && message == WM_COMMAND && LOWORD(wparam) == IDOK;
}

}  // namespace

int PgMiscPageHandler(DriverContext* ctx, PageDesc* page, ControlDesc* control, uint32_t message,
                      WPARAM wparam, LPARAM lparam) {
  if (!ctx || !ctx->work || !page) return 0;
  // Taken before the command filter and the page switch, because wparam holds a message number
  // here and not a control number.
  if (message == kUiMsgChangeRefused) {
    OnChangeRefused(ctx, page, wparam);
    return 1;
  }
  const uint16_t id = control ? control->controlId : 0;
  // A command reaches every control of the page; only the control it names acts on it (a
  // neighbour that stored and refreshed first would put the named control back).
  if (control && message == WM_COMMAND && LOWORD(wparam) != id) return 0;
  switch (page->dialogId) {
    case kPagePreset:
    case kPageBasic:
      if (!control || message != WM_COMMAND || UiGetNotifyCode(wparam) != kNotifySelected ||
          !In(kPaperControls, id))
        return 0;
      // The order matters: the choice is stored, then Apply is enabled, and the refresh comes last
      // so that it shows the stored value.
      UiStoreControlValue(ctx, page, control, wparam, lparam);
      if (HWND sheet = GetParent(page->window))
        SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(page->window), 0);
      UiRefreshPage(ctx, page, 1);
      return 1;
    case kPageFinish: {
      if (!control || id != kCtlFinishDefault || message != WM_COMMAND ||
          !PgIsFeatureSupported(ctx, kFeatureSettingsLock, 0))
        return 0;
      UiStoreControlValue(ctx, page, control, wparam, lparam);
      // Read after the store above, so it reflects the box just clicked. With the lock on, the
      // change rules of staple and punch are run for whichever of the two functions is selected.
      if (ItmGetValue(ctx, kItmId_vdmLock000InfoBitDefault, nullptr)) {
        const ControlDesc* staple = UiFindControl(ctx, page, kCtlStapleType);
        const ControlDesc* punch = UiFindControl(ctx, page, kCtlPunchType);
        if (staple && staple->feature && ItmGetValue(ctx, kItmId_vdmFuncSelectStaple, nullptr))
          MdlRunChangeTransacts(staple->feature, ctx);
        if (punch && punch->feature && ItmGetValue(ctx, kItmId_vdmFuncSelectPunch, nullptr))
          MdlRunChangeTransacts(punch->feature, ctx);
      }
      return 1;
    }
    case kPageInit:
      return InitPage(ctx, page, control, message, wparam, lparam);
    case kPagePrintPost:
      return PrintPostPage(ctx, page, control, message, wparam, lparam);
    case kPagePrintType:
      return PrintTypePage(ctx, page, control, message, wparam, lparam);
    case kPageVersion:
    case kPageVersion2:
      return VersionPage(ctx, page, control, message, wparam);
    case kPageUserCodeInput:
      // A No from the confirmation dialog keeps the code dialog open; every other answer lets it
      // close.
      return IsOk(control, message, wparam) &&
                     UiRunSubDialog(ctx, page->window, kPageUserCodeConfirm, kModalDialog) == IDNO
                 ? 1
                 : 0;
    case kPageHiddenFunc:
      return IsOk(control, message, wparam) ? OnHiddenFuncOk(ctx, page) : 0;
    case kPageDiskLimit:
      if (IsOk(control, message, wparam)) return OnDiskLimitOk(ctx, page);
      return id == kCtlDiskLimit && message == WM_PASTE ? 1 : 0;
    case kPagePasswordInput:
      // The capture does not handle the message: OK carries no control, so the code below is
      // passed over and 0 lets the dialog close.
      if (IsOk(control, message, wparam)) CaptureConfirmation(ctx, page, kCtlPasswordConfirm);
      // The confirmation must hold a whole password, but its bound item is shorter: the edit
      // takes the password's length and neither stores into nor shows from that item.
      if (id == kCtlPasswordConfirm) {
        if (message == WM_INITDIALOG) {
          // The limit leaves out the terminator: 8 characters, as many as the password read on the
          // print-type page can have.
          if (control->window) SendMessageW(control->window, EM_LIMITTEXT, kPrintPasswordChars - 1, 0);
          return 1;
        }
        if (message == WM_COMMAND || message == WM_PAINT) return 1;
      }
      return 0;
    case kPageAdvanced:
      if (!PgIsFeatureSupported(ctx, kFeatureJobInfoItems, 0)) return 0;
      return AdvancedPage(ctx, page, control, message, wparam, lparam);
    case kPageAuthPasswordInput:
      if (IsOk(control, message, wparam)) CaptureConfirmation(ctx, page, kCtlAuthPasswordConfirm);
      // The same filter as in the password field, so every password that could be typed there can
      // be repeated here.
      return id == kCtlAuthPasswordConfirm && message == WM_CHAR && RefusedByKind(wparam, 2) ? 1 : 0;
    case kPageNetworkKeyInput:
      if (IsOk(control, message, wparam)) CaptureConfirmation(ctx, page, kCtlNetworkKeyConfirm);
      // Uses the filter of the key field, for the same reason as the password confirmation above.
      return id == kCtlNetworkKeyConfirm && message == WM_CHAR && OutsidePrintable(wparam) ? 1 : 0;
    case kPageAuthentication:
      if (!PgIsFeatureSupported(ctx, kFeatureJobInfoItems, 0)) return 0;
      return AuthenticationPage(ctx, page, control, message, wparam);
    default:
      return 0;
  }
}

int PgMiscControlHandler(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                         uint32_t message, WPARAM wparam, LPARAM lparam, void*) {
  return PgMiscPageHandler(ctx, page, control, message, wparam, lparam);
}

int PgMiscPageBuiltInFunc(DriverContext* ctx, uint16_t number, void* priv) {
  constexpr uint16_t kFuncRefreshVersions = 250;
  constexpr uint16_t kFuncCommandAlert = 324;
  // Without a context or work area the two functions below cannot run, so the common function gets
  // the call.
  if (!ctx || !ctx->work) return PgMiscBuiltInFunc(ctx, number, priv);
  PageDesc* current = UiFindPage(ctx, static_cast<uint16_t>(ctx->pageId));
  if (number == kFuncRefreshVersions) {
    // The version refresh needs the open page's window and is skipped without one; the user-code
    // read takes place either way.
    if (current) BidiRefreshVersions(ctx, current->window);
    PlgJcReadItemsOnce(ctx, kJcReadUserCode);
    return 1;
  }
  if (number == kFuncCommandAlert) {
    // The alert belongs to the control whose command came last on the open page. Without such a
    // control, or without a feature on it, nothing is shown, yet the function counts as handled.
    ControlDesc* sender = current ? UiFindControl(ctx, current, ctx->work->lastCommand) : nullptr;
    if (sender && sender->feature) UiShowFeatureAlert(ctx, current, sender->feature);
    return 1;
  }
  return PgMiscBuiltInFunc(ctx, number, priv);
}

int PgMiscPageEventHook(DriverContext* ctx, uint32_t code, void* record, void* priv) {
  // Other events go to the common hook; this one is always answered with 1, even when a check
  // below ends it early.
  if (code != kUcfEvShiftCtrlDoubleClick) return PgMiscEventHook(ctx, code, record, priv);
  auto* clicked = static_cast<UcfPageControlRecord*>(record);
  if (!ctx || !ctx->work || !clicked || !clicked->page) return 1;
  if (ItmGetValue(ctx, kItmId_vdmCallSrc, nullptr) != 1) return 1;
  PageDesc* page = clicked->page;
  UiRunSubDialog(ctx, page->window, kPageHiddenFunc, kModalDialog);
  // Enables Apply after the dialog, whatever its answer was. The sheet is given its current page,
  // which it names itself, and not the window of the page that was clicked.
  if (ctx->work->sheetApplyState == 1 && page->window) {
    if (HWND sheet = GetParent(page->window)) {
      const LRESULT current = SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
      SendMessageW(sheet, PSM_CHANGED, static_cast<WPARAM>(current), 0);
    }
  }
  return 1;
}

namespace {
// The initialiser registers the module's hooks when the library is loaded, before any page is
// opened. The variable exists only for that call, and its value is not used.
[[maybe_unused]] const int kHooked = PgSetModuleWindowHooks(
    kPgModuleMisc, PgMiscPageBuiltInFunc, PgMiscControlHandler, PgMiscPageEventHook);
}  // namespace
