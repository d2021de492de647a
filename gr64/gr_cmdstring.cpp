// Command-string expansion of the model's command groups: the relocated command nodes are
// walked once into a text sink; the record writer's measuring and writing calls share the text.
#include "gr64/gr_cmdstring.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/base/context.h"
#include "common/items/itm_stack.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_eval.h"
#include "common/model/mdl_fonts.h"
#include "common/model/mdl_image.h"
#include "common/model/mdl_parse.h"
#include "common/model/mdl_query.h"
#include "common/store/env_lang.h"
#include "common/store/env_paths.h"
#include "common/store/env_prndata.h"
#include "gr64/gr_colourfile.h"
#include "gr64/gr_escape.h"
#include "ui64/pages/common/pg_services.h"
#include "vxp/eng.h"
#include "vxp/gdi.h"

#include "common/items/itm_ids.h"

namespace {

// Path-like texts (ini path, log file, driver directory) are at most this many bytes.
constexpr size_t kPathBytes = 260;
// One more than kPathBytes, for the terminating zero of a wide text.
constexpr int kPathChars = 261;
// Font and face names: 32 ANSI bytes at most.
constexpr size_t kFontNameBytes = 32;
// The chapter lines' distinct trays: wdmChapterTrayMax, and never more than this.
constexpr int kMaxChapterTrays = 64;

// The image holds its addresses as 64-bit integers. A 0 becomes a null pointer, which is what the
// null tests in the callers below rely on.
template <typename T>
const T* At(uint64_t address) {
  return reinterpret_cast<const T*>(static_cast<uintptr_t>(address));
}

// A wide text as ANSI of at most `max_bytes` bytes, cleaned for a printer-command line.
std::string CleanAnsi(const WCHAR* wide, size_t max_bytes) {
  // The capacity is max_bytes plus the terminating zero, capped at the buffer: 260 gives 261, 32
  // gives 33, and the page form's 520 gives 521, the whole buffer. Raising a caller's limit above
  // 520 has no effect unless the buffer grows too. A null or empty text gives an empty string,
  // which most callers take as "write nothing".
  if (wide == nullptr || wide[0] == 0) return {};
  char buffer[kPathBytes * 2 + 1] = {};
  size_t capacity = std::min(max_bytes + 1, sizeof(buffer));
  EnvWideToAnsi(buffer, capacity, wide, static_cast<int>(capacity));
  size_t n = strnlen(buffer, capacity - 1);
  GrPjlCleanText(buffer, n);
  return std::string(buffer, n);
}

// The value is cut to its low 32 bits and printed as signed, so 0xFFFFFFFF comes out as "-1". The
// longest result, "-2147483648", fits the buffer easily.
std::string Decimal(int64_t value) {
  char text[24];
  int n = std::snprintf(text, sizeof(text), "%d", static_cast<int32_t>(static_cast<uint32_t>(value)));
  return std::string(text, static_cast<size_t>(n));
}

ImgFeature FeatureOf(const FeatureNode* feature) { return MdlImgRead<ImgFeature>(feature); }

// Null when the feature has no command record; GrEmitAffixed then writes the bare text without a
// prefix or suffix.
const OptionCommandRecord* CommandOf(const FeatureNode* feature) {
  return At<OptionCommandRecord>(FeatureOf(feature).command);
}

void EmitAffixedString(const FeatureNode* feature, const std::string& text, GrTextSink* out) {
  GrEmitAffixed(CommandOf(feature), text.data(), text.size(), out);
}

// The option record whose 16-bit id equals id; null when none.
const void* FindOption(const FeatureNode* feature, uint64_t id) {
  // Options form a linked list that ends at address 0. Both sides are cut to 16 bits before
  // comparing, so a value of 0x10005 finds option 5. With duplicate ids the first in the list
  // wins.
  for (uint64_t at = FeatureOf(feature).options; at != 0;) {
    ImgOption option = MdlImgRead<ImgOption>(At<void>(at));
    if ((option.optionId & 0xFFFF) == (id & 0xFFFF)) return At<void>(at);
    at = option.next;
  }
  return nullptr;
}

// A missing option or a null text writes nothing at all, not even the affixes. An empty text that
// is not null still writes the affixes, which is how an option can consist of its command alone.
void EmitOptionText(const FeatureNode* feature, uint64_t id, GrTextSink* out) {
  const void* option = FindOption(feature, id);
  if (option == nullptr) return;
  const char* text = At<char>(MdlImgRead<ImgOption>(option).text);
  if (text == nullptr) return;
  GrEmitAffixed(CommandOf(feature), text, std::strlen(text), out);
}

// The page form: the option of the value, written as the localized text of the override row
// whose key is the option's id when there is one (an application may have sent it), else as
// the option's own text. An option without a text writes nothing, override or not.
void EmitPageForm(DriverContext* ctx, const FeatureNode* feature, uint64_t id, GrTextSink* out) {
  const void* option = FindOption(feature, id);
  if (option == nullptr) return;
  ImgOption record = MdlImgRead<ImgOption>(option);
  const char* text = At<char>(record.text);
  if (text == nullptr) return;
  WCHAR localized[kEscTextChars] = {};
  const auto key = static_cast<uint16_t>(record.optionId);
  // The override replaces the text and nothing else: the feature's affixes surround it just as
  // they would the option's own text. A result other than 1 falls through to the option's text.
  if (GrGetOverrideText(ctx, key, localized, kEscTextChars) == 1) {
    // 260 characters may take twice as many bytes in a double-byte code page.
    EmitAffixedString(feature, CleanAnsi(localized, 2 * kPathBytes), out);
    return;
  }
  GrEmitAffixed(CommandOf(feature), text, std::strlen(text), out);
}

// A Boolean feature's options address leads to a single ImgBoolean record, not to a list, so
// FindOption must not be used on it. Any value other than 0 selects the true text.
const char* BooleanText(const FeatureNode* feature, uint64_t value) {
  uint64_t record = FeatureOf(feature).options;
  if (record == 0) return nullptr;
  ImgBoolean b = MdlImgRead<ImgBoolean>(At<void>(record));
  return At<char>(value != 0 ? b.trueText : b.falseText);
}

void EmitBoolean(const FeatureNode* feature, uint64_t value, GrTextSink* out) {
  const char* text = BooleanText(feature, value);
  if (text != nullptr) GrEmitAffixed(CommandOf(feature), text, std::strlen(text), out);
}

// Multiplier and divisor of a Numeric feature: the value record's last two numbers. False
// without a record or when either is 0 (a damaged or unfinished model: nothing is written).
bool ScaleOf(const FeatureNode* feature, int64_t* multiplier, int64_t* divisor) {
  // The outputs are set only on success. Refusing a zero divisor here is what lets both callers
  // divide without a test of their own.
  uint64_t record = FeatureOf(feature).options;
  if (record == 0) return false;
  NumericValueRecord r = MdlImgRead<NumericValueRecord>(At<void>(record));
  if (r.extra1 == 0 || r.extra2 == 0) return false;
  *multiplier = r.extra1;
  *divisor = r.extra2;
  return true;
}

int64_t Signed(uint64_t value, const SettingItem* row) {
  // i16 items come sign-extended already; computing in signed 64 bits keeps negative margins.
  (void)row;
  return static_cast<int64_t>(value);
}

// ---- Special kinds ----

void EmitTime(DriverContext*, const FeatureNode* feature, GrTextSink* out) {
  // Writes two pieces: a complete DATE line of its own, then the quoted time between the feature's
  // affixes. The date has to come first, because the affixes belong to the time. The remainders
  // hold the year to four digits and the other numbers to two, so the line lengths are fixed and
  // the buffer suffices.
  ENG_TIME_FIELDS t{};
  EngQueryLocalTime(&t);
  char line[64];
  int n = std::snprintf(line, sizeof(line), "@PJL SET DATE = \"%04u/%02u/%02u\" \r\n",
                        static_cast<unsigned>(t.usYear) % 10000, t.usMonth % 100u, t.usDay % 100u);
  GrEmitText(out, line, static_cast<size_t>(n));
  n = std::snprintf(line, sizeof(line), "\"%02u:%02u:%02u\"", t.usHour % 100u, t.usMinute % 100u,
                    t.usSecond % 100u);
  GrEmitAffixed(CommandOf(feature), line, static_cast<size_t>(n), out);
}

// The value is in 1/1200 inch steps once scaled, and becomes dots of the destination resolution.
// For example, value 100 with multiplier 1, divisor 1 and resolution 600 gives 100 x 600 / 1200 =
// 50. The division comes last so that a fraction is lost once, and it truncates towards zero.
void EmitScaled(DriverContext* ctx, const SettingItem* row, uint64_t value,
                const FeatureNode* feature, GrTextSink* out) {
  int64_t multiplier = 0;
  int64_t divisor = 0;
  if (!ScaleOf(feature, &multiplier, &divisor)) return;
  int64_t resolution = static_cast<int64_t>(ItmGetValue(ctx, kItmId_vdmDstResolutionW, nullptr));
  int64_t r = Signed(value, row) * multiplier * resolution / (divisor * 1200);
  // Shift direction 2 negates the X margin, 3 the Y margin and 4 both, so the 50 above becomes -50
  // for X under direction 2 or 4. A plain margin row is not affected by the direction.
  uint64_t direction = ItmGetValue(ctx, kItmId_vdmShiftDir, nullptr);
  if ((row->textKind == kItmTextShiftMarginX && (direction == 2 || direction == 4)) ||
      (row->textKind == kItmTextShiftMarginY && (direction == 3 || direction == 4))) {
    r = -r;
  }
  EmitAffixedString(feature, Decimal(r), out);
}

// The driver name goes out as a separate PJL line, and the printer name as the feature's own text.
// The quotes are added after CleanAnsi, which turns quotes inside a name into spaces; the other
// way round the enclosing quotes would be lost. Either name may be empty, and then its part is
// left out without affecting the other.
void EmitDeviceName(DriverContext* ctx, const FeatureNode* feature, GrTextSink* out) {
  std::string driver = CleanAnsi(EnvGetDriverName(ctx), kPathBytes);
  if (!driver.empty()) GrEmitPjlLine("VRAXDRIVERNAME", ("\"" + driver + "\"").c_str(), out);
  std::string printer = CleanAnsi(EnvGetPrinterName(ctx), kPathBytes);
  if (!printer.empty()) EmitAffixedString(feature, "\"" + printer + "\"", out);
}

// Printer data "LogFileName"; kind 7 names the log's DLL instead.
void EmitLogFile(DriverContext* ctx, bool as_dll, const FeatureNode* feature, GrTextSink* out) {
  WCHAR name[kPathChars] = {};
  if (!EnvGetPrinterData(ctx->printer, name, sizeof(name), u"LogFileName")) return;
  // The stored value may fill the buffer without a terminating zero, and the length loop below
  // depends on finding one.
  name[kPathChars - 1] = 0;
  size_t n = 0;
  while (name[n] != 0) ++n;
  // The last three characters become "DLL" (replaced in the wide text: no character split).
  if (as_dll && n > 3) {
    name[n - 3] = u'D';
    name[n - 2] = u'L';
    name[n - 1] = u'L';
  }
  std::string text = CleanAnsi(name, kPathBytes);
  if (!text.empty()) EmitAffixedString(feature, text, out);
}

// Writes the item's text without dashes and parentheses, so "(03) 12-34" becomes "03 1234"; spaces
// stay. A text with nothing left after this writes no affixes either.
void EmitStripped(DriverContext* ctx, const SettingItem* row, const FeatureNode* feature,
                  GrTextSink* out) {
  WCHAR text[kPathChars] = {};
  if (ItmGetItemText(ctx, row, text, kPathChars) == nullptr) return;
  std::string ansi = CleanAnsi(text, kPathBytes);
  std::string kept;
  for (char c : ansi) {
    if (c != '-' && c != '(' && c != ')') kept += c;
  }
  if (!kept.empty()) EmitAffixedString(feature, kept, out);
}

// ---- Chapter lines ----

std::string TrayText(DriverContext* ctx, uint32_t tray) {
  // The option text of a tray as the wdmChapterTray item's feature defines it, or an empty string
  // when the item, feature, option or text is missing.
  SettingItem* row = ItmFindById(ctx, kItmId_wdmChapterTray);
  if (row == nullptr) return {};
  const FeatureNode* feature = MdlFindFeatureByItem(static_cast<uint32_t>(row->uiNumber), ctx);
  if (feature == nullptr) return {};
  uint16_t type = FeatureOf(feature).uiType & ~kMdlUiFlags;
  const char* text = nullptr;
  if (type == kMdlUiBoolean) {
    text = BooleanText(feature, tray);
  } else {
    // Option ids are matched against the shown value, so the stored tray number has to be mapped
    // before the lookup.
    uint64_t shown = ItmMapToShownValue(ctx, row, tray);
    const void* option = FindOption(feature, shown);
    if (option != nullptr) text = At<char>(MdlImgRead<ImgOption>(option).text);
  }
  return text == nullptr ? std::string() : std::string(text);
}

// "a-b" within the 16 characters: a and b (one number gives both).
void ParseRange(const WCHAR* text, uint32_t* first, uint32_t* last) {
  // "12-15" gives 12 and 15, and "7" gives 7 and 7. Characters other than digits and the first
  // dash are skipped without ending a number. A dash with nothing after it leaves the last number
  // at 0.
  uint32_t numbers[2] = {0, 0};
  int which = 0;
  for (int k = 0; k < 16 && text[k] != 0; ++k) {
    WCHAR c = text[k];
    if (c >= u'0' && c <= u'9') {
      numbers[which] = std::min<uint32_t>(numbers[which] * 10 + (c - u'0'), 1000000000u);
    } else if (c == u'-' && which == 0) {
      which = 1;
    }
  }
  *first = numbers[0];
  *last = which == 1 ? numbers[1] : numbers[0];
}

// Writes the feature's on or off text, then one numbered pair of lines for each distinct tray,
// then the lines of each chapter. The chapter lines refer to trays by the number given in the
// second step, so the tray table has to be complete before the first chapter line is written.
void EmitChapters(DriverContext* ctx, const FeatureNode* feature, uint64_t value,
                  GrTextSink* out) {
  EmitBoolean(feature, value, out);
  int64_t count = static_cast<int64_t>(ItmGetValue(ctx, kItmId_wdmChapterNum, nullptr));
  int64_t tray_max = static_cast<int64_t>(ItmGetValue(ctx, kItmId_wdmChapterTrayMax, nullptr));
  if (value == 0 || count <= 0 || tray_max <= 0) return;
  std::vector<ChapterEntry> chapters;
  // The count item may be larger than the number of entries there are; the first missing entry
  // ends the list. The entries are copied once, so the tray pass and the chapter pass work on the
  // same data.
  for (int32_t n = 0; n < count; ++n) {
    const ChapterEntry* entry = PgGetChapterEntry(ctx, n);
    if (entry == nullptr) break;
    chapters.push_back(*entry);
  }
  // A distinct tray and the print value that goes with it. Its place in the array plus 1 is its
  // number in the CHAPTERPRINTTRAY and CHAPTERPRINTDUPLEX keys.
  struct Tray {
    uint32_t tray;
    uint32_t print;
  };
  Tray trays[kMaxChapterTrays];
  int tray_count = 0;
  int limit = static_cast<int>(std::min<int64_t>(tray_max, kMaxChapterTrays));
  for (const ChapterEntry& c : chapters) {
    // Kinds 0 and 3 are the ones that write a tray line further down; the others become BREAK and
    // must not use up a tray number.
    if (c.kind != 0 && c.kind != 3) continue;
    Tray* found = nullptr;
    for (int t = 0; t < tray_count; ++t) {
      if (trays[t].tray == c.tray) found = &trays[t];
    }
    if (found != nullptr) {
      // The last print value other than 0 wins for a tray used by several chapters: values 1, 0, 2
      // for the same tray leave 2. A 0 does not overwrite an earlier value.
      if (c.print != 0) found->print = c.print;
    } else if (tray_count < limit) {
      trays[tray_count++] = {c.tray, c.print};
    }
  }
  bool duplex = ItmGetValue(ctx, kItmId_vdmFuncSelectDuplex, nullptr) != 0;
  for (int t = 0; t < tray_count; ++t) {
    std::string index = std::to_string(t + 1);
    std::string text = TrayText(ctx, trays[t].tray);
    GrPjlCleanText(text.data(), text.size());
    // A tray without a text passes null, which drops this line. The duplex line is still written
    // and the numbering of the following trays does not shift.
    GrEmitPjlLine(("CHAPTERPRINTTRAY" + index).c_str(), text.empty() ? nullptr : text.c_str(),
                  out);
    GrEmitPjlLine(("CHAPTERPRINTDUPLEX" + index).c_str(),
                  duplex && trays[t].print == 1 ? "ON" : "OFF", out);
  }
  // Names the tray by its place in the table, not by its tray value: if tray 9 was the second
  // distinct one, the chapter refers to CHAPTERPRINTTRAY2. A tray that is not in the table gets
  // the number after the last one.
  auto tray_line = [&](const std::string& index, uint32_t tray) {
    int position = tray_count + 1;
    for (int t = 0; t < tray_count; ++t) {
      if (trays[t].tray == tray) {
        position = t + 1;
        break;
      }
    }
    GrEmitPjlLine(("CHAPTERPAGETRAY" + index).c_str(),
                  ("CHAPTERPRINTTRAY" + std::to_string(position)).c_str(), out);
  };
  // Chapters are numbered from 1 by their place in the list, including breaks. A range chapter
  // (kind 3) writes a start and an end page in place of the page number.
  for (size_t k = 0; k < chapters.size(); ++k) {
    const ChapterEntry& c = chapters[k];
    std::string index = std::to_string(k + 1);
    if (c.kind != 3) {
      GrEmitPjlLine(("CHAPTERPAGENUMBER" + index).c_str(), std::to_string(c.page).c_str(), out);
    }
    if (c.kind == 3) {
      uint32_t first = 0;
      uint32_t last = 0;
      ParseRange(c.rangeText, &first, &last);
      GrEmitPjlLine(("CHAPTERPAGESTART" + index).c_str(), std::to_string(first).c_str(), out);
      GrEmitPjlLine(("CHAPTERPAGEEND" + index).c_str(), std::to_string(last).c_str(), out);
      tray_line(index, c.tray);
    } else if (c.kind == 0) {
      GrEmitPjlLine(("CHAPTERPAGE" + index).c_str(),
                    c.print == 1 || c.print == 2 ? "COPY" : "BLANK", out);
      tray_line(index, c.tray);
    } else {
      GrEmitPjlLine(("CHAPTERPAGE" + index).c_str(), "BREAK", out);
    }
  }
}

// The rows a font buffer block can hold: the count item is bounded by the 0xFFFF the item's
// 16 bits allow; the store sizes the block by the same count.
int64_t FontCount(DriverContext* ctx, uint32_t count_item) {
  int64_t n = static_cast<int64_t>(ItmGetValue(ctx, count_item, nullptr));
  return std::clamp<int64_t>(n, 0, 0xFFFF);
}

// "@PJL SET <key> = "<items>" CR LF where the last '/' (or the opening quote when no item was
// written) is replaced by the closing quote.
void EmitFontLine(const char* key, const std::string& items, GrTextSink* out) {
  std::string line = std::string("@PJL SET ") + key + " = \"" + items;
  line.back() = '"';
  line += " \r\n";
  GrEmitText(out, line.data(), line.size());
}

// Fonts 5 and 9 named A and B build "5+A/9+B/", which EmitFontLine closes as "5+A/9+B".
void EmitDeviceFonts(DriverContext* ctx, GrTextSink* out) {
  int64_t n = FontCount(ctx, kItmId_vdmDeviceFontNum);
  const auto* list =
      static_cast<const DeviceFontEntry*>(ItmGetFontBufferOfItem(ctx, kItmId_vdmDeviceFont));
  if (n <= 0 || list == nullptr) return;
  std::string items;
  for (int64_t k = 0; k < n; ++k) {
    // An id of 0xFFFF marks a row to be passed over; the remaining rows keep their order.
    if ((list[k].fontId & 0xFFFF) == 0xFFFF) continue;
    // One zeroed character more than the stored name, so a name that fills its field is still
    // terminated for CleanAnsi.
    WCHAR name[kMdlFontNameChars + 1] = {};
    std::memcpy(name, list[k].name, sizeof(list[k].name));
    items += std::to_string(list[k].fontId & 0xFFFF) + "+" + CleanAnsi(name, kFontNameBytes) + "/";
  }
  EmitFontLine("DEVFONTID", items, out);
}

void EmitSubstitutions(DriverContext* ctx, const FeatureNode* feature, uint64_t value,
                       GrTextSink* out) {
  const void* option = FindOption(feature, value);
  // The substitution table is written only when the selected option has fonts to substitute,
  // whatever rows the buffer holds.
  if (option == nullptr || MdlImgRead<ImgFontTblOption>(option).fontCount <= 0) return;
  int64_t n = FontCount(ctx, kItmId_vdmFontTableNum);
  const auto* list =
      static_cast<const FontSubstEntry*>(ItmGetFontBufferOfItem(ctx, kItmId_vdmFontTable));
  if (n <= 0 || list == nullptr) return;
  std::string items;
  for (int64_t k = 0; k < n; ++k) {
    WCHAR face[kMdlFontNameChars + 1] = {};
    WCHAR device[kMdlFontNameChars + 1] = {};
    std::memcpy(face, list[k].trueTypeFace, sizeof(list[k].trueTypeFace));
    std::memcpy(device, list[k].deviceFont, sizeof(list[k].deviceFont));
    items += CleanAnsi(face, kFontNameBytes) + "+" + CleanAnsi(device, kFontNameBytes) + "/";
  }
  EmitFontLine("SUBFONTTABLE", items, out);
}

// 1 when the row's kind has its own text (written or not), 0 for the plain option command.
int ExpandSpecial(DriverContext* ctx, const SettingItem* row, uint64_t value,
                  const FeatureNode* feature, GrTextSink* out) {
  switch (row->textKind) {
    case kItmTextTime:
      EmitTime(ctx, feature, out);
      return 1;
    case kItmTextMargin:
    case kItmTextShiftMarginX:
    case kItmTextShiftMarginY:
      EmitScaled(ctx, row, value, feature, out);
      return 1;
    case kItmTextDeviceName:
      EmitDeviceName(ctx, feature, out);
      return 1;
    case kItmTextIniFileName: {
      std::string text = CleanAnsi(EnvGetSettingsIniPath(ctx), kPathBytes);
      if (!text.empty()) EmitAffixedString(feature, text, out);
      return 1;
    }
    case kItmTextLogFileName:
    case kItmTextDriverFileName:
      EmitLogFile(ctx, row->textKind == kItmTextDriverFileName, feature, out);
      return 1;
    case kItmTextStripped:
      EmitStripped(ctx, row, feature, out);
      return 1;
    case kItmTextChapter:
      EmitChapters(ctx, feature, value, out);
      return 1;
    case kItmTextDitherFileName: {
      std::string text = CleanAnsi(EnvGetDriverDirectory(ctx), kPathBytes);
      if (!text.empty()) EmitAffixedString(feature, text, out);
      return 1;
    }
    case kItmTextPageForm:
      EmitPageForm(ctx, feature, value, out);
      return 1;
    case kItmTextColourFile1:
    case kItmTextColourFile2:
      // The callee decides: 0 makes GrExpandOption carry on with the plain option command, and
      // another result means the row has been dealt with.
      return GrExpandColourFile(ctx, row, value, feature, out);
    default:
      return 0;
  }
}

// The text of the last measuring call of this thread, for the writing call that follows.
struct ExpandCache {
  // The two pointers are a key to compare and are not followed, so a stale one does no harm by
  // itself. The settings are not part of the key: a setting changed between measuring and writing
  // does not show in the written text.
  const DriverContext* ctx = nullptr;
  const void* branch = nullptr;
  bool valid = false;
  int32_t result = 0;
  std::string text;
};
// One entry per thread, so threads printing at the same time do not take each other's text.
thread_local ExpandCache t_cache;

// Branches currently open on this thread; GrExpandBranch keeps it balanced.
thread_local int32_t t_depth = 0;

}  // namespace

// ---- Emitters ----

void GrPjlCleanText(char* bytes, size_t n) {
  if (bytes == nullptr) return;
  for (size_t k = 0; k < n; ++k) {
    unsigned char c = static_cast<unsigned char>(bytes[k]);
    // Control characters could end the command line and a quote could close a quoted value early.
    // A space takes the place of each, so the length stays the same and callers need not measure
    // again. Bytes from 0x80 up pass unchanged.
    if (c < 0x20 || c == 0x7F || c == '"') bytes[k] = ' ';
  }
}

void GrEmitText(GrTextSink* out, const char* text, size_t n) {
  if (out == nullptr || text == nullptr || n == 0 || out->overflow) return;
  // The count never exceeds the limit, so the subtraction cannot wrap. A piece that does not fit
  // is dropped whole, and the flag stays set so that a later, shorter piece is not appended after
  // the gap. GrExpandNodes turns the flag into a failure.
  if (n > kGrMaxCommandText - out->count) {
    out->overflow = true;
    return;
  }
  out->count += n;
  if (out->out != nullptr) out->out->append(text, n);
}

// Prefix, text and suffix go out as three pieces. The result is 0 even when the sink overflows;
// that shows in the sink alone.
int32_t GrEmitAffixed(const OptionCommandRecord* command, const char* text, size_t n,
                      GrTextSink* out) {
  OptionCommandRecord c{};
  if (command != nullptr) c = MdlImgRead<OptionCommandRecord>(command);
  if (c.firstCommand != nullptr) GrEmitText(out, c.firstCommand, std::strlen(c.firstCommand));
  GrEmitText(out, text, n);
  if (c.secondCommand != nullptr) GrEmitText(out, c.secondCommand, std::strlen(c.secondCommand));
  return 0;
}

int32_t GrEmitPjlLine(const char* key, const char* value, GrTextSink* out) {
  // A null value leaves out the whole line. The value is written as given: callers add quotes and
  // clean the text themselves.
  if (key == nullptr || value == nullptr) return 0;
  std::string line = std::string("@PJL SET ") + key + " = " + value + " \r\n";
  GrEmitText(out, line.data(), line.size());
  return 0;
}

// ---- The walk ----

int32_t GrExpandOption(DriverContext* ctx, const void* node, GrTextSink* out) {
  // Looks up the row and the feature variant of one node and writes the row's current value. A
  // missing row or feature gives -1, which fails the whole group. The row's own text kind is tried
  // first, and the feature's type decides otherwise.
  ImgGroupTypeNode n = MdlImgRead<ImgGroupTypeNode>(node);
  SettingItem* row = ItmFindByUiNumber(ctx, n.uiItem);
  const FeatureNode* feature = MdlFindFeatureVariantByItem(n.uiItem, n.baseId, ctx);
  if (row == nullptr || feature == nullptr) return -1;
  uint64_t value = ItmGetItemShownValue(ctx, row);
  if (row->textKind != 0 && ExpandSpecial(ctx, row, value, feature, out) != 0) return 0;
  uint16_t raw = FeatureOf(feature).uiType;
  if (raw & kMdlUiTypeUnknown) return 0;
  switch (static_cast<uint16_t>(raw & ~kMdlUiIdentity)) {
    case kMdlUiPickOne:
    case kMdlUiPickPage:
    case kMdlUiPickSlot:
      EmitOptionText(feature, value, out);
      return 0;
    case kMdlUiFontTbl:
      EmitOptionText(feature, value, out);
      EmitSubstitutions(ctx, feature, value, out);
      return 0;
    case kMdlUiBoolean:
      EmitBoolean(feature, value, out);
      return 0;
    case kMdlUiNumeric: {
      int64_t multiplier = 0;
      int64_t divisor = 0;
      if (ScaleOf(feature, &multiplier, &divisor)) {
        // Multiplies before dividing, so 7 with multiplier 10 and divisor 4 gives 17, where
        // dividing first would give 10.
        EmitAffixedString(feature, Decimal(Signed(value, row) * multiplier / divisor), out);
      }
      return 0;
    }
    case kMdlUiString: {
      WCHAR text[kPathChars] = {};
      // Unlike an empty text, which writes nothing and succeeds, a text that cannot be fetched
      // fails the group.
      if (ItmGetItemText(ctx, row, text, kPathChars) == nullptr) return -1;
      std::string ansi = CleanAnsi(text, kPathBytes);
      if (!ansi.empty()) EmitAffixedString(feature, ansi, out);
      return 0;
    }
    default:
      return 0;  // PickMany and the rest write nothing
  }
}

int32_t GrExpandNodes(DriverContext* ctx, const void* first, GrTextSink* out) {
  int32_t result = 0;
  for (const void* at = first; at != nullptr;) {
    ImgCommandHead head = MdlImgRead<ImgCommandHead>(at);
    switch (head.kind) {
      case kMdlCmdGroupType:
        result = GrExpandOption(ctx, at, out);
        break;
      case kMdlCmdStringType: {
        // The stored length counts the terminating zero; a literal keeps the walk's result.
        ImgStringNode s = MdlImgRead<ImgStringNode>(at);
        if (s.text != 0 && s.length > 1) GrEmitText(out, At<char>(s.text), s.length - 1);
        break;
      }
      case kMdlCmdNested:
        // Recurses through GrExpandBranch, where the depth is limited.
        result = GrExpandBranch(ctx, At<void>(MdlImgRead<ImgNestedNode>(at).branch), out);
        break;
      case kMdlCmdFontType:
        EmitDeviceFonts(ctx, out);
        result = 0;
        break;
      default:
        // An unknown kind fails the walk instead of being skipped, so a group is not sent with a
        // part missing.
        return -1;
    }
    if (result < 0) return -1;
    // The emitters do not report an overflow, so it is tested after each node. That ends the walk
    // early and keeps a cut-off text from being used.
    if (out != nullptr && out->overflow) return -1;
    at = At<void>(head.next);
  }
  return result;
}

int32_t GrExpandBranch(DriverContext* ctx, const void* branch, GrTextSink* out) {
  if (branch == nullptr) return 0;
  // The compiler limits nesting; a damaged cache image must not exhaust the stack.
  if (t_depth >= kMdlMaxCommandDepth) return -1;
  ImgBranch b = MdlImgRead<ImgBranch>(branch);
  // A branch without a condition counts as true. The list chosen may be empty, which is a success
  // with no text.
  bool condition = b.judge == 0 || MdlEvalJudge(At<JudgeCode>(b.judge), ctx) != 0;
  uint64_t list = condition ? b.trueList : b.falseList;
  if (list == 0) return 0;
  ++t_depth;
  // Every path between the two counter steps has to reach the decrement; a return added here would
  // leave the depth raised for later calls on this thread.
  int32_t result = GrExpandNodes(ctx, At<void>(list), out);
  --t_depth;
  return result;
}

// Meant to be called twice: first with size 0 or a null buffer to learn the length, then with a
// buffer to get the text. The second call hands out the text kept by the first, so values such as
// the time are those that were measured. A null context or branch gives length 0 and leaves the
// buffer alone.
int32_t GrExpandGroup(DriverContext* ctx, const CommandBranch* branch, uint32_t size,
                      char* buffer, uint32_t* out_length) {
  if (out_length != nullptr) *out_length = 0;
  bool measuring = size == 0 || buffer == nullptr;
  if (ctx == nullptr || branch == nullptr) {
    t_cache = ExpandCache{};
    return 0;
  }
  if (measuring) {
    // Cleared before the walk, so a measurement that fails does not leave an older text for the
    // next writing call.
    t_cache = ExpandCache{};
    std::string text;
    GrTextSink sink{&text, 0, false};
    int32_t result = GrExpandBranch(ctx, branch, &sink);
    if (result < 0) return -1;
    if (out_length != nullptr) *out_length = static_cast<uint32_t>(text.size());
    t_cache.ctx = ctx;
    t_cache.branch = branch;
    t_cache.valid = true;
    t_cache.result = result;
    t_cache.text = std::move(text);
    // Measuring returns 1 when there is text, and the walk's own result when there is none.
    return t_cache.text.empty() ? result : 1;
  }
  int32_t result = 0;
  std::string text;
  if (t_cache.valid && t_cache.ctx == ctx && t_cache.branch == branch &&
      t_cache.text.size() <= size) {
    text = std::move(t_cache.text);
    result = t_cache.result;
  } else {
    // No matching measure: walk again and report the real length (the record writer
    // refuses a length other than the measured one).
    GrTextSink sink{&text, 0, false};
    result = GrExpandBranch(ctx, branch, &sink);
  }
  // The kept text serves one writing call. A second one without a new measurement walks the nodes
  // again.
  t_cache = ExpandCache{};
  if (result < 0) return -1;
  // Copies what fits but reports the full length: a text of 120 bytes with a size of 100 copies
  // 100 and reports 120, which tells the caller that it was cut.
  size_t n = std::min<size_t>(text.size(), size);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  if (out_length != nullptr) *out_length = static_cast<uint32_t>(text.size());
  return result;
}

namespace {
// Null without a loaded model image or when the header has no such group; GrExpandGroup turns that
// into an empty text, not a failure.
const CommandBranch* GroupOf(const DriverContext* ctx, int which) {
  if (ctx == nullptr || ctx->modelImage == nullptr) return nullptr;
  const ModelImageHeader& h = ctx->modelImage->header;
  return which == 0 ? h.jobStart : which == 1 ? h.pageStart : h.pageEnd;
}
}  // namespace

int32_t GrExpandJobStart(DriverContext* ctx, uint32_t size, char* buffer, uint32_t* out_length) {
  return GrExpandGroup(ctx, GroupOf(ctx, 0), size, buffer, out_length);
}
int32_t GrExpandPageStart(DriverContext* ctx, uint32_t size, char* buffer, uint32_t* out_length) {
  return GrExpandGroup(ctx, GroupOf(ctx, 1), size, buffer, out_length);
}
int32_t GrExpandPageEnd(DriverContext* ctx, uint32_t size, char* buffer, uint32_t* out_length) {
  return GrExpandGroup(ctx, GroupOf(ctx, 2), size, buffer, out_length);
}
