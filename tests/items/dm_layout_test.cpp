// The settings buffer layout: sizes, the private header of fresh settings, area bases and item
// addresses, and buffers whose header came from elsewhere. Buffers are allocated with exactly
// the settings size, so the sanitizer build catches any access past them.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "common/base/context.h"
#include "common/items/dm_layout.h"
#include "common/items/itm_table.h"

namespace {

// The private header positions, once more against the device-mode byte map.
static_assert(offsetof(VdmDevmode, priv) == sizeof(DEVMODEW));
// Positions spelled out as numbers, so moving a member in the structure stops the build. They are
// offsets within stored device modes, and a shift would make existing ones read wrongly.
static_assert(kDmOffSignature == 220 && kDmOffBindery == 224);
static_assert(kDmOffIniFileName == 228 && kDmOffCdcVersion == 244 && kDmOffZpjlVersion == 260);
static_assert(kDmOffZcomBlock == 276 && kDmOffAreaHeader == 349 && kDmOffPrivFields == 368);
// Three 4-byte words follow one another from 349, so the area offsets begin at 361. The 18 state
// bytes close the device mode: 1218 + 18 = 1236.
static_assert(kDmOffPrivTag == 349 && kDmOffPrivSize == 353 && kDmOffPrivVersion == 357);
static_assert(kDmOffAreaOffsets == 361 && kDmOffStateBytes == 1218);

uint16_t U16(const std::vector<uint8_t>& b, size_t at) {
  uint16_t v;
  // Copied rather than read through a cast pointer, because header words sit at odd positions such
  // as 349 and 361. The caller must keep at + 2 within the buffer.
  memcpy(&v, b.data() + at, 2);
  return v;
}

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v;
  memcpy(&v, b.data() + at, 4);
  return v;
}

void PutU16(std::vector<uint8_t>& b, size_t at, uint16_t v) { memcpy(b.data() + at, &v, 2); }
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) { memcpy(b.data() + at, &v, 4); }

// The smallest buffer the address functions accept: all zero except for the header, which is
// written without a model record.
std::vector<uint8_t> FreshSettings() {
  std::vector<uint8_t> b(kDmSettingsSize, 0);
  DmWritePrivateHeader(b.data(), nullptr);
  return b;
}

// Uses every byte an address promises, so an address past the buffer shows under ASan.
void Touch(uint8_t* p, uint32_t size) {
  // Null is allowed, so results can be passed on unchecked. The fill overwrites whatever is there,
  // including the private header if the range covers bytes 349 to 366, and later lookups in that
  // buffer would then fail.
  if (p) memset(p, 0x5A, size);
}

TEST(DmLayout, SizesAddUp) {
  EXPECT_EQ(DmGetPublicSize(), 220u);
  EXPECT_EQ(DmGetPrivateSize(), 1016u);
  EXPECT_EQ(DmGetDevmodeSize(), 1236u);
  EXPECT_EQ(DmGetArea2Size(), 5264u);
  EXPECT_EQ(DmGetArea3Size(), 3572u);
  // The three areas lie back to back: 1236 + 5264 + 3572 = 10072.
  EXPECT_EQ(DmGetSettingsSize(), 10072u);
  // Area numbers outside 1 to 3 have size 0.
  EXPECT_EQ(DmGetAreaSize(0), 0u);
  EXPECT_EQ(DmGetAreaSize(1), 1236u);
  EXPECT_EQ(DmGetAreaSize(2), 5264u);
  EXPECT_EQ(DmGetAreaSize(3), 3572u);
  EXPECT_EQ(DmGetAreaSize(4), 0u);
}

TEST(DmLayout, FreshHeaderBytes) {
  std::vector<uint8_t> b = FreshSettings();
  EXPECT_EQ(U16(b, offsetof(DEVMODEW, dmSize)), 220);
  EXPECT_EQ(U16(b, offsetof(DEVMODEW, dmDriverExtra)), 1016);
  EXPECT_EQ(memcmp(b.data() + 220, "VRAX", 4), 0);
  EXPECT_EQ(U32(b, 224), 0u);
  EXPECT_EQ(memcmp(b.data() + 349, "priv", 4), 0);
  EXPECT_EQ(U32(b, 349), 0x76697270u);
  EXPECT_EQ(U32(b, 353), 1016u);
  EXPECT_EQ(U32(b, 357), 322u);
  // The three area offsets are 16-bit values: 0, then 1236, then 1236 + 5264 = 6500.
  EXPECT_EQ(U16(b, 361), 0);
  EXPECT_EQ(U16(b, 363), 1236);
  EXPECT_EQ(U16(b, 365), 6500);
  EXPECT_TRUE(DmCheckAreaHeader(b.data()));
}

TEST(DmLayout, HeaderWriteTouchesOnlyHeaderBytes) {
  // A filler that is not zero shows any byte the header writer clears or sets beyond its own.
  std::vector<uint8_t> b(kDmSettingsSize, 0xAB);
  PutU32(b, 224, 0x11111111);  // vdmBindery is reset too
  DmWritePrivateHeader(b.data(), &g_EnvModelRecord);
  auto written = [](size_t i) {
    // The ranges are dmSize with dmDriverExtra at 68, the signature with vdmBindery at 220, and
    // the 18 bytes of tag, size, version and three offsets at 349. Byte 367, just before the
    // private fields, stays as it was.
    return (i >= 68 && i < 72) || (i >= 220 && i < 228) || (i >= 349 && i < 367);
  };
  for (size_t i = 0; i < b.size(); ++i) {
    if (!written(i)) {
      ASSERT_EQ(b[i], 0xAB) << "byte " << i;
    }
  }
  EXPECT_EQ(U32(b, 224), 0u);
  EXPECT_TRUE(DmCheckAreaHeader(b.data()));
}

TEST(DmLayout, ModelRecordAgreesWithLayout) {
  EXPECT_EQ(g_EnvModelRecord.privateTag, kDmPrivTag);
  EXPECT_EQ(g_EnvModelRecord.devmodeVersion, kDmPrivVersion);
  EXPECT_EQ(g_EnvModelRecord.modelNumber, 144u);
  // Must end the test on a mismatch, since the lines below index rows 0 and 1.
  ASSERT_EQ(g_EnvModelRecord.models.count, 2);
  EXPECT_EQ(std::u16string(g_EnvModelRecord.models.rows[0].name), u"NORVANE VX-C4500 VRAX");
  EXPECT_EQ(std::u16string(g_EnvModelRecord.models.rows[1].name), u"NORVANE VX-C3500 VRAX");
  EXPECT_EQ(g_EnvModelRecord.models.rows[0].modelFlags, 0u);
}

TEST(DmLayout, AreaBasesOfFreshSettings) {
  std::vector<uint8_t> b = FreshSettings();
  EXPECT_EQ(DmGetAreaBase(b.data(), 1), b.data());
  EXPECT_EQ(DmGetAreaBase(b.data(), 2), b.data() + 1236);
  EXPECT_EQ(DmGetAreaBase(b.data(), 3), b.data() + 6500);
  EXPECT_EQ(DmGetAreaBase(b.data(), 0), nullptr);
  EXPECT_EQ(DmGetAreaBase(b.data(), 4), nullptr);
  EXPECT_EQ(DmGetAreaBase(static_cast<uint8_t*>(nullptr), 1), nullptr);
  // An all-zero buffer has no header yet: nothing is addressable.
  std::vector<uint8_t> zero(kDmSettingsSize, 0);
  // Even area 1, which starts at offset 0, is refused until the header has been written, so
  // DmWritePrivateHeader has to come before any address lookup.
  EXPECT_EQ(DmGetAreaBase(zero.data(), 1), nullptr);
}

struct AddressCase {
  uint32_t area, offset, size;
  long expect;  // offset from the buffer start, -1 for none
};

// Exercises the edges of each area. In area 1, 368 + 868 = 1236 just fits and 869 does not, and an
// empty range starting at the very end is refused as well. The accepted ranges avoid the header
// bytes, because Touch overwrites them while the same buffer serves all the cases.
TEST(DmLayout, ItemAddressStaysInsideItsArea) {
  // Two of the area 3 cases wrap in 32 bits: 0xFFFFFFFF + 2 gives 1 and 1 + 0xFFFFFFFF gives 0. A
  // check that simply added offset and size would let both through.
  const AddressCase cases[] = {
      {1, 0, 64, 0},           {1, 1235, 1, 1235},      {1, 1235, 2, -1},
      {1, 1236, 0, -1},        {1, 368, 868, 368},      {1, 368, 869, -1},
      {2, 0, 5264, 1236},      {2, 5263, 1, 6499},      {2, 5264, 1, -1},
      {2, 10, 0xFFFFFFF0u, -1},
      {3, 0, 24, 6500},        {3, 3571, 1, 10071},     {3, 3572, 1, -1},
      {3, 0xFFFFFFFFu, 2, -1}, {3, 1, 0xFFFFFFFFu, -1},
      {0, 0, 1, -1},           {4, 0, 1, -1},           {0xFFFFFFFFu, 0, 1, -1},
  };
  std::vector<uint8_t> b = FreshSettings();
  for (const AddressCase& c : cases) {
    uint8_t* p = DmGetItemAddress(b.data(), c.area, c.offset, c.size);
    if (c.expect < 0) {
      EXPECT_EQ(p, nullptr) << c.area << "/" << c.offset << "/" << c.size;
    } else {
      EXPECT_EQ(p, b.data() + c.expect) << c.area << "/" << c.offset << "/" << c.size;
      Touch(p, c.size);
    }
  }
}

// Headers a device mode from an application could bring along.
struct Corruption {
  const char* what;
  size_t at;
  // 2 for the area offsets; any other value is written as a 32-bit word.
  int width;
  uint32_t value;
};

TEST(DmLayout, ForeignHeaderAddressesNothing) {
  const Corruption cases[] = {
      {"tag", 349, 4, 0x76697271},
      {"tag zero", 349, 4, 0},
      {"private size", 353, 4, 1017},
      {"private size huge", 353, 4, 0xFFFFFFFF},
      {"version", 357, 4, 321},
      {"area 1 moved", 361, 2, 1},
      {"area 1 far", 361, 2, 0xFFFF},
      {"area 2 far", 363, 2, 60000},
      {"area 2 at end", 363, 2, 10072},
      {"area 2 overlaps 3", 363, 2, 6500},
      {"area 3 far", 365, 2, 0xFFFF},
      {"area 3 shifted", 365, 2, 6501},
  };
  for (const Corruption& c : cases) {
    // Starting again from a good header leaves exactly one wrong field in each case, so every
    // field is shown to be checked on its own.
    std::vector<uint8_t> b = FreshSettings();
    if (c.width == 2) {
      PutU16(b, c.at, static_cast<uint16_t>(c.value));
    } else {
      PutU32(b, c.at, c.value);
    }
    EXPECT_FALSE(DmCheckAreaHeader(b.data())) << c.what;
    // One bad field closes all three areas, including those whose own offset is still correct.
    for (uint32_t area = 1; area <= 3; ++area) {
      EXPECT_EQ(DmGetAreaBase(b.data(), area), nullptr) << c.what << " area " << area;
      EXPECT_EQ(DmGetItemAddress(b.data(), area, 0, 1), nullptr) << c.what << " area " << area;
    }
  }
}

// The private version: ours and newer ones (a device mode of the same model from a newer
// driver) keep the layout; older ones wait for their upgrade, and foreign ones never pass.
TEST(DmLayout, HeaderVersionsThatAddressTheAreas) {
  const struct {
    // The line runs between 321 and 322, the version the driver writes itself; the newer numbers
    // need no entry of their own to be accepted.
    uint32_t version;
    bool readable;
  } cases[] = {{322, true},  {323, true},  {399, true},  {422, true},  {321, false},
               {318, false}, {250, false}, {290, false}, {0, false}};
  for (const auto& c : cases) {
    std::vector<uint8_t> b = FreshSettings();
    PutU32(b, 357, c.version);
    EXPECT_EQ(DmCheckAreaHeader(b.data()), c.readable) << c.version;
    EXPECT_EQ(DmGetItemAddress(b.data(), 3, 10, 4) != nullptr, c.readable) << c.version;
  }
}

TEST(DmLayout, RandomBytesNeverReachOutside) {
  // A fixed seed gives the same sequence on every run, so a failure can be repeated.
  std::mt19937 rng(0x5eed);
  std::uniform_int_distribution<uint32_t> any;
  for (int round = 0; round < 100; ++round) {
    std::vector<uint8_t> b(kDmSettingsSize);
    for (uint8_t& x : b) x = static_cast<uint8_t>(any(rng));
    if (round % 2) DmWritePrivateHeader(b.data(), nullptr);  // half with a good header
    for (int probe = 0; probe < 50; ++probe) {
      // Gives 0 to 4, so the invalid numbers on both sides of the three areas come up too.
      uint32_t area = any(rng) % 5;
      // Most offsets stay below 6000, a little more than the largest area of 5264 bytes, to get
      // both hits and near misses. Every third probe uses the full 32-bit range, and every fourth
      // does so for the size.
      uint32_t offset = probe % 3 == 0 ? any(rng) : any(rng) % 6000;
      uint32_t size = probe % 4 == 0 ? any(rng) : any(rng) % 300;
      uint8_t* p = DmGetItemAddress(b.data(), area, offset, size);
      if (!p) continue;
      // An address may only come out of a buffer whose header passes, which is checked before
      // Touch can alter it.
      ASSERT_TRUE(DmCheckAreaHeader(b.data()));
      ASSERT_GE(p, b.data());
      ASSERT_LE(p + size, b.data() + b.size());
      // May destroy the header when the range lies across it in area 1. The remaining probes of
      // that round then get null and are skipped.
      Touch(p, size);
    }
  }
}

TEST(DmLayout, CopiedDevmodeBringsItsHeader) {
  // An application's device mode copied over area 1 with a header pointing elsewhere.
  std::vector<uint8_t> b = FreshSettings();
  std::vector<uint8_t> foreign(kDmDevmodeSize, 0);
  memcpy(foreign.data(), b.data(), kDmDevmodeSize);
  // The copy is valid apart from the two offsets, 65520 and 32768, both far past the 10072 bytes
  // of the settings. Following either one would leave the buffer.
  PutU16(foreign, 363, 0xFFF0);
  PutU16(foreign, 365, 0x8000);
  memcpy(b.data(), foreign.data(), kDmDevmodeSize);
  EXPECT_EQ(DmGetItemAddress(b.data(), 2, 0, 4), nullptr);
  EXPECT_EQ(DmGetItemAddress(b.data(), 3, 0, 4), nullptr);
  // A whole good copy keeps working.
  std::vector<uint8_t> copy = FreshSettings();
  memcpy(b.data(), copy.data(), kDmSettingsSize);
  EXPECT_EQ(DmGetItemAddress(b.data(), 3, 10, 4), b.data() + 6510);
}

TEST(DmLayout, EveryItemOfTheTableHasItsPlace) {
  std::vector<uint8_t> b = FreshSettings();
  const DriverContext* tmpl = ItmGetTemplateContext();
  ASSERT_NE(tmpl, nullptr);
  ASSERT_NE(tmpl->itemTable, nullptr);
  int with_storage = 0;
  for (int64_t i = 0; i < tmpl->itemTable->count; ++i) {
    const SettingItem& row = tmpl->itemTable->rows[i];
    uint32_t area = ItmDescArea(row.descriptor);
    uint32_t size = ItmDescSize(row.descriptor);
    // Rows hold offsets relative to their area, so the address is the area base plus the row's
    // offset; items without storage have none.
    uint8_t* p = DmGetItemAddress(b.data(), &row);
    if (area == kAreaNone) {
      EXPECT_EQ(p, nullptr) << row.id;
      continue;
    }
    ++with_storage;
    ASSERT_NE(p, nullptr) << row.id;
    EXPECT_EQ(p, DmGetAreaBase(b.data(), area) + row.offset) << row.id;
    // All rows share one buffer, so an item lying over the checked header words would damage them
    // here and make the following lookups fail.
    Touch(p, size);
  }
  // Keeps the test from passing on an empty table or on one where most rows have lost their area.
  EXPECT_GT(with_storage, 1900);
  EXPECT_EQ(DmGetItemAddress(b.data(), static_cast<const SettingItem*>(nullptr)), nullptr);
}

TEST(DmLayout, ItemAddressesOfKnownFields) {
  struct Case {
    uint32_t id;
    long expect;  // from the buffer start
  };
  // All of these are in area 1, whose base is 0, so the row offset is also the position in the
  // buffer: the state items 705 and 722 take the first and last state byte, 1218 and 1235.
  const Case cases[] = {
      {1, 0}, {8, 78}, {34, 216}, {35, 368}, {704, 224}, {705, 1218}, {722, 1235},
  };
  std::vector<uint8_t> b = FreshSettings();
  const DriverContext* tmpl = ItmGetTemplateContext();
  for (const Case& c : cases) {
    const SettingItem* row = ItmFindById(tmpl, c.id);
    ASSERT_NE(row, nullptr) << c.id;
    EXPECT_EQ(DmGetItemAddress(b.data(), row), b.data() + c.expect) << c.id;
  }
  // Rows are only as good as the header of the buffer they are used on.
  PutU16(b, 361, 7);
  EXPECT_EQ(DmGetItemAddress(b.data(), ItmFindById(tmpl, 8)), nullptr);
}

TEST(DmLayout, RowOutsideItsAreaHasNoAddress) {
  std::vector<uint8_t> b = FreshSettings();
  SettingItem row{};
  // A descriptor put together by hand: area 3, type 6, and a size of 4 in the low bits. Offset
  // 3568 is the last that fits, since 3568 + 4 = 3572.
  const uint64_t area3_u32 = (uint64_t{3} << kItmAreaShift) | (uint64_t{6} << kItmTypeShift) | 4;
  const struct {
    // Row offsets have 64 bits. Cut to 32, the offset 1 << 32 would become 0 and look valid, and
    // adding 4 to the largest value would wrap round to 3.
    uint64_t descriptor, offset;
    long expect;
  } cases[] = {
      {area3_u32, 3568, 6500 + 3568},
      {area3_u32, 3569, -1},
      {area3_u32, uint64_t{1} << 32, -1},
      {area3_u32, ~uint64_t{0}, -1},
      {(uint64_t{6} << kItmTypeShift) | 4, 0, -1},  // no area
  };
  for (const auto& c : cases) {
    row.descriptor = c.descriptor;
    row.offset = c.offset;
    uint8_t* p = DmGetItemAddress(b.data(), &row);
    if (c.expect < 0) {
      EXPECT_EQ(p, nullptr) << c.offset;
    } else {
      EXPECT_EQ(p, b.data() + c.expect) << c.offset;
    }
  }
}

TEST(DmLayout, PrivatePartFollowsKnownPublicSizes) {
  struct Case {
    uint16_t dmSize;
    long expect;
  };
  // The private part begins where the public part ends, so dmSize itself is the result, but only
  // for 220, 212 and 188. Any other size in the list gives null, even one that would still lie
  // inside the buffer, such as 221.
  const Case cases[] = {{220, 220}, {212, 212}, {188, 188}, {0, -1},
                        {221, -1},  {1236, -1}, {0xFFFF, -1}};
  for (const Case& c : cases) {
    std::vector<uint8_t> b = FreshSettings();
    PutU16(b, offsetof(DEVMODEW, dmSize), c.dmSize);
    DriverContext ctx{};
    ctx.settings = b.data();
    uint8_t* p = DmGetPrivatePart(&ctx);
    if (c.expect < 0) {
      EXPECT_EQ(p, nullptr) << c.dmSize;
    } else {
      // Stops the test on a wrong address, because Touch goes on to write 1016 bytes there.
      ASSERT_EQ(p, b.data() + c.expect) << c.dmSize;
      EXPECT_EQ(DmGetPrivate(&ctx), p);
      Touch(p, kDmPrivateSize);
    }
  }
}

TEST(DmLayout, ContextAccessors) {
  std::vector<uint8_t> b = FreshSettings();
  DriverContext ctx{};
  EXPECT_EQ(DmGetDevmode(nullptr), nullptr);
  EXPECT_EQ(DmGetDevmode(&ctx), nullptr);
  EXPECT_EQ(DmGetPrivatePart(&ctx), nullptr);
  EXPECT_EQ(DmGetArea2(&ctx), nullptr);
  EXPECT_EQ(DmGetArea2(nullptr), nullptr);
  ctx.settings = b.data();
  DEVMODEW* dm = DmGetDevmode(&ctx);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(dm), b.data());
  EXPECT_EQ(dm->dmSize, 220);
  // With the full public size of 220, the way through dmSize and the fixed position lead to the
  // same place.
  EXPECT_EQ(DmGetPrivatePart(&ctx), DmGetFixedPrivate(dm));
  EXPECT_EQ(DmGetFixedPrivate(static_cast<DEVMODEW*>(nullptr)), nullptr);
  EXPECT_EQ(DmGetArea2(&ctx), b.data() + 1236);
  // One byte away from 1236 is enough to lose the area.
  PutU16(b, 363, 1237);
  EXPECT_EQ(DmGetArea2(&ctx), nullptr);
}

// Area 3 is found at its fixed place once the header checks out; an area offset an outside
// device mode brought along is never followed.
TEST(DmLayout, Area3OfTheContext) {
  std::vector<uint8_t> b = FreshSettings();
  DriverContext ctx{};
  EXPECT_EQ(DmGetArea3(nullptr), nullptr);
  EXPECT_EQ(DmGetArea3(&ctx), nullptr);
  ctx.settings = b.data();
  EXPECT_EQ(DmGetArea3(&ctx), b.data() + 6500);
  // Area 3 is the last one and ends with the buffer: 6500 + 3572 = 10072.
  EXPECT_EQ(DmGetArea3(&ctx) + DmGetArea3Size(), b.data() + DmGetSettingsSize());
  // 100 lies well inside the buffer, yet it is refused: the offset has to be the expected one, not
  // merely a possible one.
  PutU16(b, 365, 100);
  EXPECT_EQ(DmGetArea3(&ctx), nullptr);
  // The offset is put right again so that the null below can only come from the missing tag.
  PutU16(b, 365, 6500);
  PutU32(b, 349, 0);
  EXPECT_EQ(DmGetArea3(&ctx), nullptr);
}

}  // namespace
