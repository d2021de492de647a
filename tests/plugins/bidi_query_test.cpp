// The query through the bidirectional library (a scripted fake placed as the driver's
// qx4man64.dll): which printers are queried at all, what each answer sets, the bounds on what
// the library reports, area 2 put back when a query fails part-way, queries of one process
// taking turns, and the refresh around a query: what it remembers in printer data or, when
// printer data cannot be written, in the information file.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "common/base/bidi_interface.h"
#include "common/items/dm_fields.h"
#include "common/items/dm_layout.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_lang.h"
#include "tests/fakes/fake_log.h"
#include "tests/plugins/plugin_fixture.h"
#include "ui64/setup/common/inst_services.h"
#include "vxp/errors.h"

namespace {

using plugin_test::PluginTest;

// The model the shipped driver ini gives the sample driver.
constexpr char16_t kSampleModel[] = u"VX-C4500";

// Fixture for scripted queries. It places the fake library, keeps pointers to the fake's control
// functions and registers one printer, so a test only scripts what differs from a printer that
// supports queries and reports the driver's own model.
class BidiQueryTest : public PluginTest {
 protected:
  // The base set-up comes first because the context and the test machine come from it, and
  // InstallBidi must precede the Get calls, which look the control functions up in the installed
  // fake.
  void SetUp() override {
    PluginTest::SetUp();
    ASSERT_TRUE(InstallBidi());
    set_printer_ = bidi_.Get<FakeBidiSetPrinterFn>(kFakeBidiSetPrinterName);
    set_data_ = bidi_.Get<FakeBidiSetDataFn>(kFakeBidiSetDataName);
    set_needed_ = bidi_.Get<FakeBidiSetNeededFn>(kFakeBidiSetNeededName);
    set_second_ = bidi_.Get<FakeBidiSetSecondFn>(kFakeBidiSetSecondName);
    fail_ = bidi_.Get<FakeBidiFailFn>(kFakeBidiFailName);
    set_delay_ = bidi_.Get<FakeBidiSetDelayFn>(kFakeBidiSetDelayName);
    // A control function that is missing would otherwise show up only as a call through a null
    // pointer somewhere inside a test.
    ASSERT_TRUE(set_printer_ && set_data_ && set_needed_ && set_second_ && fail_ && set_delay_);
    // Without a registered printer each query ends at the open with 0, so this default is what
    // lets a test reach the data codes. FakeReset drops it again, and tests that reset must repeat
    // this call.
    set_printer_(kPrinter, 1, kSampleModel);
  }

  // The u32 entries of a data code of the printer.
  void Entries(DWORD code, const std::vector<uint32_t>& entries,
               int32_t count = kFakeBidiWholeEntries, const char16_t* printer = kPrinter) {
    // The byte size and the reported count are passed separately so that a test can make them
    // disagree: two entries are 8 bytes while count may claim 40, 1 or -3.
    set_data_(printer, code, entries.data(), static_cast<DWORD>(entries.size() * 4), count);
  }
  void Bytes(DWORD code, const std::string& bytes) {
    set_data_(kPrinter, code, bytes.data(), static_cast<DWORD>(bytes.size()),
              kFakeBidiWholeEntries);
  }
  // Trays with paper, media and attributes per tray (all three present, so the details apply).
  void Trays(const std::vector<uint32_t>& trays, const std::vector<uint32_t>& attributes) {
    // Paper and media get one zero per tray, so the attributes are the only detail that varies.
    // The attributes vector needs one entry per tray as well, because the entries are matched by
    // position.
    Entries(kBidiDataTrays, trays);
    Entries(kBidiDataTrayPaper, std::vector<uint32_t>(trays.size(), 0));
    Entries(kBidiDataTrayMedia, std::vector<uint32_t>(trays.size(), 0));
    Entries(kBidiDataTrayAttributes, attributes);
  }
  // A feature module that asks for the tray details.
  void AskForDetails() {
    // The request for details is the answer field of the record; the return value is separate.
    // NestedQueryAnswersZero returns 1 as well but leaves the answer at 0.
    Answer(kUcfEvBidiQueryStarts, [](DriverContext*, void* record) {
      static_cast<UcfAnswerRecord*>(record)->answer = 1;
      return 1;
    });
  }
  // One of the two switches of the settings ini's language section.
  void Switch(const char16_t* key, const char16_t* value) {
    // The driver's path is one of the simulated machine, so Map must turn it into a real path
    // before the standard library can create the folder. A failed ASSERT here leaves only this
    // helper, not the calling test.
    const WCHAR* path = EnvGetSettingsIniPath(ctx_);
    ASSERT_NE(path, nullptr);
    std::error_code error;  // the data folder exists once the driver has written into it
    std::filesystem::create_directories(std::filesystem::path(machine_.Map(path)).parent_path(),
                                        error);
    ASSERT_TRUE(EnvIniWriteString(EnvGetLanguageCode(ctx_), key, value, path));
  }

  // Forgets every scripted printer and failure of the fake, and its log.
  void FakeReset() {
    // The registered printer goes too, so a query after this call stops at the open until
    // set_printer_ is called again. Loops over cases call it first to keep the log and the
    // failures of one case out of the next.
    if (auto reset = bidi_.Get<FakeResetFn>(kFakeResetName)) reset();
  }

  // Writes through the item table, as the driver does. As in Switch, a failed ASSERT returns from
  // the helper only; the item id in the message tells which call it was.
  void StoreText(uint32_t id, const char16_t* text) {
    ASSERT_NE(ItmSetItemText(ctx_, ItmFindById(ctx_, id), text), nullptr) << id;
  }
  // For number items only: for a text item ItmGetValue yields the address of its storage, which
  // Text relies on.
  uint64_t Value(uint32_t id) const { return ItmGetValue(ctx_, id, nullptr); }
  // A text item's whole storage.
  std::string Text(uint32_t id) const {
    // Taking the full storage and not just the characters up to the first zero makes leftovers
    // behind a shorter text visible. A missing item gives a marker that no expected text equals,
    // so the comparison fails instead of reading through null.
    SettingItem* row = nullptr;
    const uint64_t address = ItmGetValue(ctx_, id, &row);
    if (!address || !row) return "<no item>";
    return std::string(reinterpret_cast<const char*>(address), ItmDescSize(row->descriptor));
  }
  // A copy, so it can be held against the area after a query. Without an area the result is empty,
  // and two empty copies compare equal; tests therefore check the size before they trust the
  // comparison.
  std::vector<uint8_t> Area2() const {
    const uint8_t* area = DmGetArea2(ctx_);
    return area ? std::vector<uint8_t>(area, area + kDmArea2Size) : std::vector<uint8_t>();
  }

  FakeBidiSetPrinterFn set_printer_ = nullptr;
  FakeBidiSetDataFn set_data_ = nullptr;
  FakeBidiSetNeededFn set_needed_ = nullptr;
  FakeBidiSetSecondFn set_second_ = nullptr;
  FakeBidiFailFn fail_ = nullptr;
  FakeBidiSetDelayFn set_delay_ = nullptr;
};

// Text of size bytes: text, then zeros.
std::string Padded(const std::string& text, size_t size) {
  // Cutting comes before filling: "1.23" with size 16 becomes 4 characters and 12 zeros. A text as
  // long as size gets no terminator, so callers pass at most size - 1 characters when they expect
  // one.
  std::string out = text.substr(0, size);
  out.resize(size, '\0');
  return out;
}

// The order of the candidates must not matter: {7, 4} gives 4 although 7 is reported first. The
// result 0 means that no candidate is in the list, so 0 cannot serve as a tray code.
TEST(BidiPriority, FirstOfThePrintersListWins) {
  const struct {
    const char* name;
    std::vector<uint32_t> candidates;
    uint32_t expected;
  } kCases[] = {
      {"tray 4 stands before tray 7", {7, 4}, 4},
      {"tray 61 before the first external tray", {101, 61}, 61},
      {"tray 2 before tray 1", {1, 2}, 2},
      {"codes outside the list are never chosen", {13, 50}, 0},
      {"no candidate", {}, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BidiPickPriorityTray(c.candidates.data(), c.candidates.size()), c.expected);
  }
  // A null pointer wins over the count: the 3 must not lead to a read.
  EXPECT_EQ(BidiPickPriorityTray(nullptr, 3), 0u);
}

// The cases build on one another, since each value stays in the ini. The shipped entry has to be
// read first, before a later case overwrites it.
TEST_F(BidiQueryTest, DriverModelNameFromTheDriverIni) {
  const std::u16string longest(32, u'M');
  const struct {
    const char* name;
    const char16_t* value;  // null: no entry for the driver
    const char16_t* expected;  // null: no model name
  } kCases[] = {
      {"the shipped entry", nullptr, kSampleModel},
      {"leading spaces of a quoted value are skipped", u"\"  VX-Q\"", u"VX-Q"},
      {"cut to 32 characters", u"MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM", longest.c_str()},
      {"an empty entry is no model", u"", nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Only null skips the write. The empty string is written, because an entry that exists but is
    // empty is a case of its own.
    if (c.value) {
      ASSERT_TRUE(EnvIniWriteString(u"Models", vrax_test::kSampleDriverName, c.value,
                                    EnvGetDriverDirIniPath(ctx_)));
    }
    const WCHAR* name = InstGetDriverModelName(ctx_);
    if (!c.expected) {
      EXPECT_EQ(name, nullptr);
      continue;
    }
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::u16string(name), std::u16string(c.expected));
  }
  // Null passes through as null, and only leading spaces go: the one inside "A B" stays.
  EXPECT_EQ(InstSkipLeadingSpaces(nullptr), nullptr);
  EXPECT_EQ(std::u16string(InstSkipLeadingSpaces(u"  A B")), u"A B");
}

// The log shows how far a query got before it gave up. It also shows the pairing rule: once the
// open succeeded, each refusal still ends in a close, while a failed open is followed by none.
TEST_F(BidiQueryTest, LibraryAndPrinterGateTheQuery) {
  // Each case scripts the fake (after a reset) and expects the result and, for a refusal,
  // the whole log.
  const struct {
    const char* name;
    std::function<void()> script;
    int result;
    std::string log;
  } kCases[] = {
      {"the driver has no model name: nothing is loaded",
       [this] {
         // A null value removes the entry. The expected empty log means that the model name is
         // looked up before the library is initialised.
         ASSERT_TRUE(EnvIniWriteString(u"Models", vrax_test::kSampleDriverName, nullptr,
                                       EnvGetDriverDirIniPath(ctx_)));
       },
       0, ""},
      {"the library refuses to initialise", [this] { fail_(kFakeBidiInit, ERROR_GEN_FAILURE); },
       0, "init;"},
      {"the library does not know the printer",
       [this] { FakeReset(); }, 0, "init;open Sample;"},
      {"the printer does not answer queries", [this] { set_printer_(kPrinter, 0, kSampleModel); },
       0, "init;open Sample;close;"},
      {"the model name is refused", [this] { fail_(4, ERROR_GEN_FAILURE); }, 0,
       "init;open Sample;model;close;"},
      {"the start is refused", [this] { fail_(2, ERROR_GEN_FAILURE); }, 0,
       "init;open Sample;model;start 2011C;close;"},
      {"a start answering 'already set' goes on", [this] { fail_(2, ERROR_SEM_IS_SET); }, 1,
       ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The reset, the printer and the ini entry are restored before each script because the scripts
    // undo exactly these. The script must come last, or the defaults would cover what it changed.
    FakeReset();
    set_printer_(kPrinter, 1, kSampleModel);
    ASSERT_TRUE(EnvIniWriteString(u"Models", vrax_test::kSampleDriverName, kSampleModel,
                                  EnvGetDriverDirIniPath(ctx_)));
    c.script();
    EXPECT_EQ(BidiRunQuery(0, ctx_), c.result);
    if (c.result == 0) {
      // A refusal is compared with the whole log so that an extra step after it fails the test.
      // The accepted case also logs its data reads, so only its start and close are looked for.
      EXPECT_EQ(bidi_.Log(), c.log);
    } else {
      EXPECT_TRUE(bidi_.LogHas("start 2011C") && bidi_.LogHas("close")) << bidi_.Log();
    }
  }
}

TEST_F(BidiQueryTest, MissingLibraryQueriesNothing) {
  // The test's own hold on the library is dropped before the file is removed, so that a copy still
  // loaded cannot answer in its place. The pointers cached in SetUp must not be called after this.
  bidi_.Release();
  ASSERT_TRUE(std::filesystem::remove(
      machine_.Map((vrax_test::SampleDriverDirectory() + u"\\qx4man64.dll").c_str())));
  EXPECT_EQ(BidiProbePrinter(ctx_), 0);
  EXPECT_EQ(BidiRunQuery(0, ctx_), 0);
}

// The log has neither a model nor a start entry, so a probe tells only whether the printer
// supports queries. It can answer 1 for a printer whose model BidiRunQuery would then refuse.
TEST_F(BidiQueryTest, ProbeOpensAndClosesOnly) {
  EXPECT_EQ(BidiProbePrinter(ctx_), 1);
  EXPECT_EQ(bidi_.Log(), "init;open Sample;close;");
  FakeReset();
  set_printer_(kPrinter, 0, kSampleModel);
  EXPECT_EQ(BidiProbePrinter(ctx_), 0);
  EXPECT_EQ(bidi_.Log(), "init;open Sample;close;");
}

// The check switch means opposite things with and without lists. With lists, "1" needs the
// printer's model in one of them and "0" refuses even a listed model. Without lists, "1" needs an
// exact match with the driver's own model and "0" accepts whatever the printer reports.
TEST_F(BidiQueryTest, ModelCheck) {
  // The printer reports 36 characters, these 32 and "TAIL". Of them 33 fit the library's buffer;
  // once the driver ends the name after 32, it equals this string and the query runs.
  const std::u16string own32(32, u'Q');
  const struct {
    const char* name;
    std::vector<std::u16string> lists;  // "Models1", "Models2", ...
    const char16_t* check;              // "bIsBIDISupportForVRAXModel"
    std::u16string printer_model;
    const char16_t* driver_model;  // null: the shipped one
    int result;
  } kCases[] = {
      {"no list names the printer", {u"VX-A"}, u"1", u"VX-B", nullptr, 0},
      {"the second list names it", {u"VX-A", u"VX-B"}, u"1", u"VX-B", nullptr, 1},
      {"lists with the check off never query", {u"VX-B"}, u"0", u"VX-B", nullptr, 0},
      {"no lists: the driver's own model", {}, u"1", kSampleModel, nullptr, 1},
      {"no lists: another model", {}, u"1", u"VX-C4501", nullptr, 0},
      {"no lists: the name compares case and all", {}, u"1", u"vx-c4500", nullptr, 0},
      {"no lists, check off: any model", {}, u"0", u"VX-Z", nullptr, 1},
      // The library fills all 33 characters without a terminator; the driver ends the name.
      {"a model name filling the buffer", {}, u"1", own32 + u"TAIL", own32.c_str(), 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    FakeReset();
    set_printer_(kPrinter, 1, c.printer_model.c_str());
    // Lists written by the case before would still be in the ini, and the cases without lists
    // depend on there being none. The loop has to cover as many numbers as the longest list in the
    // table uses.
    for (int n = 1; n <= 3; ++n)
      ASSERT_TRUE(EnvIniWriteString((u"Models" + std::u16string(1, u'0' + n)).c_str(),
                                    vrax_test::kSampleDriverName, nullptr,
                                    EnvGetDriverDirIniPath(ctx_)));
    // The sections are counted from 1, hence n + 1 for the zero-based index.
    for (size_t n = 0; n < c.lists.size(); ++n) SetModels(static_cast<int>(n + 1), c.lists[n]);
    ASSERT_TRUE(EnvIniWriteString(u"Models", vrax_test::kSampleDriverName,
                                  c.driver_model ? c.driver_model : kSampleModel,
                                  EnvGetDriverDirIniPath(ctx_)));
    Switch(u"bIsBIDISupportForVRAXModel", c.check);
    EXPECT_EQ(BidiRunQuery(0, ctx_), c.result);
    EXPECT_TRUE(bidi_.LogHas("model")) << bidi_.Log();
    // The model is read in all cases, but the start may be logged only when the check passed, so a
    // refused printer is never asked for data. The close follows either way.
    EXPECT_EQ(bidi_.LogHas("start 2011C"), c.result == 1) << bidi_.Log();
    EXPECT_TRUE(bidi_.LogHas("close")) << bidi_.Log();
  }
}

// Two results come from the same attributes. The item takes the paper source of the best listed
// tray, or the first source when there is none; the function bit only says that some tray reported
// the kind. Tray 13 with 0x4 therefore gives source 1 and still sets the cover bit.
TEST_F(BidiQueryTest, CoverTrayByPriority) {
  const struct {
    const char* name;
    std::vector<uint32_t> trays;
    std::vector<uint32_t> attributes;
    uint32_t item;
    uint64_t expected;
    uint8_t func_bit;  // 0: no bit of the kinds
  } kCases[] = {
      {"two cover trays: tray 4 before tray 7", {7, 4}, {0x4, 0x4}, kItmId_vdmCoverDefTray, 3,
       kBidiFuncCover},
      {"no cover tray: the first tray's source", {7, 4}, {0, 0}, kItmId_vdmCoverDefTray, 1, 0},
      {"reverse cover on the external tray", {101}, {0x200}, kItmId_vdmReverseCoverDefTray, 286,
       kBidiFuncReverseCover},
      {"multi-purpose default", {5}, {0x8}, kItmId_vdmMPDefTray, 2, kBidiFuncMP},
      // A tray outside the priority list is never chosen, yet it was reported.
      {"cover only on an unlisted tray", {13}, {0x4}, kItmId_vdmCoverDefTray, 1,
       kBidiFuncCover},
      {"cover on a tray without a paper source", {61, 5}, {0x4, 0}, kItmId_vdmCoverDefTray, 1,
       kBidiFuncCover},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    FakeReset();
    set_printer_(kPrinter, 1, kSampleModel);
    AskForDetails();
    Trays(c.trays, c.attributes);
    // No case expects 7, so each expected value proves that the query wrote the item.
    ItmSetValue(ctx_, c.item, 7);
    // All bits start set, so a kind that no tray reports must be cleared by the query and not
    // merely left alone.
    DmSetVdmBidiFunc(ctx_, 0xFF);
    ASSERT_EQ(BidiRunQuery(0, ctx_), 1);
    EXPECT_EQ(Value(c.item), c.expected);
    const uint8_t func = static_cast<uint8_t>(DmGetVdmBidiFunc(ctx_));
    // Only the three bits for default trays are compared; the others also start set and are not
    // the subject here.
    EXPECT_EQ(func & (kBidiFuncCover | kBidiFuncMP | kBidiFuncReverseCover), c.func_bit);
  }
}

// Details are matched by position: tray 3 has paper 9, media 1 and the lock, tray 4 has paper 8
// and media 7. Tray 3 fills the first set of tray items and tray 4 the second.
TEST_F(BidiQueryTest, TrayDetails) {
  AskForDetails();
  Entries(kBidiDataTrays, {3, 4, 12});
  Entries(kBidiDataTrayPaper, {9, 8, 9});
  Entries(kBidiDataTrayMedia, {1, 7, 1});
  // Only the first entry carries the lock, so a detail applied to the wrong tray shows up as a
  // lock on tray 4.
  Entries(kBidiDataTrayAttributes, {kBidiTrayLocked, 0, 0});
  SettingItem* paper1 = ItmFindById(ctx_, kItmId_vdmTray1Paper);
  SettingItem* paper2 = ItmFindById(ctx_, kItmId_vdmTray2Paper);
  ASSERT_TRUE(paper1 && paper2);
  // The paper expectations below need a value this model can show for both trays. The media of
  // tray 4 shows what happens otherwise: the value is replaced.
  ASSERT_TRUE(ItmHasShownValue(ctx_, paper1, 9) && ItmHasShownValue(ctx_, paper2, 9));
  // All seven presence items start at 1. Those still at 1 afterwards were marked again by a
  // reported tray, and the zeros in the third and seventh can come only from the reset. The loop
  // relies on the ids being consecutive.
  for (uint32_t id = kItmId_vdmTrayField0; id <= kItmId_vdmTrayField0 + 6; ++id)
    ItmSetValue(ctx_, id, 1);
  // Media 2 and a set lock on tray 4 are the opposite of what is expected, so both items must
  // really be written.
  ItmSetValue(ctx_, kItmId_vdmTray2Media, 2);
  ItmSetValue(ctx_, kItmId_vdmTrayLock1, 1);

  ASSERT_EQ(BidiRunQuery(0, ctx_), 1);
  const struct {
    const char* name;
    uint32_t item;
    uint64_t expected;
  } kExpected[] = {
      {"tray 3 present", kItmId_vdmTrayField0, 1},
      {"tray 3 paper", kItmId_vdmTray1Paper, 9},
      {"tray 3 feeds the main direction", kItmId_vdmTrayOrient0, 0},
      {"tray 3 media", kItmId_vdmTray1Media, 1},
      {"tray 3 locked", kItmId_vdmTrayLock0, 1},
      {"tray 4 present", kItmId_vdmTrayField1, 1},
      {"tray 4 paper from the other direction", kItmId_vdmTray2Paper, 9},
      {"tray 4 feeds the other direction", kItmId_vdmTrayOrient1, 1},
      // Media code 7 maps to a media type the model cannot show: plain paper.
      {"tray 4 media", kItmId_vdmTray2Media, 1},
      {"tray 4 not locked", kItmId_vdmTrayLock1, 0},
      {"the third tray field was reset", kItmId_vdmTrayField2, 0},
      {"the seventh tray field was reset", kItmId_vdmTrayField6, 0},
  };
  for (const auto& e : kExpected) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(Value(e.item), e.expected);
  }
}

// Without the request for details a query still marks which trays are present but leaves paper,
// default trays and the function byte alone.
TEST_F(BidiQueryTest, TraysWithoutDetails) {
  // The shipped modules ask for the details: here no module does.
  Answer(kUcfEvBidiQueryStarts, [](DriverContext*, void*) { return 0; });
  Entries(kBidiDataTrays, {3, 4});
  // Paper is scripted although it must not be used: if it were applied, the first tray's paper
  // would change from 5 to 9.
  Entries(kBidiDataTrayPaper, {9, 9});
  ItmSetValue(ctx_, kItmId_vdmTray1Paper, 5);
  ItmSetValue(ctx_, kItmId_vdmCoverDefTray, 7);
  // The byte holds bits that no scripted tray reports, so it survives as a whole only if the step
  // that rewrites it is skipped.
  DmSetVdmBidiFunc(ctx_, 0x41);
  ASSERT_EQ(BidiRunQuery(0, ctx_), 1);
  EXPECT_EQ(Value(kItmId_vdmTrayField0), 1u);
  EXPECT_EQ(Value(kItmId_vdmTrayField1), 1u);
  EXPECT_EQ(Value(kItmId_vdmTray1Paper), 5u);
  EXPECT_EQ(Value(kItmId_vdmCoverDefTray), 7u);
  EXPECT_EQ(DmGetVdmBidiFunc(ctx_), 0x41u);
  EXPECT_FALSE(bidi_.LogHas("data 20 0")) << bidi_.Log();
}

// With details asked for, a detail code without data leaves every tray item as the reset left
// it, and the query still succeeds.
TEST_F(BidiQueryTest, SizeZeroDetailSetsNothing) {
  // One detail code at a time is empty while the other two answer in full, so a single missing
  // detail must be enough to hold back all of them.
  for (DWORD empty : {kBidiDataTrayPaper, kBidiDataTrayMedia, kBidiDataTrayAttributes}) {
    SCOPED_TRACE(empty);
    FakeReset();
    set_printer_(kPrinter, 1, kSampleModel);
    AskForDetails();
    Trays({3, 4}, {kBidiTrayLocked | kBidiTrayCoverDefault, 0});
    // Comes after Trays, which scripts all three details; in the other order its data would
    // replace the empty answer.
    set_data_(kPrinter, empty, nullptr, 0, 0);
    // The starting values separate the reset from the marking. Presence falls from 1 to 0 although
    // tray 3 is reported, and the lock stays 0 although tray 3 is reported locked.
    ItmSetValue(ctx_, kItmId_vdmTrayField0, 1);
    ItmSetValue(ctx_, kItmId_vdmTrayLock0, 0);
    ASSERT_EQ(BidiRunQuery(0, ctx_), 1);
    EXPECT_EQ(Value(kItmId_vdmTrayField0), 0u);
    EXPECT_EQ(Value(kItmId_vdmTrayField1), 0u);
    EXPECT_EQ(Value(kItmId_vdmTrayLock0), 0u);
  }
}

TEST_F(BidiQueryTest, ChapterSeparatorsSkipTraysWithoutLock) {
  AskForDetails();
  // Every tray asked about is said to fit, so tray 12 can be left out only because it has no lock
  // item.
  Answer(kUcfEvBidiTrayFits, [](DriverContext*, void* record) {
    static_cast<UcfTrayFitsRecord*>(record)->answer = 1;
    return 1;
  });
  // The chapter module's report may add bits of its own to the function byte.
  Answer(kUcfEvBidiTrayReport, [](DriverContext*, void* record) {
    *static_cast<UcfTrayReportRecord*>(record)->functionByte |= 0x80;
    return 1;
  });
  // Tray 12 has no lock item: it must not mark a bit of its own.
  Trays({3, 12, 101}, {0, 0, 0});
  ASSERT_EQ(BidiRunQuery(0, ctx_), 1);
  // The value is a bit mask in which a tray's bit is the distance of its lock item from the first
  // one. Tray 3 uses the first lock item and gives bit 0; tray 101 gives the bit of
  // kItmId_vdmTrayLock29. A bit for tray 12 would break the equality.
  const uint64_t expected = 1u | (1u << (kItmId_vdmTrayLock29 - kItmId_vdmTrayLock0));
  for (uint32_t id : {kItmId_vdmTrayChapterSep1, kItmId_vdmTrayChapterSep2,
                      kItmId_vdmTrayChapterSep3}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(Value(id), expected);
  }
  const uint32_t func = DmGetVdmBidiFunc(ctx_);
  EXPECT_EQ(func & (kBidiFuncSep1 | kBidiFuncSep2 | kBidiFuncSep3),
            uint32_t{kBidiFuncSep1 | kBidiFuncSep2 | kBidiFuncSep3});
  // The bit added by the module has to survive next to the three separator bits that the query
  // sets itself.
  EXPECT_TRUE(func & 0x80);
}

// The number of options read is bounded by both the count and the returned bytes. For {139, 113},
// 8 bytes hold two entries: a count of 40 still reads two, 1 reads only 139, which is the punch,
// and -3 reads none. The query succeeds in all these cases.
TEST_F(BidiQueryTest, OptionsAreResetThenMarked) {
  const struct {
    const char* name;
    std::vector<uint32_t> codes;
    int32_t count;
    bool punch, folding;
  } kCases[] = {
      {"every reported option", {139, 2, 113}, kFakeBidiWholeEntries, true, true},
      {"a count beyond the returned entries", {139, 113}, 40, true, true},
      {"a count below them", {139, 113}, 1, true, false},
      {"a negative count reads none", {139, 113}, -3, false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    FakeReset();
    set_printer_(kPrinter, 1, kSampleModel);
    Entries(kBidiDataOptions, c.codes, c.count);
    // Duplex is in none of the code lists, so it must drop to 0 each time. With the negative count
    // this shows that the options are reset even when no entry is read.
    ItmSetValue(ctx_, kItmId_vdmSourceOptionTypeDuplex, 1);
    ASSERT_EQ(BidiRunQuery(0, ctx_), 1);
    EXPECT_EQ(Value(kItmId_vdmSourceOptionTypeDuplex), 0u);
    EXPECT_EQ(Value(kItmId_vdmOutputOptionTypePunch), c.punch ? 1u : 0u);
    EXPECT_EQ(Value(kItmId_vdmOutputOption3TypeFoldingUnit), c.folding ? 1u : 0u);
  }
}

TEST_F(BidiQueryTest, MemoryInKilobytes) {
  // The printer reports bytes and the item holds kilobytes: 134217728 / 1024 = 131072.
  Entries(kBidiDataMemory, {134217728});
  ASSERT_EQ(BidiRunQuery(0, ctx_), 1);
  EXPECT_EQ(Value(kItmId_vdmPrinterMemory), 131072u);

  // A read reporting failure changes nothing; a size below one number is no answer.
  ItmSetValue(ctx_, kItmId_vdmPrinterMemory, 64);
  // The data itself is valid here; only the count of -1 marks the read as failed, so the number
  // must not be used.
  Entries(kBidiDataMemory, {134217728}, -1);
  ASSERT_EQ(BidiRunQuery(0, ctx_), 1);
  EXPECT_EQ(Value(kItmId_vdmPrinterMemory), 64u);
  // Three bytes cannot hold a 4-byte number. The item stays at 64 and the query still succeeds.
  Bytes(kBidiDataMemory, "abc");
  ASSERT_EQ(BidiRunQuery(0, ctx_), 1);
  EXPECT_EQ(Value(kItmId_vdmPrinterMemory), 64u);
}

// Only type 2 maps to 0; 1 and other types such as 7 map to 1. The two ways of getting no type
// differ: without a size the item becomes 1 and the further items are not asked for, while a
// failed read leaves the item alone and the query goes on to them.
TEST_F(BidiQueryTest, MemoryType) {
  const struct {
    const char* name;
    std::vector<uint32_t> value;  // empty: the printer reports no size
    BOOL ok;
    uint64_t expected;
    bool asks_further;
  } kCases[] = {
      {"type 1", {1}, TRUE, 1, true},
      {"type 2", {2}, TRUE, 0, true},
      {"any other type", {7}, TRUE, 1, true},
      {"no size reported: type 1, nothing more asked", {}, TRUE, 1, false},
      {"a failed read changes nothing", {1}, FALSE, 0, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    FakeReset();
    set_printer_(kPrinter, 1, kSampleModel);
    // An empty vector gives size 0, which is the "no size" case. With ok FALSE the size is still
    // 4, so the sizing works and only the read after it fails.
    set_second_(kPrinter, kBidiItemMemoryType, c.value.data(),
                static_cast<DWORD>(c.value.size() * 4), c.ok, 0);
    set_second_(kPrinter, kBidiItemEmulationVersion, "1.0", 3, TRUE, 0);
    // Starting from 0 makes an expected 1 the proof of a write, and lets the failed read show that
    // nothing was written.
    ItmSetValue(ctx_, kItmId_vdmMemoryType, 0);
    ASSERT_EQ(BidiRunQuery(0, ctx_), 1);
    EXPECT_EQ(Value(kItmId_vdmMemoryType), c.expected);
    EXPECT_TRUE(bidi_.LogHas("begin 15")) << bidi_.Log();
    EXPECT_EQ(bidi_.LogHas("second 2 0"), c.asks_further) << bidi_.Log();
  }
}

TEST_F(BidiQueryTest, VersionsAreTerminated) {
  // These are 16 characters for a storage of 16 bytes. The last one has to give way to the
  // terminator, so 15 arrive.
  Bytes(kBidiDataSystemVersion, "ABCDEFGHIJKLMNOP");
  // A real library refuses the sizing read with "access denied" and still reports the size.
  set_second_(kPrinter, kBidiItemEmulationVersion, "1.23", 4, TRUE, ERROR_ACCESS_DENIED);
  const std::string other(40, 'Z');
  // The 40 characters are more than the 33 bytes of the item hold: 32 are kept and the last byte
  // stays zero.
  set_second_(kPrinter, kBidiItemOther, other.data(), 40, TRUE, 0);
  ASSERT_EQ(BidiRunQuery(0, ctx_), 1);
  EXPECT_EQ(Text(kItmId_vdmSystemVersion), Padded("ABCDEFGHIJKLMNO", 16));
  EXPECT_EQ(Text(kItmId_vdmEmulationVersion), Padded("1.23", 16));
  EXPECT_EQ(Text(kItmId_vdmOther), Padded(std::string(32, 'Z'), 33));
}

// A sizing error other than "access denied" ends the second level but not the query, which still
// returns 1. The items behind the refused one are not asked for, even though the printer has an
// answer for them.
TEST_F(BidiQueryTest, RefusedSizingEndsTheSecondLevel) {
  ItmSetValue(ctx_, kItmId_vdmMemoryType, 0);
  // The four bytes are the number 2 with the low byte first, which maps to 0. The size is given
  // explicitly because the text contains zeros.
  set_second_(kPrinter, kBidiItemMemoryType, "\x02\0\0\0", 4, TRUE, 0);
  set_second_(kPrinter, kBidiItemEmulationVersion, "1.23", 4, TRUE, ERROR_GEN_FAILURE);
  set_second_(kPrinter, kBidiItemOther, "more", 4, TRUE, 0);
  ASSERT_EQ(BidiRunQuery(0, ctx_), 1);
  EXPECT_EQ(Value(kItmId_vdmMemoryType), 0u);
  EXPECT_EQ(Text(kItmId_vdmEmulationVersion), Padded("", 16));
  // Data for this item was scripted, so its absence from the log shows that the second level
  // stopped and not that there was nothing to read.
  EXPECT_FALSE(bidi_.LogHas("second 103 0")) << bidi_.Log();
}

// A query that fails at any step leaves area 2, options and trays included, exactly as it was.
TEST_F(BidiQueryTest, PartWayFailureRestoresArea2) {
  // Each case breaks one data code while the others answer in full, so whatever the query wrote
  // before reaching the broken one has to be undone.
  const struct {
    const char* name;
    DWORD code;
  } kCases[] = {
      {"the trays", kBidiDataTrays},
      {"the options", kBidiDataOptions},
      {"the memory", kBidiDataMemory},
      {"the system version", kBidiDataSystemVersion},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    FakeReset();
    set_printer_(kPrinter, 1, kSampleModel);
    AskForDetails();
    Trays({3, 4}, {kBidiTrayCoverDefault, kBidiTrayLocked});
    Entries(kBidiDataOptions, {139, 113});
    Entries(kBidiDataMemory, {134217728});
    Bytes(kBidiDataSystemVersion, "V1");
    // Too large an answer counts as a buffer that cannot be had.
    set_needed_(kPrinter, c.code, 0x7FFFFFF0);
    // All four values differ from what a full query would leave: duplex and the sixth tray are not
    // reported, and the memory would become 131072. A step that is not undone therefore changes
    // the area.
    ItmSetValue(ctx_, kItmId_vdmSourceOptionTypeDuplex, 1);
    ItmSetValue(ctx_, kItmId_vdmTrayField5, 1);
    ItmSetValue(ctx_, kItmId_vdmTrayOrient5, 1);
    ItmSetValue(ctx_, kItmId_vdmPrinterMemory, 99);
    // Taken after the starting values are set, since those are what the restored area must
    // contain.
    const std::vector<uint8_t> before = Area2();
    // Keeps the comparison below from passing on two empty copies.
    ASSERT_EQ(before.size(), kDmArea2Size);
    EXPECT_EQ(BidiRunQuery(0, ctx_), 0);
    EXPECT_TRUE(Area2() == before) << "area 2 differs after the failed query";
  }
}

// The short query reads the two versions and nothing else.
TEST_F(BidiQueryTest, ShortQueryReadsVersionsOnly) {
  // Trays, memory and memory type are scripted although the short query must not read them. If it
  // did, the answers would change area 2 and the comparison at the end would fail.
  Entries(kBidiDataTrays, {3});
  Entries(kBidiDataMemory, {134217728});
  Bytes(kBidiDataSystemVersion, "S-2.0");
  set_second_(kPrinter, kBidiItemEmulationVersion, "E-3.1", 5, TRUE, ERROR_ACCESS_DENIED);
  set_second_(kPrinter, kBidiItemMemoryType, "\x02\0\0\0", 4, TRUE, 0);
  ItmSetValue(ctx_, kItmId_vdmTrayField0, 0);
  const std::vector<uint8_t> before = Area2();
  // The kind of query shows in the start entry: the short one starts with 104, the full one with
  // 2011C.
  ASSERT_EQ(BidiRunQuery(kBidiRefreshShort, ctx_), 1);
  EXPECT_TRUE(bidi_.LogHas("start 104")) << bidi_.Log();
  EXPECT_EQ(Text(kItmId_vdmSystemVersion), Padded("S-2.0", 16));
  EXPECT_EQ(Text(kItmId_vdmEmulationVersion), Padded("E-3.1", 16));
  // Everything else of area 2 is as it was.
  std::vector<uint8_t> after = Area2();
  ASSERT_EQ(after.size(), before.size());
  for (uint32_t id : {kItmId_vdmSystemVersion, kItmId_vdmEmulationVersion}) {
    SettingItem* row = ItmFindById(ctx_, id);
    ASSERT_NE(row, nullptr);
    // The position of the item inside area 2 is needed because the copies are separate buffers in
    // which the item's own address means nothing.
    const size_t offset = ItmGetItemAddress(ctx_, row) - DmGetArea2(ctx_);
    // Guards the copy below: an item that does not lie within the area would make it write past
    // the end of the buffer.
    ASSERT_LE(offset + ItmDescSize(row->descriptor), after.size());
    // Puts the old bytes of the two versions back into the new copy. After that the whole area can
    // be compared at once, and a difference can only come from some other item.
    std::memcpy(after.data() + offset, before.data() + offset, ItmDescSize(row->descriptor));
  }
  EXPECT_TRUE(after == before) << "the short query changed more than the versions";
}

// A feature module that starts another query from inside the tray query gets 0 at once
// instead of waiting for the query that is running.
TEST_F(BidiQueryTest, NestedQueryAnswersZero) {
  // Static, so that the handler can reach them without capturing anything. They start at -1, which
  // neither call is expected to return, so a 0 also proves that the handler ran.
  static int nested_query = -1, nested_probe = -1;
  // Statics outlive the test, so the values of an earlier run in the same process have to be
  // cleared.
  nested_query = nested_probe = -1;
  Answer(kUcfEvBidiQueryStarts, [](DriverContext* ctx, void* record) {
    nested_query = BidiRunQuery(0, ctx);
    nested_probe = BidiProbePrinter(ctx);
    static_cast<UcfAnswerRecord*>(record)->answer = 0;
    return 1;
  });
  Entries(kBidiDataTrays, {3});
  EXPECT_EQ(BidiRunQuery(0, ctx_), 1);
  EXPECT_EQ(nested_query, 0);
  EXPECT_EQ(nested_probe, 0);
  // The outer query's "init;" stands at position 0. Searching from 1 finds only a second one, so
  // the nested calls must have returned before they touched the library.
  EXPECT_EQ(bidi_.Log().find("init;", 1), std::string::npos) << bidi_.Log();
}

// Two printers queried from two threads at once: the library's one operations record is used
// by one query at a time.
TEST_F(BidiQueryTest, ConcurrentQueriesTakeTurns) {
  ASSERT_TRUE(vrax_test::InstallSamplePrinter(u"Sample2"));
  HANDLE second = Open(u"Sample2");
  ASSERT_NE(second, nullptr);
  const uint32_t zero = 0;
  // The new printer starts as "never queried", the state in which BidiFlag is zero.
  ASSERT_TRUE(EnvSetPrinterDataBinary(second, &zero, 4, u"BidiFlag"));
  DriverContext* other = EnvCreateContext(second, second, kEnvFlagUi);
  ASSERT_NE(other, nullptr);
  set_printer_(u"Sample2", 1, kSampleModel);
  // Both printers get the same answers, so a result other than 1 points to the two queries
  // disturbing each other and not to their data.
  for (const char16_t* printer : {kPrinter, u"Sample2"}) {
    Entries(kBidiDataTrays, {3, 4}, kFakeBidiWholeEntries, printer);
    Entries(kBidiDataMemory, {134217728}, kFakeBidiWholeEntries, printer);
  }
  // The delay stretches the time spent inside the library, which makes an overlap likely to happen
  // if the queries do not take turns.
  set_delay_(2);

  constexpr int kRounds = 20;
  // Each thread writes to a row of its own, so the results need no lock. A round that did not run
  // stays 0 and fails.
  int results[2][kRounds] = {};
  auto run = [&](DriverContext* ctx, int* out) {
    for (int i = 0; i < kRounds; ++i) out[i] = BidiRunQuery(0, ctx);
  };
  std::thread a(run, ctx_, results[0]);
  std::thread b(run, other, results[1]);
  a.join();
  b.join();
  // Only after both joins, because thread b uses this context until its last round.
  EnvReleaseContextWithType(other, kEnvReleaseDestroy);

  // All 40 queries must succeed. A query from another thread waits for its turn, unlike the nested
  // one on the same thread, which gets 0 at once.
  for (int t = 0; t < 2; ++t)
    for (int i = 0; i < kRounds; ++i) EXPECT_EQ(results[t][i], 1) << t << " " << i;
  EXPECT_FALSE(bidi_.LogHas("overlap")) << "two queries used the library at once";
}

// ---- The refresh around the query: the switches, the attribute and what is remembered ----

// A printer with the bidirectional attribute whose library answers a full query, and a data
// folder the driver can write into.
class BidiRefreshTest : public BidiQueryTest {
 protected:
  // The base set-up has to run first, since it installs the fake and registers the printer that
  // the three answers below belong to. A test that calls FakeReset loses these answers.
  void SetUp() override {
    BidiQueryTest::SetUp();
    EnableBidi();
    std::error_code error;
    std::filesystem::create_directories(machine_.Map(DataFolderFile(u"").c_str()), error);
    Entries(kBidiDataTrays, {3, 4});
    Entries(kBidiDataMemory, {134217728});
    Bytes(kBidiDataSystemVersion, "SYS-1.0");
  }
  // Runs even when a failed ASSERT ends the test early, so a refusal switched on in the test body
  // is always lifted. It must precede the base tear-down.
  void TearDown() override {
    VxpSetPrinterDataRefused(kPrinter, FALSE);
    BidiQueryTest::TearDown();
  }

  // An empty file name gives the folder itself, which SetUp uses to create it. The buffer starts
  // zeroed, so a path that could not be built comes back as an empty string.
  std::u16string DataFolderFile(const char16_t* file) {
    WCHAR path[kEnvPathChars] = {};
    EnvMakeDataFolderPath(path, kEnvPathChars, file, ctx_);
    return path;
  }
  // The section is named after the printer. The default text tells a missing entry, or a missing
  // file, from one that is empty.
  std::u16string InfoFileValue(const char16_t* key) {
    WCHAR text[32] = {};
    EnvIniGetString(kPrinter, key, u"<none>", text, 32,
                    DataFolderFile(kBidiInfoFileName).c_str());
    return text;
  }
  // A missing value and one without bytes both give an empty vector, so a test for presence has to
  // look at PrinterDataValues itself.
  std::vector<uint8_t> PrinterData(const char16_t* name) {
    auto values = PrinterDataValues();
    auto it = values.find(name);
    return it == values.end() ? std::vector<uint8_t>() : it->second;
  }
  // The result is 1 after a successful query and 0 both when the printer was not queried and when
  // the query failed; the log tells the two apart.
  int Refresh() { return BidiRefreshPrinterInfo(ctx_, nullptr, kBidiRefreshQuiet); }
};

// Which printers a refresh asks (the switch off, a data folder on a share, a printer without
// the attribute and a refusing library are the bookkeeping's own tests).
TEST_F(BidiRefreshTest, ModelDecidesTheRefresh) {
  const struct {
    const char* name;
    std::function<void()> script;
    int result;
    bool loads;     // the library was initialised
    bool queries;   // a query was started
  } kCases[] = {
      {"no list names the printer's model",
       [this] {
         SetModels(1, u"VX-A");
         set_printer_(kPrinter, 1, u"VX-B");
       },
       0, true, false},
      {"no lists: the driver's own model", [] {}, 1, true, true},
      {"no lists: another model", [this] { set_printer_(kPrinter, 1, u"VX-C4501"); }, 0, true,
       false},
      {"lists and the model check off",
       [this] {
         SetModels(1, kSampleModel);
         Switch(u"bIsBIDISupportForVRAXModel", u"0");
       },
       0, true, false},
      {"the library reports the printer unsupported",
       [this] { set_printer_(kPrinter, 0, kSampleModel); }, 0, true, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EnableBidi();
    FakeReset();
    set_printer_(kPrinter, 1, kSampleModel);
    // Only the trays are scripted again after the reset. The memory and the system version stay
    // without an answer, which does not make a query fail.
    Entries(kBidiDataTrays, {3, 4});
    // Both switches are set back to on, because one of the scripts turns the model check off and
    // the settings ini keeps it.
    Switch(u"bIsBIDISupportForVRAX", u"1");
    Switch(u"bIsBIDISupportForVRAXModel", u"1");
    for (int n = 1; n <= 2; ++n)
      ASSERT_TRUE(EnvIniWriteString((u"Models" + std::u16string(1, u'0' + n)).c_str(),
                                    vrax_test::kSampleDriverName, nullptr,
                                    EnvGetDriverDirIniPath(ctx_)));
    c.script();
    // Starts at 1, so the 0 expected after a refused refresh must have been written by the
    // refresh.
    DmSetVdmBiDirect(ctx_, 1);
    EXPECT_EQ(Refresh(), c.result);
    EXPECT_EQ(bidi_.LogHas("init"), c.loads) << bidi_.Log();
    EXPECT_EQ(bidi_.LogHas("start 2011C"), c.queries) << bidi_.Log();
    // A refresh that did nothing or failed leaves the context without bidirectional data and
    // the remembered flag as it was.
    EXPECT_EQ(DmGetVdmBiDirect(ctx_), c.queries ? 1u : 0u);
    // BidiFlag is a 4-byte number with the low byte first, so 1 is stored as 1, 0, 0, 0.
    const uint8_t flag = c.queries ? 1 : 0;
    EXPECT_EQ(PrinterData(u"BidiFlag"), (std::vector<uint8_t>{flag, 0, 0, 0}));
    if (c.queries) {  // back to "never queried" for the next case
      const uint32_t zero = 0;
      ASSERT_TRUE(EnvSetPrinterDataBinary(printer_, &zero, 4, u"BidiFlag"));
    }
  }
}

TEST_F(BidiRefreshTest, PartWayFailureKeepsTheRememberedState) {
  // The trays and the system version still answer; only the memory asks for a buffer that cannot
  // be had.
  set_needed_(kPrinter, kBidiDataMemory, 0x7FFFFFF0);
  DmSetVdmBiDirect(ctx_, 1);
  // The failed query puts area 2 back, which alone would bring "OLD" back too. The refresh then
  // clears both versions over their full 16 bytes, so no stale version is shown for a printer that
  // did not answer.
  StoreText(kItmId_vdmSystemVersion, u"OLD");
  StoreText(kItmId_vdmEmulationVersion, u"OLD");
  EXPECT_EQ(Refresh(), 0);
  EXPECT_EQ(PrinterData(u"BidiFlag"), (std::vector<uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(DmGetVdmBiDirect(ctx_), 0u);
  EXPECT_EQ(Text(kItmId_vdmSystemVersion), std::string(16, '\0'));
  EXPECT_EQ(Text(kItmId_vdmEmulationVersion), std::string(16, '\0'));
}

TEST_F(BidiRefreshTest, UnwritablePrinterDataFallsBackToTheFile) {
  // The refresh itself must still succeed. A refusal to store the flags only changes where they
  // go.
  ASSERT_TRUE(VxpSetPrinterDataRefused(kPrinter, TRUE));
  ASSERT_EQ(Refresh(), 1);
  EXPECT_EQ(InfoFileValue(u"BidiFlag"), u"1");
  EXPECT_EQ(InfoFileValue(u"BidiExFlag"), u"1");
  // The next document sheet finds the default trays taken over already.
  Reopen();
  EXPECT_EQ(BidiIsExFlagSet(ctx_), 1);
  // The two values differ so that a copy would show: if the default trays were taken over a second
  // time, the input tray would change from 7 to 3.
  ItmSetValue(ctx_, kItmId_vdmCoverDefTray, 3);
  ItmSetValue(ctx_, kItmId_vdmCoverInputTray, 7);
  BidiApplyDefaultTrays(ctx_);
  EXPECT_EQ(Value(kItmId_vdmCoverInputTray), 7u);
}

TEST_F(BidiRefreshTest, WritablePrinterDataDropsTheFile) {
  // Leaves an entry as an earlier fallback would have done. Once printer data can be written, the
  // file must no longer hold a second state beside it.
  ASSERT_TRUE(EnvIniWriteString(kPrinter, u"BidiFlag", u"1",
                                DataFolderFile(kBidiInfoFileName).c_str()));
  AskForDetails();
  // Tray 3 reports the cover default and tray 4 the multi-purpose default, so the function byte is
  // exactly these two bits.
  Trays({3, 4}, {kBidiTrayCoverDefault, kBidiTrayMPDefault});
  ASSERT_EQ(Refresh(), 1);
  EXPECT_EQ(PrinterData(u"BidiFlag"), (std::vector<uint8_t>{1, 0, 0, 0}));
  const uint8_t func = static_cast<uint8_t>(DmGetVdmBidiFunc(ctx_));
  EXPECT_EQ(func, kBidiFuncCover | kBidiFuncMP);
  // Unlike the 4-byte flag, BidiFunc is stored as a single byte.
  EXPECT_EQ(PrinterData(u"BidiFunc"), std::vector<uint8_t>{func});
  EXPECT_EQ(InfoFileValue(u"BidiFlag"), u"<none>");
  EXPECT_EQ(DmGetVdmBiDirect(ctx_), 1u);
}

// The versions are updated, but the printer still counts as never queried: neither the remembered
// flag nor the context's bidirectional state may move from 0, or a full refresh could be taken as
// done.
TEST_F(BidiRefreshTest, VersionsRefreshChangesNothingElse) {
  set_second_(kPrinter, kBidiItemEmulationVersion, "E-3.1", 5, TRUE, ERROR_ACCESS_DENIED);
  DmSetVdmBiDirect(ctx_, 0);
  ASSERT_EQ(BidiRefreshVersions(ctx_, nullptr), 1);
  EXPECT_TRUE(bidi_.LogHas("start 104")) << bidi_.Log();
  EXPECT_EQ(Text(kItmId_vdmSystemVersion), Padded("SYS-1.0", 16));
  EXPECT_EQ(Text(kItmId_vdmEmulationVersion), Padded("E-3.1", 16));
  EXPECT_EQ(PrinterData(u"BidiFlag"), (std::vector<uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(DmGetVdmBiDirect(ctx_), 0u);
}

// Passwords and the network key of the context reach neither printer data nor the
// information file (which every user may read), after the job-information mirror was written
// and whether the refresh could write printer data or had to fall back to the file.
TEST_F(BidiRefreshTest, NoSecretInAnyPrinterData) {
  // The texts are unusual enough not to occur by chance in other data. "Pw#1" is also the start of
  // "Pw#10", so a find of the longer one is reported for both items.
  const struct {
    uint32_t item;
    const char16_t* secret;
  } kSecrets[] = {
      {kItmId_vdmJOBPassword, u"Pw#1"},
      {kItmId_vdmStoredPassword, u"Pw#8"},
      {kItmId_wdmAuthenticationPassword, u"Pw#10"},
      {kItmId_wdmAuthenticationNetworkKey, u"Key#11"},
  };
  for (const auto& s : kSecrets) {
    SettingItem* row = ItmFindById(ctx_, s.item);
    ASSERT_NE(row, nullptr);
    ASSERT_NE(ItmSetItemText(ctx_, row, s.secret), nullptr);
  }
  // The user code is an item the mirror does write. Finding it in printer data proves that the
  // mirror ran, without which the search for secrets would pass on empty data.
  StoreText(kItmId_vdmUserCode, u"Code#1");
  PlgJcWriteItemsToPrinterData(ctx_, 0x3FFF);
  ASSERT_EQ(PrinterDataValues().count(u"vdmUserCode"), 1u) << "the mirror was not written";
  // The first refresh fills printer data and the second, with writing refused, fills the file. In
  // this order both places hold content when they are searched.
  ASSERT_EQ(Refresh(), 1);
  ASSERT_TRUE(VxpSetPrinterDataRefused(kPrinter, TRUE));
  ASSERT_EQ(Refresh(), 1);
  ASSERT_EQ(InfoFileValue(u"BidiFlag"), u"1");

  std::ifstream file(machine_.Map(DataFolderFile(kBidiInfoFileName).c_str()), std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)),
                         std::istreambuf_iterator<char>());
  ASSERT_FALSE(text.empty());
  auto values = PrinterDataValues();
  // The file joins the map under a name of its own, so the one loop below searches it together
  // with the printer data.
  values[u"<information file>"] = std::vector<uint8_t>(text.begin(), text.end());
  for (const auto& s : kSecrets) {
    const std::u16string wide(s.secret);
    // Each 16-bit unit is narrowed to one byte, which is right only for plain ASCII. Secrets added
    // to the table have to stay within it.
    const std::string ansi(wide.begin(), wide.end());
    // Text may be stored in either form: "Pw#1" is 4 bytes as narrow text and 8 as UTF-16, and a
    // search for one does not find the other.
    const std::string utf16(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
    for (const auto& [name, bytes] : values) {
      const std::string data(bytes.begin(), bytes.end());
      const bool found = data.find(ansi) != std::string::npos ||
                         data.find(utf16) != std::string::npos;
      EXPECT_FALSE(found) << "a secret of item " << s.item << " in "
                          << fake::Narrow(name.c_str());
    }
  }
}

}  // namespace
