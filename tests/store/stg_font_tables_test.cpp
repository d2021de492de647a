// The font lists in printer data: the model's lists written on a printer without them and
// read back into the items, the substitution pairs of an earlier, longer table removed (UI
// build only), nothing written when nothing changed, the default table written once, and a
// damaged or incomplete stored list left empty.
#include "common/store/stg_font_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/items/itm_stack.h"
#include "common/items/itm_store.h"
#include "common/model/mdl_reader.h"
#include "common/store/stg_device.h"
#include "tests/model/mdl_eval_fixture.h"
#include "tests/store/context_fixture.h"
#include "vxp/errors.h"
#include "vxp/spool.h"

namespace {

using env_test::ContextTest;

// The values that stand for a whole list. The numbered pair values are not here, so SetUp deletes
// those in a loop of their own. The last fixture test also walks this array to prove that nothing
// was stored.
const WCHAR* const kAllValues[] = {u"DeviceFontNum", u"DeviceFont",       u"OptionFontNum",
                                   u"OptionFont",    u"FontTableNum",     u"LastFontTableNum",
                                   u"DefFontTableNum"};

// Runs each test on a printer whose stored font lists have been deleted. The helpers read and
// write printer data directly, so an expectation about stored bytes does not depend on the loaders
// and writers under test.
class FontTablesTest : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    ctx_ = EnvCreateContext(printer_, printer_, kEnvFlagUi);
    ASSERT_NE(ctx_, nullptr);
    ASSERT_EQ(ctx_->work->contextMode, 0);
    // A printer that has never had font lists.
    StgFreeFontTableBuffers(ctx_);
    // Comes after the context is created, so a list that creation itself may have stored is
    // deleted as well.
    for (const WCHAR* name : kAllValues) Delete(name);
    // Eight reaches past the longest table written here, which has five pairs, so no numbered
    // value of a longer table is left over.
    for (int i = 1; i <= 8; ++i) {
      for (const char16_t* format : {u"TTFontTable", u"DevFontTable", u"TTFontDefTable",
                                     u"DevFontDefTable"}) {
        Delete(Numbered(format, i).c_str());
      }
    }
  }
  void TearDown() override {
    // One test ends with writes refused. Lifting that here also covers a test that an assertion
    // ended early.
    VxpSetPrinterDataRefused(kPrinter, FALSE);
    // gtest runs TearDown even after a fatal failure in SetUp, so the context may still be null.
    if (ctx_) EnvReleaseContextWithType(ctx_, kEnvReleaseDestroy);
    ContextTest::TearDown();
  }
  // Appends a single digit, so i must stay within 0 to 9; 10 would give ':' instead of a number.
  static std::u16string Numbered(const char16_t* format, int i) {
    return std::u16string(format) + static_cast<char16_t>(u'0' + i);
  }
  // The result is ignored because most of the names SetUp passes need not exist.
  void Delete(const WCHAR* name) { DeletePrinterDataW(printer_, const_cast<LPWSTR>(name)); }
  // Asks for the size with a null buffer first, then reads. Any failure gives an empty vector, so
  // a missing value and one stored with no bytes look the same to the callers.
  std::vector<uint8_t> Raw(const WCHAR* name) {
    DWORD needed = 0, type = 0;
    GetPrinterDataW(printer_, const_cast<LPWSTR>(name), &type, nullptr, 0, &needed);
    std::vector<uint8_t> data(needed);
    if (GetPrinterDataW(printer_, const_cast<LPWSTR>(name), &type, data.data(), needed,
                        &needed) != ERROR_SUCCESS) {
      data.clear();
    }
    return data;
  }
  bool Missing(const WCHAR* name) { return Raw(name).empty(); }
  // Accepts exactly two bytes, low byte first: 4D 00 gives 77. Anything else, a missing value
  // included, gives -1, which no expected count equals.
  int Count(const WCHAR* name) {
    std::vector<uint8_t> raw = Raw(name);
    if (raw.size() != 2) return -1;
    return raw[0] | raw[1] << 8;
  }
  // A stored name takes 64 bytes, that is 32 UTF-16 units, and must hold its terminator within
  // them. Any other size yields a marker with the last digit of the size, so a missing value reads
  // as "<size 0>" and fails the comparison visibly.
  std::u16string Name(const std::u16string& name) {
    std::vector<uint8_t> raw = Raw(name.c_str());
    if (raw.size() != 64) return u"<size " + std::u16string(1, u'0' + raw.size() % 10) + u">";
    return std::u16string(reinterpret_cast<const char16_t*>(raw.data()));
  }
  // A failed ASSERT leaves only this helper; the calling test is marked as failed but carries on.
  void PutBinary(const WCHAR* name, const void* data, DWORD size) {
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(name), REG_BINARY,
                              static_cast<BYTE*>(const_cast<void*>(data)), size),
              static_cast<DWORD>(ERROR_SUCCESS));
  }
  uint64_t Get(uint32_t id) { return ItmGetValue(ctx_, id, nullptr); }
  static std::vector<FontSubstEntry> Pairs(std::initializer_list<std::pair<const char16_t*,
                                                                           const char16_t*>> list) {
    std::vector<FontSubstEntry> pairs;
    for (const auto& [face, device] : list) {
      FontSubstEntry e{};
      // copy() adds no terminator. The entry starts zeroed and at most kMdlFontNameChars - 1
      // characters go in, so the last one stays zero.
      std::u16string(face).copy(e.trueTypeFace, kMdlFontNameChars - 1);
      std::u16string(device).copy(e.deviceFont, kMdlFontNameChars - 1);
      pairs.push_back(e);
    }
    return pairs;
  }

  DriverContext* ctx_ = nullptr;
};

// With no lists stored, a single load has to do both halves: put the model's lists into printer
// data and fill the items from them.
TEST_F(FontTablesTest, NewPrinterGetsTheModelsListsAndLoadsThem) {
  ASSERT_EQ(StgLoadFontTables(printer_, ctx_), 1);

  EXPECT_EQ(Count(u"DeviceFontNum"), 4);
  EXPECT_EQ(Raw(u"DeviceFont").size(), 4 * sizeof(DeviceFontEntry));
  EXPECT_EQ(Count(u"OptionFontNum"), 2);
  EXPECT_EQ(Raw(u"OptionFont").size(), 2 * sizeof(DeviceFontEntry));
  EXPECT_EQ(Count(u"FontTableNum"), 3);
  EXPECT_EQ(Count(u"LastFontTableNum"), 3);
  const char16_t* faces[] = {u"Arial", u"Times New Roman", u"Courier New"};
  const char16_t* devices[] = {u"Helvetica", u"Times", u"Courier"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Name(Numbered(u"TTFontTable", i + 1)), faces[i]);
    EXPECT_EQ(Name(Numbered(u"DevFontTable", i + 1)), devices[i]);
  }

  // The items hold the lists as the model gives them.
  struct {
    uint32_t countItem, bufferItem;
    int32_t count;
    void* model;
    size_t rowBytes;
  } lists[3] = {};
  int32_t n = 0;
  lists[0] = {kItmId_vdmDeviceFontNum, kItmId_vdmDeviceFont, 0, MdlCopyDeviceFonts(ctx_, &n),
              sizeof(DeviceFontEntry)};
  // n is shared by the three copy calls, so each count is taken before the next call overwrites
  // it. It cannot go into the braces above, where the count's place is evaluated before the call
  // that sets n.
  lists[0].count = n;
  lists[1] = {kItmId_vdmOptionFontNum, kItmId_vdmOptionFont, 0,
              MdlCopyFontCartridges(ctx_, &n), sizeof(DeviceFontEntry)};
  lists[1].count = n;
  lists[2] = {kItmId_vdmFontTableNum, kItmId_vdmFontTable, 0, MdlCopyFontTable(ctx_, &n),
              sizeof(FontSubstEntry)};
  lists[2].count = n;
  const int32_t expected_counts[] = {4, 2, 3};
  for (int k = 0; k < 3; ++k) {
    auto& l = lists[k];
    ASSERT_EQ(l.count, expected_counts[k]);
    EXPECT_EQ(Get(l.countItem), static_cast<uint64_t>(l.count));
    void* block = ItmGetFontBufferOfItem(ctx_, l.bufferItem);
    ASSERT_NE(block, nullptr) << k;
    // Compares whole rows, so bytes behind a name's terminator and the other fields must survive
    // the trip through printer data too.
    EXPECT_EQ(std::memcmp(block, l.model, l.count * l.rowBytes), 0) << k;
    MdlFree(l.model);
  }
}

TEST_F(FontTablesTest, ALongerEarlierTableLosesItsExtraPairsInTheUiBuild) {
  auto five = Pairs({{u"A1", u"D1"}, {u"A2", u"D2"}, {u"A3", u"D3"}, {u"A4", u"D4"},
                     {u"A5", u"D5"}});
  auto three = Pairs({{u"B1", u"E1"}, {u"B2", u"E2"}, {u"B3", u"E3"}});
  ASSERT_EQ(StgWriteFontSubstTable(printer_, five.data(), 5, 0), 1);
  ASSERT_EQ(StgWriteFontSubstTable(printer_, three.data(), 3, 0), 1);

  EXPECT_EQ(Count(u"LastFontTableNum"), 3);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(Name(Numbered(u"TTFontTable", i)), Numbered(u"B", i));
    EXPECT_EQ(Name(Numbered(u"DevFontTable", i)), Numbered(u"E", i));
  }
#if defined(VRAX_BUILD_UI)
  // Chosen at compile time, so the test must be built with the same VRAX_BUILD_UI setting as the
  // writer it checks.
  const bool extra_pairs_stay = false;
#else
  const bool extra_pairs_stay = true;  // never read: the count bounds every read
#endif
  for (int i = 4; i <= 5; ++i) {
    EXPECT_EQ(!Missing(Numbered(u"TTFontTable", i).c_str()), extra_pairs_stay) << i;
    EXPECT_EQ(!Missing(Numbered(u"DevFontTable", i).c_str()), extra_pairs_stay) << i;
  }

  // An empty table writes only its count; pairs without a buffer are refused.
  EXPECT_EQ(StgWriteFontSubstTable(printer_, nullptr, 0, 0), 1);
  EXPECT_EQ(Count(u"LastFontTableNum"), 0);
  EXPECT_EQ(StgWriteFontSubstTable(printer_, nullptr, 2, 0), 0);
}

TEST_F(FontTablesTest, NothingIsWrittenWhenNothingChanged) {
  ASSERT_EQ(StgLoadFontTables(printer_, ctx_), 1);
  ASSERT_EQ(EnvDupContextFontTables(ctx_), 1);  // as construction and apply leave it
  // Sentinels: a write of any list would replace them.
  const uint16_t sentinel = 77;
  // 77 differs from the real counts 4, 2 and 3, so any rewrite shows. Only the stored counts
  // change here; the items keep what was loaded.
  PutBinary(u"DeviceFontNum", &sentinel, 2);
  PutBinary(u"OptionFontNum", &sentinel, 2);
  PutBinary(u"FontTableNum", &sentinel, 2);
  EXPECT_EQ(StgWriteFontTables(printer_, ctx_), 1);
  EXPECT_EQ(Count(u"DeviceFontNum"), 77);
  EXPECT_EQ(Count(u"OptionFontNum"), 77);
  EXPECT_EQ(Count(u"FontTableNum"), 77);

  // A changed device font writes that list only.
  auto* fonts = static_cast<DeviceFontEntry*>(ItmGetFontBufferOfItem(ctx_, kItmId_vdmDeviceFont));
  ASSERT_NE(fonts, nullptr);
  // The pointer leads into the item's own block, not a copy, so this assignment is the change the
  // next write must notice.
  fonts[0].fontId = 9;
  EXPECT_EQ(StgWriteFontTables(printer_, ctx_), 1);
  EXPECT_EQ(Count(u"DeviceFontNum"), 4);
  EXPECT_EQ(Count(u"OptionFontNum"), 77);
  EXPECT_EQ(Count(u"FontTableNum"), 77);

  // A write that fails is reported, so the apply can tell.
  fonts[0].fontId = 10;
  // The id has just gone from 9 to 10, so a write is due. Without a change the call would return
  // 1, as above, and the refusal would go unnoticed.
  VxpSetPrinterDataRefused(kPrinter, TRUE);
  EXPECT_EQ(StgWriteFontTables(printer_, ctx_), 0);
}

TEST_F(FontTablesTest, DamagedStoredListsLoadEmpty) {
  ASSERT_EQ(StgLoadFontTables(printer_, ctx_), 1);
  StgFreeFontTableBuffers(ctx_);

  // One pair missing: the whole table is refused and the reader names the failure.
  Delete(u"DevFontTable2");
  EXPECT_EQ(StgLoadFontSubstTable(printer_, ctx_), 0);
  EXPECT_EQ(Get(kItmId_vdmFontTableNum), 0u);
  EXPECT_EQ(Get(kItmId_vdmFontTable), 0u);
  FontSubstEntry pairs[3] = {};
  // Unlike the loaders, which return 1 or 0, the reader returns a Win32 error code. Pairs ahead of
  // the broken one stay filled in the caller's array.
  EXPECT_EQ(StgReadFontSubstTable(printer_, pairs, 3, 0), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(std::u16string(pairs[0].deviceFont), u"Helvetica");
  EXPECT_EQ(pairs[1].trueTypeFace[0], 0);  // both names of the broken pair are empty
  EXPECT_EQ(StgReadFontSubstTable(printer_, nullptr, 3, 0), ERROR_NOT_ENOUGH_MEMORY);

  // A list shorter than its count claims: not taken.
  std::vector<uint8_t> device = Raw(u"DeviceFont");
  // The stored count still says 4, so 100 bytes are too few. The loader does not keep the entries
  // that would fit; both items end at 0.
  PutBinary(u"DeviceFont", device.data(), 100);
  EXPECT_EQ(StgLoadDeviceFonts(printer_, ctx_), 0);
  EXPECT_EQ(Get(kItmId_vdmDeviceFontNum), 0u);
  EXPECT_EQ(Get(kItmId_vdmDeviceFont), 0u);

  // A stored count of 0 is an empty, unusable list.
  const uint16_t zero = 0;
  PutBinary(u"OptionFontNum", &zero, 2);
  // A stored 0 makes the load return 0, whereas a model that has no such list makes it return 1
  // with the same count of 0.
  EXPECT_EQ(StgLoadOptionFonts(printer_, ctx_), 0);
  EXPECT_EQ(Get(kItmId_vdmOptionFontNum), 0u);
}

TEST_F(FontTablesTest, DefaultTableIsWrittenOnceAndLoadsInPlaceOfTheCurrentOne) {
  EXPECT_EQ(StgLoadDefaultFontSubstTable(printer_, ctx_), 0);  // none yet: no fallback
  ASSERT_EQ(StgInitDefaultFontTable(printer_, ctx_), 1);
  EXPECT_EQ(Count(u"DefFontTableNum"), 3);
  EXPECT_EQ(Name(u"TTFontDefTable1"), u"Arial");
  EXPECT_EQ(Name(u"DevFontDefTable3"), u"Courier");
  EXPECT_TRUE(Missing(u"FontTableNum"));

  // 32 characters make the 64 bytes of a stored name, with zeros after the text.
  const WCHAR sentinel[32] = u"Kept";
  PutBinary(u"TTFontDefTable1", sentinel, sizeof sentinel);
  ASSERT_EQ(StgInitDefaultFontTable(printer_, ctx_), 1);
  EXPECT_EQ(Name(u"TTFontDefTable1"), u"Kept");

  ASSERT_EQ(StgLoadFontSubstTable(printer_, ctx_), 1);
  // Taken before the default table is loaded, because that load puts another handle into the item.
  // The old one is needed to check that its block is gone.
  auto old = static_cast<uint32_t>(Get(kItmId_vdmFontTable));
  ASSERT_NE(ItmGetFontBuffer(ctx_, old), nullptr);
  ASSERT_EQ(StgLoadDefaultFontSubstTable(printer_, ctx_), 1);
  EXPECT_EQ(Get(kItmId_vdmFontTableNum), 3u);
  EXPECT_EQ(ItmGetFontBuffer(ctx_, old), nullptr);  // the replaced table was freed
  auto* pairs = static_cast<FontSubstEntry*>(ItmGetFontBufferOfItem(ctx_, kItmId_vdmFontTable));
  ASSERT_NE(pairs, nullptr);
  // "Kept" exists only in the default values, so it proves the pairs came from there; the current
  // table has Arial in this place.
  EXPECT_EQ(std::u16string(pairs[0].trueTypeFace), u"Kept");
}

TEST_F(FontTablesTest, AModelWithoutListsLeavesThePrinterWithout) {
  // A model with no device fonts, cartridges or font table.
  eval_test::ModelContext m({
      "*OpenUI *QLX_OptionFinMF: Boolean",
      "*DefaultQLX_OptionFinMF: True",
      "*CloseUI: *QLX_OptionFinMF",
  });
  ASSERT_NE(m.ctx.modelImage, nullptr);
  // A planted wrong count: the 0 expected below shows that the loader resets the item instead of
  // leaving it alone.
  m.Set(kItmId_vdmDeviceFontNum, 5);
  EXPECT_EQ(StgLoadDeviceFonts(printer_, &m.ctx), 1);
  EXPECT_EQ(m.Get(kItmId_vdmDeviceFontNum), 0u);
  EXPECT_EQ(StgLoadFontSubstTable(printer_, &m.ctx), 1);
  EXPECT_EQ(m.Get(kItmId_vdmFontTableNum), 0u);
  for (const WCHAR* name : kAllValues) EXPECT_TRUE(Missing(name));
}

TEST(FontSubstPairsTest, SplitAndJoinRoundTrip) {
  FontSubstEntry pairs[2] = {};
  std::u16string(u"Arial").copy(pairs[0].trueTypeFace, 31);
  std::u16string(u"Helvetica").copy(pairs[0].deviceFont, 31);
  std::u16string(u"Courier New").copy(pairs[1].trueTypeFace, 31);
  std::u16string(u"Courier").copy(pairs[1].deviceFont, 31);
  WCHAR faces[2][kMdlFontNameChars] = {};
  WCHAR devices[2][kMdlFontNameChars] = {};
  StgSplitFontSubstPairs(pairs, faces, devices, 2);
  EXPECT_EQ(std::u16string(faces[1]), u"Courier New");
  EXPECT_EQ(std::u16string(devices[0]), u"Helvetica");
  FontSubstEntry back[2] = {};
  StgJoinFontSubstPairs(back, faces, devices, 2);
  // Comparing whole entries works because both arrays start zeroed, which makes the bytes behind
  // each name equal as well.
  EXPECT_EQ(std::memcmp(back, pairs, sizeof pairs), 0);

  // Null pointers: nothing moves.
  StgSplitFontSubstPairs(pairs, nullptr, devices, 2);
  // With a null on either side the call must simply return; only the last join has a destination
  // that can be checked for stray writes.
  StgJoinFontSubstPairs(nullptr, faces, devices, 2);
  FontSubstEntry untouched[2] = {};
  StgJoinFontSubstPairs(untouched, faces, nullptr, 2);
  EXPECT_EQ(untouched[0].trueTypeFace[0], 0);
}

}  // namespace
