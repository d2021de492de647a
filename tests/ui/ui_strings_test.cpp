// The context's resource modules (language, second module), scaled numbers and the decorated
// strings, against small resource modules each test writes into the sample printer's driver
// folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/base/context.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/items/itm_units.h"
#include "common/model/mdl_image.h"
#include "tests/support/sample_printer.h"
#include "tests/support/test_machine.h"
#include "tests/ui/ui_fixture.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/engine/common/ui_string_format.h"
#include "ui64/pages/common/pg_services.h"
#include "vxp/file.h"
#include "vxp/module.h"

namespace {

// Checks how interface strings are found, decorated and cut to their buffers. The fixture writes
// three text-form modules into the driver folder and drops what the context had loaded, so the
// next load reads these. Language and unit changes go through the item store, and Language() also
// frees the modules so that the following load picks by the new language. Fixture tests read
// strings through Load, whose guard character catches a write past the capacity; the number
// formatter and the two-place filler are called directly, with guards of their own.
constexpr char kUsModule[] = R"(VXPRES 1
STRING 29 "Post Tray 1"
STRING 821 "Post Tray 9"
STRING 112 "Custom Size 4"
STRING 752 "x.y "
STRING 753 "Print size "
STRING 153 " mm"
STRING 154 " inch"
STRING 565 "filled by a module"
STRING 13273 "From %s to %s"
STRING 13274 "%s-%s"
STRING 13275 "Only %s"
STRING 13276 "%d to %s %s"
STRING 13708 "Custom Media 1"
STRING 370 "On"
)";

// String 29 differs from the us text, so a result tells which module was read.
// LiveCustomSizesWithTheDecimalMark needs 752 and 153 here too.
constexpr char kFrModule[] = R"(VXPRES 1
STRING 29 "Bac de sortie 1"
STRING 752 "x.y "
STRING 153 " mm"
STRING 370 "Oui"
)";

constexpr char kSecondModule[] = R"(VXPRES 1
STRING 1 "second module"
)";

std::u16string Folder() { return vrax_test::SampleDriverDirectory() + u"\\"; }

// A test module answering the decoration event: it fills the whole capacity without a
// terminator, as a careless module might.
int FillWholeBuffer(DriverContext*, uint32_t code, void* record, void*) {
  if (code != kUcfEvDecorate || !record) return 0;
  auto* r = static_cast<UcfDecorateRecord*>(record);
  if (r->stringId != 565) return 0;
  // The letters start again after z. A capacity of 8 gets abcdefgh, so the caller must give up the
  // h to end the string; the test expects abcdefg.
  for (uint64_t i = 0; i < r->capacity; ++i) r->buffer[i] = u'a' + static_cast<WCHAR>(i % 26);
  return 1;
}
int NoBuiltIn(DriverContext*, uint16_t, void*) { return 0; }
int Silent(DriverContext*, uint32_t, void*, void*) { return 0; }

class UiStringsTest : public ui_test::UiContextTest {
 protected:
  void SetUp() override {
    UiContextTest::SetUp();
    // A fatal assertion in the base SetUp leaves only that function, so without this check the
    // writes below would still run.
    if (HasFatalFailure()) return;
    Write(u"QX19R1us.DLL", kUsModule);
    Write(u"QX19R1fr.DLL", kFrModule);
    Write(u"QX19C1XX.DLL", kSecondModule);
    UiFreeResourceModules(ctx_);  // whatever the context loaded before is not ours
  }
  void TearDown() override {
    if (ctx_) UiTermUcfModules(ctx_);
    UiContextTest::TearDown();
  }
  void Write(const std::u16string& name, const std::string& text) {
    vrax_test::TestMachine::WriteFile(machine_.Map((Folder() + name).c_str()), text);
  }
  // Loads (and decorates) into a buffer of exactly capacity characters plus a guard.
  std::u16string Load(UINT id, int capacity = 256, int decorate = 1) {
    std::vector<WCHAR> buf(static_cast<size_t>(capacity) + 1, u'#');
    const int n = UiLoadString(ctx_, id, buf.data(), capacity, decorate);
    EXPECT_EQ(buf[static_cast<size_t>(capacity)], u'#') << id << ": wrote past the capacity";
    const std::u16string text(buf.data());
    // The returned count leaves out the terminator and is the length after cutting, not that of
    // the full text.
    EXPECT_EQ(n, static_cast<int>(text.size())) << id;
    return text;
  }
  void Language(uint32_t id) {
    ItmSetValue(ctx_, kItmId_vdmLanguageID, id);
    // A loaded module is kept in the context, so the old language's file has to be let go before
    // the next string is read.
    UiFreeResourceModules(ctx_);
  }
  void Inch(bool inch) {
    ItmSetValue(ctx_, kItmId_vdmDspUnit, inch ? 1 : 0);
    ASSERT_EQ(ItmIsMetricDisplay(ctx_), inch ? 0 : 1);
  }
  // The shown number has no decimal point: 2100 is 210.0 mm in metric, 850 is 8.50 inch. The
  // result is in dots at the base resolution, as the custom slots hold it.
  static int32_t Dots(int unit, uint32_t shown) {
    return static_cast<int32_t>(ItmDisplayToDots(unit, shown, kItmBaseResolution));
  }
};

// ---- Modules ----

TEST_F(UiStringsTest, ResourceModuleFollowsTheDisplayLanguage) {
  struct Case {
    uint32_t language;
    const char16_t* text;
  };
  const Case cases[] = {
      {1, u"Post Tray 1"},       // us
      {6, u"Bac de sortie 1"},   // fr
      {77, u"Post Tray 1"},      // not in the language table: us
      {4, u""},                  // a language without a module: empty strings
  };
  for (const Case& c : cases) {
    Language(c.language);
    // Decoration is off because string 29 has a row in the decoration table and would gain a
    // colon.
    EXPECT_EQ(Load(29, 256, 0), c.text) << c.language;
  }
}

TEST_F(UiStringsTest, SecondModuleIsLoadedOnceBesideTheFirst) {
  HMODULE second = UiGetAltResourceModule(ctx_);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, UiGetResourceModule(ctx_));
  EXPECT_EQ(UiGetAltResourceModule(ctx_), second);
  EXPECT_EQ(ctx_->resModule2, second);
  WCHAR text[32] = {};
  EXPECT_EQ(LoadStringW(second, 1, text, 32), 13);
  EXPECT_EQ(std::u16string(text), u"second module");
  // Freeing must also clear the stored handle, or a later call could hand out a released module.
  UiFreeResourceModules(ctx_);
  EXPECT_EQ(ctx_->resModule2, nullptr);
  EXPECT_EQ(UiGetAltResourceModule(nullptr), nullptr);
}

TEST_F(UiStringsTest, MissingSecondModuleGivesNone) {
  // The file has to go before the first request, because a module once loaded is kept.
  ASSERT_EQ(DeleteFileW((Folder() + u"QX19C1XX.DLL").c_str()), TRUE);
  EXPECT_EQ(UiGetAltResourceModule(ctx_), nullptr);
  EXPECT_NE(UiGetResourceModule(ctx_), nullptr) << "the first module is still there";
}

// A resource module name too short for the three letters of the second name would come back
// unchanged: the first module must not be taken for the second.
TEST_F(UiStringsTest, SecondModuleNeedsANameOfEightCharacters) {
  struct Case {
    const char16_t* first;
    const char16_t* second;  // the file the rule names; null: none
  };
  // The second name changes the eighth character from the end to C and the two letters before the
  // dot to XX: R1us.DLL at the end becomes C1XX.DLL, and ABus.DLL becomes CBXX.DLL. Bus.DLL has
  // seven characters, so there is no eighth to change.
  const Case cases[] = {
      {u"QX19R1us.DLL", u"QX19C1XX.DLL"},
      {u"ABus.DLL", u"CBXX.DLL"},  // exactly 8 characters
      {u"Bus.DLL", nullptr},
      {u"us.DLL", nullptr},
  };
  for (const Case& c : cases) {
    Write(c.first, kUsModule);  // present: a wrong rule would load it
    if (c.second) Write(c.second, kSecondModule);
    auto image = std::make_unique<ModelImage>();
    std::u16string name = c.first;
    // The header holds a plain pointer into name, so name must outlive the calls on ctx.
    image->header.uiResDllName = name.data();
    auto work = std::make_unique<WorkBlock>();
    const std::u16string folder = Folder();
    // copy adds no terminator; the path relies on the block that make_unique value-initialises
    // being zero after it.
    folder.copy(work->driverDirectory, folder.size());
    DriverContext ctx{};
    ctx.work = work.get();
    ctx.modelImage = image.get();
    ASSERT_NE(UiGetResourceModule(&ctx), nullptr) << std::string(name.begin(), name.end());
    HMODULE second = UiGetAltResourceModule(&ctx);
    if (c.second) {
      ASSERT_NE(second, nullptr);
      WCHAR text[32] = {};
      EXPECT_EQ(LoadStringW(second, 1, text, 32), 13);
    } else {
      EXPECT_EQ(second, nullptr) << std::string(name.begin(), name.end());
    }
    // The handles are held through ctx, which ends with this round of the loop, so they are
    // released first.
    UiFreeResourceModules(&ctx);
  }
}

// ---- Scaled numbers ----

TEST_F(UiStringsTest, ScaledNumbers) {
  struct Case {
    int32_t scale;
    int32_t value;
    int capacity;
    uint32_t language;
    const char16_t* text;
  };
  // The zeros of the scale give the number of decimals: 123456 at 10000 is 12 and 3456. The
  // remainder is padded on the left, so 5 at 100 is 0.05. A capacity of 4 leaves room for 12. and
  // the terminator.
  const Case cases[] = {
      {10000, 123456, 32, 1, u"12.3456"},
      {100, 5, 32, 1, u"0.05"},
      {10, 2105, 32, 1, u"210.5"},
      {1000, 7, 32, 1, u"0.007"},
      {1, 42, 32, 1, u"42"},
      {0, 42, 32, 1, u"42"},
      {100000, 42, 32, 1, u"42"},   // more than four decimals: the value alone
      {100, -5, 32, 1, u"-0.05"},   // the sign once, the decimals whole
      {10000, 123456, 4, 1, u"12."},
      {10000, 123456, 1, 1, u""},
      {10000, 123456, 32, 6, u"12,3456"},  // a decimal-comma language
      {1, 42, 32, 6, u"42"},
  };
  for (const Case& c : cases) {
    ItmSetValue(ctx_, kItmId_vdmLanguageID, c.language);
    std::vector<WCHAR> buf(static_cast<size_t>(c.capacity) + 1, u'#');
    const int n = UiFormatScaledNumber(buf.data(), c.capacity, c.scale, c.value, ctx_);
    EXPECT_EQ(std::u16string(buf.data()), c.text) << c.scale << " " << c.value;
    EXPECT_EQ(n, static_cast<int>(std::u16string(c.text).size()));
    EXPECT_EQ(buf[static_cast<size_t>(c.capacity)], u'#') << "wrote past the capacity";
  }
  // With capacity 0 there is no room even for a terminator, so the buffer must keep abc.
  WCHAR one[4] = u"abc";
  EXPECT_EQ(UiFormatScaledNumber(one, 0, 10, 5, ctx_), 0);
  EXPECT_EQ(std::u16string(one), u"abc");
  EXPECT_EQ(UiFormatScaledNumber(nullptr, 8, 10, 5, ctx_), 0);
  EXPECT_EQ(UiFormatScaledNumber(one, 4, 10, 5, nullptr), 3);  // no context: a dot
  EXPECT_EQ(std::u16string(one), u"0.5");
}

// ---- The decoration table ----

TEST(UiDecorationTable, HasItsRowsOnceEach) {
  // Starting at -1 makes a call that never sets the count fail the next check.
  int32_t count = -1;
  const UiStringDecoration* rows = UiGetStringDecorationTable(&count);
  ASSERT_EQ(count, kUiStringDecorationRows);
  // One row beyond the count is readable and has string id 0, which marks the end.
  EXPECT_EQ(rows[count].stringId, 0u);
  int perKind[7] = {};
  for (int i = 0; i < count; ++i) {
    // Asserted before the kind is used as an index: perKind has slots 0 to 6, and slot 0 stays
    // unused.
    ASSERT_GE(rows[i].kind, 1u);
    ASSERT_LE(rows[i].kind, 6u);
    ++perKind[rows[i].kind];
    for (int j = 0; j < i; ++j) EXPECT_NE(rows[j].stringId, rows[i].stringId) << i;
  }
  // The six counts add up to 79, the number of rows, so a new row changes the count of its kind
  // here.
  EXPECT_EQ(perKind[kUiDecorItemText], 27);
  EXPECT_EQ(perKind[kUiDecorPaperSize], 14);
  EXPECT_EQ(perKind[kUiDecorUnitName], 2);
  EXPECT_EQ(perKind[kUiDecorByModules], 16);
  EXPECT_EQ(perKind[kUiDecorNumberRange], 4);
  EXPECT_EQ(perKind[kUiDecorMediaName], 16);
  struct Row {
    uint32_t stringId, itemId, kind;
  };
  // Columns are string id, item id and kind; each kind from 1 to 6 appears at least once.
  const Row spots[] = {
      {29, kItmId_wdmPrintPostTray1Name, 1}, {821, 1460, 1}, {50017, 1452, 1},
      {50025, 1460, 1}, {109, 1, 2}, {118, 10, 2}, {752, 11, 2}, {13383, 12, 2},
      {154, 0, 3}, {580, 0, 4}, {13276, 0, 5}, {13723, 1526, 6},
  };
  for (const Row& s : spots) {
    const UiStringDecoration* found = nullptr;
    for (int i = 0; i < count && !found; ++i)
      if (rows[i].stringId == s.stringId) found = &rows[i];
    ASSERT_NE(found, nullptr) << s.stringId;
    EXPECT_EQ(found->itemId, s.itemId) << s.stringId;
    EXPECT_EQ(found->kind, s.kind) << s.stringId;
  }
}

// ---- Decorated strings ----

TEST_F(UiStringsTest, ItemTextAfterAColon) {
  ItmSetItemText(ctx_, ItmFindById(ctx_, kItmId_wdmPrintPostTray1Name), u"Finisher A");
  EXPECT_EQ(Load(29), u"Post Tray 1:Finisher A");
  EXPECT_EQ(Load(29, 256, 0), u"Post Tray 1") << "undecorated on request";
  EXPECT_EQ(Load(821), u"Post Tray 9:") << "a tray without a name";
  // Thirteen characters and the terminator: the 11 of the loaded text, the colon and one letter of
  // the name.
  EXPECT_EQ(Load(29, 14), u"Post Tray 1:F");
  // The loaded text and its terminator use up all 12, so not even the colon fits.
  EXPECT_EQ(Load(29, 12), u"Post Tray 1");
  EXPECT_EQ(Load(813), u"") << "a string the module lacks is not decorated";
  EXPECT_EQ(Load(370), u"On") << "an id without a row stays as loaded";
}

TEST_F(UiStringsTest, CustomSlotShowsItsNameAndSize) {
  // Slots count from 0, so index 3 belongs to string 112, Custom Size 4.
  FreeSizeEntry& slot = ctx_->work->freeSizes[3];
  std::strcpy(slot.userName, "My A4");
  slot.width = Dots(kItmUnitMetric, 2100);
  slot.length = Dots(kItmUnitMetric, 2970);
  EXPECT_EQ(Load(112), u"My A4(210.0 x 297.0 mm)");
  EXPECT_EQ(Load(112, 10), u"My A4(210");
  Inch(true);
  slot.width = Dots(kItmUnitInch, 850);
  slot.length = Dots(kItmUnitInch, 1100);
  EXPECT_EQ(Load(112), u"My A4(8.50 x 11.00 inch)");
  // Only the width is replaced below. The length keeps the dots of 11.00 inch, which in metric is
  // 11 x 25.4 = 279.4 mm.
  Inch(false);
  slot.width = -40;  // a broken record shows as 0
  EXPECT_EQ(Load(112), u"My A4(0.0 x 279.4 mm)");
}

TEST_F(UiStringsTest, LiveCustomSizesWithTheDecimalMark) {
  ItmSetDisplayLength(ctx_, kItmId_vdmPaperFreeSizeWidth, 2100);
  ItmSetDisplayLength(ctx_, kItmId_vdmPaperFreeSizeLength, 2970);
  EXPECT_EQ(Load(752), u"x.y (210.0 x 297.0 mm)");
  Language(6);
  EXPECT_EQ(Load(752), u"x.y (210,0 x 297,0 mm)") << "only the dots after the '('";
  Language(1);
  Inch(true);
  // The value is taken in the unit in force, so Inch(true) comes first: 1205 is 12.05 inch and the
  // 7 below is 0.07.
  ItmSetDisplayLength(ctx_, kItmId_vdmPrintFreeSizeWidth, 1205);
  ItmSetDisplayLength(ctx_, kItmId_vdmPrintFreeSizeLength, 7);
  EXPECT_EQ(Load(753), u"Print size (12.05 x 0.07 inch)");
}

TEST_F(UiStringsTest, UnitNameReplacesTheString) {
  EXPECT_EQ(Load(153), u" mm");
  EXPECT_EQ(Load(154), u" mm") << "the current unit, whichever id was asked";
  Inch(true);
  EXPECT_EQ(Load(153), u" inch");
  // Two characters and the terminator fill the capacity of 3.
  EXPECT_EQ(Load(153, 3), u" i");
}

TEST_F(UiStringsTest, FeatureModulesFillTheirStringsWithinTheCapacity) {
  EXPECT_EQ(Load(565), u"") << "the colour-matching module names profile 0: the list is empty";
  UiTermUcfModules(ctx_);
  // The first entry returns 0, so the text appears only if the event travels on to the second.
  const UcfModule table[] = {
      {0, nullptr, NoBuiltIn, PgNoControlHandler, Silent},
      {0, nullptr, NoBuiltIn, PgNoControlHandler, FillWholeBuffer},
  };
  UiInitUcfModulesFrom(ctx_, table, 2);
  EXPECT_EQ(Load(565, 8), u"abcdefg");
  EXPECT_EQ(Load(565, 1), u"");
  // Called on its own, the decoration still ends the module's text inside the buffer.
  WCHAR buf[9] = u"loaded";
  // Puts the guard just outside the capacity of 8; the initial text still has its own terminator
  // at index 6.
  buf[8] = u'#';
  UiDecorateString(ctx_, 565, buf, 8);
  EXPECT_EQ(std::u16string(buf), u"abcdefg");
  EXPECT_EQ(buf[8], u'#');
}

TEST_F(UiStringsTest, NumberRangeFillsOnlyTwoPlaces) {
  struct Case {
    uintptr_t page;
    bool inch;
    UINT id;
    int capacity;
    const char16_t* text;
  };
  // Unknown limits show as 0, without decimals in metric and with two in inches. In the cut case,
  // 0.00-0. is seven characters plus the terminator.
  const Case cases[] = {
      {0, false, 13273, 256, u"From 0 to 0"},        // not a custom size page
      {0, true, 13273, 256, u"From 0.00 to 0.00"},
      {1017, false, 13273, 256, u"From 0 to 0"},      // limits not known yet
      {1041, true, 13274, 256, u"0.00-0.00"},
      {0, true, 13274, 8, u"0.00-0."},                // cut at the capacity
      {0, false, 13275, 256, u"Only %s"},             // one place: text
      {0, false, 13276, 256, u"%d to %s %s"},         // another directive: text
      {0, false, 13708, 256, u"Custom Media 1"},      // media names are off in this build
  };
  // Gives string 13708 a name it could show, so its unchanged text is not merely due to an empty
  // item.
  ItmSetItemText(ctx_, ItmFindById(ctx_, kItmId_wdmCustomMedia1Name), u"Glossy");
  for (const Case& c : cases) {
    ctx_->pageId = c.page;
    Inch(c.inch);
    EXPECT_EQ(Load(c.id, c.capacity), c.text) << c.id << " on page " << c.page;
  }
}

TEST_F(UiStringsTest, MissingModuleGivesEmptyUndecoratedStrings) {
  ASSERT_EQ(DeleteFileW((Folder() + u"QX19R1us.DLL").c_str()), TRUE);
  // Even the unit name, which otherwise replaces the loaded text, must stay away when nothing was
  // loaded.
  for (UINT id : {29u, 112u, 153u, 565u, 13273u}) EXPECT_EQ(Load(id), u"") << id;
}

TEST(UiFillTwoPlaces, OnlyExactlyTwoStringPlacesAreFilled) {
  struct Case {
    const char16_t* format;
    size_t capacity;
    int filled;
    const char16_t* text;
  };
  // The filled rows are cut if need be: 1 to and its terminator take five characters. The others
  // are refused whole, for a wrong number of places, another directive, an escaped %% or a lone %
  // at the end.
  const Case cases[] = {
      {u"%s to %s", 64, 1, u"1 to 2"},
      {u"%s%s", 64, 1, u"12"},
      {u"(%s) [%s]!", 64, 1, u"(1) [2]!"},
      {u"%s to %s", 5, 1, u"1 to"},
      {u"%s to %s", 1, 1, u""},
      {u"%s", 64, 0, nullptr},
      {u"%s %s %s", 64, 0, nullptr},
      {u"%d to %s", 64, 0, nullptr},
      {u"%s to %s %%", 64, 0, nullptr},
      {u"%s to %s%", 64, 0, nullptr},
      {u"%ls to %s", 64, 0, nullptr},
      {u"no places", 64, 0, nullptr},
  };
  for (const Case& c : cases) {
    std::vector<WCHAR> out(c.capacity + 1, u'#');
    // A different mark at the start shows that a refused format wrote nothing, not even a
    // terminator.
    out[0] = u'=';
    EXPECT_EQ(UiFillTwoPlaces(out.data(), c.capacity, c.format, u"1", u"2"), c.filled)
        << std::u16string(c.format).size();
    EXPECT_EQ(out[c.capacity], u'#');
    if (c.filled) {
      EXPECT_EQ(std::u16string(out.data()), c.text);
    } else {
      EXPECT_EQ(out[0], u'=') << "the output is left alone";
    }
  }
  WCHAR out[8] = {};
  EXPECT_EQ(UiFillTwoPlaces(out, 8, nullptr, u"1", u"2"), 0);
  EXPECT_EQ(UiFillTwoPlaces(out, 8, u"%s%s", nullptr, u"2"), 0);
  EXPECT_EQ(UiFillTwoPlaces(nullptr, 8, u"%s%s", u"1", u"2"), 0);
}

}  // namespace
