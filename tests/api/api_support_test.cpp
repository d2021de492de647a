// The handlers' support routines on an interface context of the sample printer: the user-size
// paper written into the public device mode, the application-stamp test, the resolution
// fall-back and the control-usability test with the sample model's exclusive records.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "common/items/dm_layout.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_query.h"
#include "common/store/env_file.h"
#include "common/store/env_lang.h"
#include "common/store/env_paths.h"
#include "common/store/stg_stamps.h"
#include "exclude/api_support.h"
#include "tests/api/api_fixture.h"
#include "ui64/engine/common/ui_services.h"

namespace {

using api_test::ApiModelContext;

uint64_t Value(DriverContext* ctx, uint32_t id) { return ItmGetValue(ctx, id, nullptr); }

// A 32-byte status record of the paper item.
struct PaperRecord {
  uint32_t words[8];
};

// Fills version 1, paper number, width and length, which lie at byte offsets 0, 4, 8 and 12. The
// remaining four words stay zero.
PaperRecord MakePaperRecord(uint32_t paper, uint32_t width, uint32_t length) {
  PaperRecord r = {};
  r.words[0] = 1;
  r.words[1] = paper;
  r.words[2] = width;
  r.words[3] = length;
  return r;
}

// ---- ApiSetCustomPaperSize ----

using CustomPaperTest = ApiModelContext;

// A hundredth of an inch is 2.54 tenths of a millimetre: 850 becomes 2159 and 1100 becomes 2794
// exactly, while 101 gives 256.54 and is stored as 257. In metric the number is taken over as it
// is, and only its low 16 bits fit, so 65536 + 2100 is stored as 2100.
TEST_F(CustomPaperTest, WritesThePublicSizeInTenthsOfAMillimetre) {
  constexpr uint64_t kMetric = 0;
  constexpr uint64_t kInch = 1;
  struct Case {
    const char* name;
    uint64_t unit;
    uint32_t width;
    uint32_t length;
    uint16_t publicWidth;
    uint16_t publicLength;
  };
  const Case cases[] = {
      {"metric sizes stand as they are", kMetric, 2100, 2970, 2100, 2970},
      {"letter in hundredths of an inch", kInch, 850, 1100, 2159, 2794},
      {"inch size that is no whole tenth rounds up", kInch, 101, 1, 257, 3},
      {"metric width above 16 bits keeps its low bits", kMetric, 0x10000 + 2100, 2970, 2100,
       2970},
      {"metric width above the signed range", kMetric, 40000, 100, 40000, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ItmSetValue(ctx_, kItmId_vdmDspUnit, c.unit);
    DEVMODEW* dm = DmGetDevmode(ctx_);
    ASSERT_NE(dm, nullptr);
    // Sets the paper-number bit first so that the writer has to clear it, and the orientation bit
    // so that it has to leave an unrelated field alone.
    dm->dmFields = DM_ORIENTATION | DM_PAPERSIZE;
    const PaperRecord record = MakePaperRecord(256, c.width, c.length);
    const PaperRecord copy = record;
    ApiSetCustomPaperSize(ctx_, &record);
    EXPECT_EQ(Value(ctx_, kItmId_dmPaperSize), 256u);
    // The public width is a signed 16-bit field, so 40000 would read as a negative number without
    // the cast.
    EXPECT_EQ(static_cast<uint16_t>(dm->dmPaperWidth), c.publicWidth);
    EXPECT_EQ(static_cast<uint16_t>(dm->dmPaperLength), c.publicLength);
    EXPECT_EQ(dm->dmFields, DM_ORIENTATION | DM_PAPERLENGTH | DM_PAPERWIDTH);
    EXPECT_EQ(std::memcmp(&record, &copy, sizeof record), 0) << "the record is the caller's";
  }
}

TEST_F(CustomPaperTest, NullRecordChangesNothing) {
  DEVMODEW* dm = DmGetDevmode(ctx_);
  ASSERT_NE(dm, nullptr);
  // Copies the public structure alone, so the comparison below covers those fields and not the
  // driver's private data behind them.
  DEVMODEW before = *dm;
  ApiSetCustomPaperSize(ctx_, nullptr);
  ApiSetCustomPaperSize(nullptr, nullptr);
  EXPECT_EQ(std::memcmp(dm, &before, sizeof before), 0);
}

// ---- ApiHasAppStamp ----

class AppStampTest : public ApiModelContext {
 protected:
  void SetUp() override {
    ApiModelContext::SetUp();
    if (HasFatalFailure()) return;
    // The settings ini's folder, as an installation leaves it.
    const std::string ini = machine_.Map(EnvGetSettingsIniPath(ctx_));
    ASSERT_FALSE(ini.empty());
    // Works on the mapped host path and creates all missing parents. Without the folder, the ini
    // writes of these tests could not create their file.
    std::filesystem::create_directories(std::filesystem::path(ini).parent_path());
  }
  std::u16string Section(const WCHAR* code) const {
    return u"Stamp256" + std::u16string(code);
  }
  // A language code other than the context's.
  std::u16string OtherCode() const {
    const std::u16string own = EnvGetLanguageCode(ctx_);
    // Walks the table up to the row with a null code and takes the first one that differs from the
    // context's own. The fixed fallback serves a table that lists no other language.
    for (const LanguageEntry* row = EnvGetLanguageTable(); row->code; ++row)
      if (own != row->code) return row->code;
    return u"zz";
  }
  // Returns nothing because a fatal assertion can be used only in a void function. A null value
  // removes the key, which the last step of the stamp test uses.
  void Write(const std::u16string& section, const WCHAR* key, const WCHAR* value) {
    ASSERT_TRUE(EnvIniWriteString(section.c_str(), key, value, EnvGetSettingsIniPath(ctx_)));
  }
};

TEST_F(AppStampTest, AnswersFromTheStampKindOfStamp256InTheOwnLanguage) {
  const WCHAR* key = ItmGetName(ctx_, kItmId_vdmWmKind);
  ASSERT_NE(key, nullptr);
  const std::u16string own = Section(EnvGetLanguageCode(ctx_));
  // The section the answer is read from is the one the stamp store names.
  WCHAR formatted[64] = {};
  // Ties the section name built by the test to the one the stamp store formats. If they differed,
  // the entries below would land where nobody reads them and the 0 answers would mean nothing.
  StgFormatStampSection(formatted, 64, kStgStampOutsideList, 0, ctx_);
  ASSERT_TRUE(own == formatted);
  const std::u16string other = Section(OtherCode().c_str());

  EXPECT_EQ(ApiHasAppStamp(ctx_), 0) << "no entry";
  // The steps build on each other: entries of earlier steps stay in the ini, so each later answer
  // is also shown not to be disturbed by them.
  Write(other, key, u"1");
  EXPECT_EQ(ApiHasAppStamp(ctx_), 0) << "another language's stamp 256 only";
  Write(own, u"SomethingElse", u"1");
  EXPECT_EQ(ApiHasAppStamp(ctx_), 0) << "another key only";
  Write(own, key, u"");
  EXPECT_EQ(ApiHasAppStamp(ctx_), 0) << "empty stamp kind";
  Write(own, key, u"0");
  EXPECT_EQ(ApiHasAppStamp(ctx_), 1) << "any text counts, also 0";
  Write(own, key, nullptr);
  EXPECT_EQ(ApiHasAppStamp(ctx_), 0) << "entry removed";
  EXPECT_EQ(ApiHasAppStamp(nullptr), 0);
}

// ---- ApiNeedsResolutionFallback ----

class ResolutionFallbackTest : public ApiModelContext {
 protected:
  struct Setup {
    uint64_t machine;
    uint64_t resolution;   // vdmDstResolutionW
    bool hugePaper;        // a typed size far beyond the page memory at 1200 dpi
    bool duplex;           // duplex unit installed and selected
    uint64_t memory;
    bool cfUnit;           // the CF unit offered and installed
    uint64_t both;         // vdmDstResolutionBoth
  };
  // Writes every field the decision depends on, including the ones a case leaves off, because the
  // cases share one context and would otherwise inherit values from the case before.
  void Apply(const Setup& s) {
    ItmSetValue(ctx_, kItmId_vdmMachineID, s.machine);
    ItmSetValue(ctx_, kItmId_vdmDstResolutionW, s.resolution);
    DEVMODEW* dm = DmGetDevmode(ctx_);
    ASSERT_NE(dm, nullptr);
    if (s.hugePaper) {
      // A typed size counts only while both field bits are set. The other branch therefore just
      // clears the bits and can leave the old width and length in place.
      dm->dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
      dm->dmPaperWidth = 9000;
      dm->dmPaperLength = 30000;
    } else {
      dm->dmFields &= ~(DM_PAPERLENGTH | DM_PAPERWIDTH);
    }
    // The unit must be both installed and switched on for duplex to count, so the two fields are
    // moved together.
    ItmSetValue(ctx_, kItmId_vdmSourceOptionTypeDuplex, s.duplex ? 1 : 0);
    ItmSetValue(ctx_, kItmId_vdmFuncSelectDuplex, s.duplex ? 1 : 0);
    ItmSetValue(ctx_, kItmId_vdmPrinterMemory, s.memory);
    ItmSetValue(ctx_, kItmId_vdmOutOptionSupportCFUnit, s.cfUnit ? 1 : 0);
    ItmSetValue(ctx_, kItmId_vdmOutputOptionTypeCFUnit, s.cfUnit ? 1 : 0);
    ItmSetValue(ctx_, kItmId_vdmDstResolutionBoth, s.both);
  }
};

TEST_F(ResolutionFallbackTest, OnlyTheOneModelFallsBack) {
  struct Case {
    const char* name;
    Setup setup;
    int32_t expected;
  };
  // Machine 130 has two independent reasons to fall back: a paper too large, tested at 1200 dpi
  // but not at 600, and duplex with the memory at its base value and resolution code 4. The base
  // is 32, or 160 with the CF unit, and the memory has to match it: 64 without the unit and 32
  // with it both answer 0.
  const Case cases[] = {
      {"another model, paper too large", {129, 1200, true, false, 64, false, 3}, 0},
      {"another model, duplex at base memory", {131, 1200, false, true, 32, false, 4}, 0},
      {"paper too large at 1200 dpi", {130, 1200, true, false, 64, false, 3}, 1},
      {"at 600 dpi the paper limits are not tested", {130, 600, true, false, 64, false, 3}, 0},
      {"fitting paper, no duplex", {130, 1200, false, false, 32, false, 4}, 0},
      {"duplex at base memory and highest resolution", {130, 1200, false, true, 32, false, 4},
       1},
      {"duplex with more memory", {130, 1200, false, true, 64, false, 4}, 0},
      {"duplex at another resolution code", {130, 1200, false, true, 32, false, 3}, 0},
      {"CF unit: its base memory is 160", {130, 1200, false, true, 160, true, 4}, 1},
      {"CF unit with 32 is more than its base", {130, 1200, false, true, 32, true, 4}, 0},
      {"at 600 dpi duplex still falls back", {130, 600, false, true, 32, false, 4}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Apply(c.setup);
    EXPECT_EQ(ApiNeedsResolutionFallback(ctx_), c.expected);
  }
  EXPECT_EQ(ApiNeedsResolutionFallback(nullptr), 0);
}

// The answer and the print quality are separate results. The oversized paper at 1200 dpi returns
// 0, yet the quality has still moved from 600 to 1200, so a caller cannot take 0 to mean that
// nothing was written.
TEST_F(ResolutionFallbackTest, RefreshBringsTheQualityInStepWithTheResolution) {
  Apply({130, 600, true, false, 64, false, 3});
  EXPECT_EQ(ApiRefreshPaperGeometry(ctx_), 1);
  EXPECT_EQ(DmGetDevmode(ctx_)->dmPrintQuality, 600);
  Apply({130, 1200, true, false, 64, false, 3});
  EXPECT_EQ(ApiRefreshPaperGeometry(ctx_), 0);
  EXPECT_EQ(DmGetDevmode(ctx_)->dmPrintQuality, 1200);
  Apply({130, 1200, false, false, 64, false, 3});
  EXPECT_EQ(ApiRefreshPaperGeometry(ctx_), 1);
  EXPECT_EQ(ApiRefreshPaperGeometry(nullptr), 0);
}

// ---- ApiIsPageControlUsable and the grey twin ----

class ControlUsableTest : public ApiModelContext {
 protected:
  static constexpr uint16_t kPageId = 1003;
  static constexpr uint16_t kDuplexTypeControl = 2087;
  static constexpr uint16_t kStapleControl = 2100;
  static constexpr uint16_t kPaperControl = 2017;
  static constexpr uint16_t kUnboundControl = 2999;

  void SetUp() override {
    ApiModelContext::SetUp();
    if (HasFatalFailure()) return;
    // Remembered before any test installs its own table, so that TearDown can put back the one
    // that belongs to the context.
    saved_ = ctx_->pageTable;
    // The numbers come from the model's item table and are not fixed here, so the controls stay
    // bound to the right items if the numbering changes.
    ui_duplex_ = UiNumber(kItmId_vdmDuplexType);
    ui_staple_ = UiNumber(kItmId_vdmStapleType);
    ui_paper_ = UiNumber(kItmId_dmPaperSize);
    controls_[0] = Control(ui_duplex_, kDuplexTypeControl);
    controls_[1] = Control(ui_staple_, kStapleControl);
    controls_[2] = Control(ui_paper_, kPaperControl);
    // A control with item number 0 is bound to no setting; it stands for a control that exists on
    // the page but can never be usable.
    controls_[3] = Control(0, kUnboundControl);
    page_.dialogId = kPageId;
    page_.controls = controls_;
    page_.controlCount = 4;
    table_ = {1, &page_};
  }
  void TearDown() override {
    // The page table is the test's own; the context frees only what it made.
    if (ctx_) ctx_->pageTable = saved_;
    ApiModelContext::TearDown();
  }
  void UseTestPages() { ctx_->pageTable = &table_; }

  uint16_t UiNumber(uint32_t item) const {
    const SettingItem* row = ItmFindById(ctx_, item);
    // An item the model does not know yields 0, the same number as an unbound control, so a test
    // that needs a real binding has to check for it first.
    return row ? static_cast<uint16_t>(row->uiNumber) : 0;
  }
  static ControlDesc Control(uint16_t ui_number, uint16_t id) {
    ControlDesc c = {};
    c.uiNumber = static_cast<int16_t>(ui_number);
    c.controlId = id;
    return c;
  }
  // Follows the public device mode, where colour value 1 is monochrome and 2 is colour. The duplex
  // type is greyed in monochrome, which makes this the switch for the grey tests.
  void Monochrome(bool on) { ItmSetValue(ctx_, kItmId_dmColor, on ? 1 : 2); }

  PageTable* saved_ = nullptr;
  PageTable table_ = {};
  PageDesc page_ = {};
  ControlDesc controls_[4] = {};
  uint16_t ui_duplex_ = 0;
  uint16_t ui_staple_ = 0;
  uint16_t ui_paper_ = 0;
};

// There are three answers to tell apart: 1 for greyed, 0 for a record that does not grey the
// option, and -1 when there is no record or no context.
TEST_F(ControlUsableTest, GreyJudgeOfTheExclusiveRecord) {
  ASSERT_NE(ui_duplex_, 0);
  ASSERT_NE(MdlFindExclusiveByItem(ui_duplex_, ctx_), nullptr);
  Monochrome(true);
  EXPECT_EQ(ExcIsExclusiveOptionGrayed(ui_duplex_, 0, ctx_), 1);
  Monochrome(false);
  EXPECT_EQ(ExcIsExclusiveOptionGrayed(ui_duplex_, 0, ctx_), 0);
  EXPECT_EQ(ExcIsExclusiveOptionGrayed(ui_staple_, 0, ctx_), 0) << "record without grey Judge";
  EXPECT_EQ(ExcIsExclusiveOptionGrayed(ui_paper_, 0, ctx_), -1) << "no exclusive record";
  EXPECT_EQ(ExcIsExclusiveOptionGrayed(ui_duplex_, 0, nullptr), -1);
}

TEST_F(ControlUsableTest, NoPageOrControlIsNeverUsable) {
  UseTestPages();
  // Runs through all combinations of the two flag bits, including none, since a missing page,
  // control, binding or context must answer 0 even when no test is asked for.
  for (uint32_t flags : {0u, 1u, 2u, 3u}) {
    SCOPED_TRACE(flags);
    EXPECT_EQ(ApiIsPageControlUsable(ctx_, 999, kDuplexTypeControl, flags), 0);
    EXPECT_EQ(ApiIsPageControlUsable(ctx_, kPageId, 1, flags), 0);
    EXPECT_EQ(ApiIsPageControlUsable(ctx_, kPageId, kUnboundControl, flags), 0);
    EXPECT_EQ(ApiIsPageControlUsable(nullptr, kPageId, kDuplexTypeControl, flags), 0);
  }
}

TEST_F(ControlUsableTest, FlagsSelectTheHideAndGreyTests) {
  UseTestPages();
  // Without a page every call would answer 0, and the cases that expect 0 would pass for the wrong
  // reason.
  if (!UiFindPage(ctx_, kPageId))
    FAIL() << "the page lookup of the property-sheet engine finds no test page";
  ItmSetValue(ctx_, kItmId_vdmOutputOption2TypeFinMF, 0);  // no finisher: staple hidden
  struct Case {
    const char* name;
    uint16_t control;
    bool monochrome;
    uint32_t flags;
    int32_t expected;
  };
  // The flags are bits and 3 asks for both tests. Hidden and greyed are judged apart: the staple
  // is hidden but not greyed, the monochrome duplex type greyed but not hidden. The paper control
  // has no exclusive record, so it passes with flags 0 and fails as soon as either test is
  // requested.
  const Case cases[] = {
      {"flags 0: any bound control", kPaperControl, false, 0, 1},
      {"flags 0: a hidden one too", kStapleControl, false, 0, 1},
      {"hidden staple", kStapleControl, false, kApiControlNotHidden, 0},
      {"hidden staple is not greyed", kStapleControl, false, kApiControlNotGreyed, 1},
      {"greyed duplex type", kDuplexTypeControl, true, kApiControlNotGreyed, 0},
      {"greyed duplex type is shown", kDuplexTypeControl, true, kApiControlNotHidden, 1},
      {"duplex type in colour", kDuplexTypeControl, false, 3, 1},
      {"no exclusive record counts as hidden", kPaperControl, false, kApiControlNotHidden, 0},
      {"no exclusive record counts as greyed", kPaperControl, false, kApiControlNotGreyed, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set for each case, because the colour value stays in the shared context and would otherwise
    // decide the grey answer of the next case.
    Monochrome(c.monochrome);
    EXPECT_EQ(ApiIsPageControlUsable(ctx_, kPageId, c.control, c.flags), c.expected);
  }
}

}  // namespace
