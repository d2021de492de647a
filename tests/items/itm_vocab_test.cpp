// The generated vocabulary: the rules the generator enforces, checked once more over the
// compiled tables, and rows whose values are fixed by the driver's design.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/items/itm_table.h"

namespace {

// Byte size of each settings area, indexed by the area number from 1 to 3; slot 0 is a filler.
// Item 722, for example, is one byte at offset 1235 of area 1, so it ends exactly at 1236.
const uint32_t kAreaSize[4] = {0, 1236, 5264, 3572};

// Finds the row by arithmetic, without a search or a range check. Base id 7 is at index 6, and the
// extended ids follow straight after the last base id, so 10001 lands at index 1554. The id must
// exist: 0 would wrap around, and an id in the gap between the two ranges would hit a wrong row or
// run off the table.
const SettingItemStatic& Row(uint32_t id) {
  uint32_t index = id > kItmExtIdBase ? id - kItmExtIdBase + kItmLastBaseId - 1 : id - 1;
  return g_ItmStaticItems[index];
}

// Keeps the low byte of each character, so the text is faithful for plain ASCII only. A null
// pointer gives "(null)", which keeps it apart from an empty string.
std::string Narrow(const WCHAR* s) {
  std::string out;
  for (; s && *s; ++s) out += static_cast<char>(*s);
  return s ? out : "(null)";
}

// Turns a null pointer into "-", the mark the expectation tables below use for a missing name,
// section or key.
std::string Name(const WCHAR* s) { return s ? Narrow(s) : "-"; }

TEST(ItmVocabulary, IdsAreDenseInBothRanges) {
  for (int32_t k = 0; k < kItmItemCount; ++k) {
    // Index 1553 must hold id 1554 and index 1554 must hold 10001. Row depends on this order, so a
    // gap or a swapped pair here would make the tests that use Row read the wrong items.
    uint64_t want = k < 1554 ? k + 1 : k - 1554 + 10001;
    ASSERT_EQ(g_ItmStaticItems[k].id, want) << k;
  }
  EXPECT_EQ(g_ItmStaticItems[kItmItemCount - 1].id, kItmLastExtId);
}

TEST(ItmVocabulary, EveryItemLiesInsideItsArea) {
  for (int32_t k = 0; k < kItmItemCount; ++k) {
    const SettingItemStatic& r = g_ItmStaticItems[k];
    uint32_t area = ItmDescArea(r.descriptor);
    uint32_t type = ItmDescType(r.descriptor);
    uint32_t size = ItmDescSize(r.descriptor);
    SCOPED_TRACE(r.id);
    // These two are assertions because the area indexes kAreaSize a few lines down.
    ASSERT_GE(area, 1u);
    ASSERT_LE(area, 3u);
    EXPECT_EQ(r.descriptor & 0xFFFFFFFF00FF0000ull, 0u);  // bits 16-23 and the high half are 0
    // Equality is allowed: an item may end on the last byte of its area.
    EXPECT_LE(r.offset + size, kAreaSize[area]);
    // The bit types are consecutive and lie above the plain types, so type - kItmTypeBit0 is the
    // bit number, 0 to 31.
    if (type >= kItmTypeBit0) {
      EXPECT_LE(type, static_cast<uint32_t>(kItmTypeBit31));
      EXPECT_TRUE(size == 1 || size == 2 || size == 4);
      // The bit must lie within its own word. Item 1269 is bit 10 of a 2-byte word, and 10 < 16
      // holds; in a 1-byte word the same bit would fail.
      EXPECT_LT(type - kItmTypeBit0, 8 * size);
    } else if (type == kItmTypeI8 || type == kItmTypeU8) {
      EXPECT_EQ(size, 1u);
    } else if (type == kItmTypeI16 || type == kItmTypeU16) {
      EXPECT_EQ(size, 2u);
    } else if (type == kItmTypeI32 || type == kItmTypeU32) {
      EXPECT_EQ(size, 4u);
    } else {
      // Byte and wide text items may have any size, such as the 33 bytes of item 114. Any other
      // type value is unknown and fails here.
      EXPECT_TRUE(type == kItmTypeBytes || type == kItmTypeWide) << type;
    }
  }
  // The last items of areas 2 and 3 fill them to the end.
  EXPECT_EQ(Row(1542).offset + ItmDescSize(Row(1542).descriptor), 5264u);
  EXPECT_EQ(Row(1554).offset + ItmDescSize(Row(1554).descriptor), 3572u);
}

TEST(ItmVocabulary, OnlyBitWordsAndTheNamedAliasShareBytes) {
  // Maps each (area, byte) cell to the rows that cover it, in table order. A 4-byte item enters
  // itself in four cells, so a partial overlap shows up as well as an exact one.
  std::map<std::pair<uint32_t, uint32_t>, std::vector<const SettingItemStatic*>> owners;
  for (int32_t k = 0; k < kItmItemCount; ++k) {
    const SettingItemStatic& r = g_ItmStaticItems[k];
    for (uint32_t b = 0; b < ItmDescSize(r.descriptor); ++b) {
      owners[{ItmDescArea(r.descriptor), static_cast<uint32_t>(r.offset) + b}].push_back(&r);
    }
  }
  for (const auto& [cell, rows] : owners) {
    if (rows.size() < 2) continue;
    bool same_word = true;
    for (const SettingItemStatic* r : rows) {
      // Sharing is allowed when all rows are bit items at one offset with equal low 16 descriptor
      // bits. The shift drops the upper bits, where rows for different bits of one word differ.
      same_word = same_word && ItmDescType(r->descriptor) >= kItmTypeBit0 &&
                  r->offset == rows[0]->offset && r->descriptor << 48 == rows[0]->descriptor << 48;
    }
    // Item 940 is bit 6 of the same byte that 939 holds as a whole. The rows were pushed in table
    // order, so 939 comes first; a third owner of that byte would fail.
    bool alias = rows.size() == 2 && rows[0]->id == 939 && rows[1]->id == 940;
    EXPECT_TRUE(same_word || alias) << "area " << cell.first << " byte " << cell.second;
  }
}

TEST(ItmVocabulary, KeysAreUniqueAndChapterKindHasNone) {
  std::set<std::pair<std::string, std::string>> keys;
  for (int32_t k = 0; k < kItmItemCount; ++k) {
    const SettingItemStatic& r = g_ItmStaticItems[k];
    if (!r.key) continue;
    EXPECT_NE(r.storeKind, kItmStoreNone) << r.id;
    // Uniqueness is by section and key together, so two sections may use the same key. Items
    // without a section share the "-" section and must differ in the key.
    EXPECT_TRUE(keys.insert({Name(r.section), Narrow(r.key)}).second) << r.id;
  }
  EXPECT_EQ(keys.size(), 105u);
  // The rule above holds one way only: a key needs a store kind, but an item with a store kind,
  // like this one, may have no key.
  EXPECT_EQ(Row(1002).storeKind, kItmStoreIni);
  EXPECT_EQ(Row(1002).key, nullptr);
}

TEST(ItmVocabulary, FieldNamesAndSymbolNamedItems) {
  std::set<std::string> names;
  int unnamed = 0;
  for (int32_t k = 0; k < kItmItemCount; ++k) {
    const SettingItemStatic& r = g_ItmStaticItems[k];
    // Both ranges are inclusive: 704 to 914 gives 211 items and 1543 to 1554 gives 12, together
    // the 223 unnamed rows expected below.
    bool by_symbol = (r.id >= 704 && r.id <= 914) || (r.id >= 1543 && r.id <= 1554);
    // Checks both directions: a row in these ranges must have no field name, and a row outside
    // them must have one.
    EXPECT_EQ(r.fieldName == nullptr, by_symbol) << r.id;
    if (!r.fieldName) {
      ++unnamed;
      continue;
    }
    EXPECT_TRUE(names.insert(Narrow(r.fieldName)).second) << r.id;
  }
  EXPECT_EQ(unnamed, 223);
}

TEST(ItmVocabulary, ValueMapsAndStateBits) {
  int maps = 0;
  for (int32_t k = 0; k < kItmItemCount; ++k) {
    const SettingItemStatic& r = g_ItmStaticItems[k];
    uint64_t s = r.stateBits;
    // Of the combinations of 0x4, 0x10 and 0x40, only 0x4 with 0x40 may occur together.
    EXPECT_TRUE(s == 0 || s == 0x4 || s == 0x10 || s == 0x40 || s == 0x44) << r.id;
    EXPECT_TRUE(r.textKind <= 13u || r.textKind == 101u || r.textKind == 102u) << r.id;
    EXPECT_LE(r.storeKind, 2u) << r.id;
    if (!r.valueMap) continue;
    ++maps;
    // A shown value of 0 ends a block, so a second block that starts with 0 is empty. Only the
    // four items named below have a filled one.
    const ItemValueMap* second = ItmGetValueMapBlock(r.valueMap, 1);
    bool two = r.id == 92 || r.id == 94 || r.id == 120 || r.id == 121;
    EXPECT_EQ(second->shown != 0, two) << r.id;
    // A shown value of 0 in the first pair would end the map at once and leave it without pairs.
    EXPECT_NE(r.valueMap->shown, 0u) << r.id;
  }
  EXPECT_EQ(maps, 111);
}

TEST(ItmVocabulary, UiNumbersMatchTheSymbolTable) {
  std::set<uint64_t> seen;
  for (int32_t k = 0; k < kItmItemCount; ++k) {
    const SettingItemStatic& r = g_ItmStaticItems[k];
    // Number 0 means the item has no UI number, so it may repeat; the others must be unique and
    // lead through the symbol table back to the same item.
    if (r.uiNumber == 0) continue;
    EXPECT_TRUE(seen.insert(r.uiNumber).second) << r.id;
    const SymbolEntry* s = ItmFindSymbolByUiNumber(static_cast<uint32_t>(r.uiNumber));
    ASSERT_NE(s, nullptr) << r.id;
    EXPECT_EQ(s->itemId, r.id) << s->name;
  }
}

TEST(ItmVocabulary, SymbolClassesAndUniqueness) {
  std::set<std::string> names;
  std::set<uint16_t> values;
  std::map<std::string, int> classes;
  int controls_with_item = 0;
  for (int32_t k = 0; k < kItmSymbolCount; ++k) {
    const SymbolEntry& s = g_ItmSymbols[k];
    std::string n = s.name;
    EXPECT_TRUE(names.insert(n).second) << n;
    EXPECT_TRUE(values.insert(s.value).second) << n;
    EXPECT_NE(s.value, 0) << n;
    if (s.itemId) {
      ASSERT_NE(ItmFindById(ItmGetTemplateContext(), s.itemId), nullptr) << n;
    }
    // rfind with position 0 is a starts-with test. The bare "QLX_" prefix must stay last in the
    // chain, since it would also match the longer prefixes.
    if (n.rfind("QLX_IDD_", 0) == 0) {
      ++classes["page"];
    } else if (n.rfind("QLX_IDC_", 0) == 0) {
      ++classes["control"];
      controls_with_item += s.itemId != 0;
    } else if (n.rfind("QLX_RADIOLIST_", 0) == 0) {
      ++classes["radio"];
    } else if (n.rfind("QLX_vdm", 0) == 0) {
      ++classes["state"];
      // The range holds 19 ids, the same number as the state symbols counted below.
      EXPECT_TRUE(s.itemId >= 704 && s.itemId <= 722) << n;
    } else if (n.rfind("QLX_", 0) == 0) {
      ++classes["item"];
    } else {
      ++classes["button"];
      // Values are unique and not 0, so nine button symbols of at most 9 use up exactly 1 to 9.
      EXPECT_LE(s.value, 9) << n;
    }
  }
  EXPECT_EQ(classes["page"], 222);
  EXPECT_EQ(classes["control"], 1076);
  EXPECT_EQ(controls_with_item, 288);
  EXPECT_EQ(classes["radio"], 34);
  EXPECT_EQ(classes["item"], 424);
  EXPECT_EQ(classes["state"], 19);
  EXPECT_EQ(classes["button"], 9);
}

TEST(ItmVocabulary, OptionClassesAndItems) {
  std::map<std::string, int> classes;
  // Adds to the shared class counts, so the totals below are sums over both option tables. A name
  // with none of the prefixes is not counted and does not fail.
  auto count = [&](const OptionNameEntry* rows, int32_t n) {
    for (int32_t k = 0; k < n; ++k) {
      const OptionNameEntry& e = rows[k];
      std::string name = e.name;
      for (const char* p : {"BF_", "IDS_", "IDB_", "IDC_", "BUILT_IN_FUNC_"}) {
        if (name.rfind(p, 0) == 0) ++classes[p];
      }
      EXPECT_LE(e.useFlag, 1u) << name;
      if (e.itemId) {
        EXPECT_NE(ItmFindById(ItmGetTemplateContext(), e.itemId), nullptr) << name;
      }
    }
  };
  count(g_ItmOptions1, kItmOption1Count);
  count(g_ItmOptions2, kItmOption2Count);
  EXPECT_EQ(classes["BF_"], 1977);
  EXPECT_EQ(classes["IDS_"], 1948);
  EXPECT_EQ(classes["IDB_"], 829);
  EXPECT_EQ(classes["IDC_"], 95);
  EXPECT_EQ(classes["BUILT_IN_FUNC_"], 66);
}

// Every option of a mapped item names a pair of the item's map: the option id is the shown
// value and the stored value is the pair's stored value.
TEST(ItmVocabulary, OptionsOfMappedItemsFollowTheirMaps) {
  auto check = [](const OptionNameEntry* rows, int32_t n) {
    for (int32_t k = 0; k < n; ++k) {
      const OptionNameEntry& e = rows[k];
      // An item id of 0 must be skipped before Row, which would turn it into an index far outside
      // the table.
      if (!e.useFlag || !e.itemId) continue;
      const SettingItemStatic& r = Row(e.itemId);
      if (!r.valueMap) continue;
      bool found = false;
      // Looks in both blocks because a few items have a second one; for the rest block 1 ends at
      // once.
      for (int block = 0; block < 2 && !found; ++block) {
        for (const ItemValueMap* p = ItmGetValueMapBlock(r.valueMap, block); p->shown; ++p) {
          found = found || (p->shown == e.optionId && p->stored == e.storedValue);
        }
      }
      EXPECT_TRUE(found) << e.name << " of item " << e.itemId;
    }
  };
  check(g_ItmOptions1, kItmOption1Count);
  check(g_ItmOptions2, kItmOption2Count);
}

TEST(ItmVocabulary, TemplateRowsMirrorTheStaticRows) {
  for (int32_t k = 0; k < kItmItemCount; ++k) {
    const SettingItemStatic& s = g_ItmStaticItems[k];
    const SettingItem& t = g_ItmTemplateRows[k];
    // A shifted row would make the field comparisons below meaningless, so the test stops here.
    ASSERT_EQ(t.id, s.id);
    EXPECT_EQ(t.uiNumber, s.uiNumber);
    EXPECT_EQ(t.descriptor, s.descriptor);
    EXPECT_EQ(t.offset, s.offset);
    EXPECT_EQ(t.storeKind, s.storeKind);
    EXPECT_EQ(t.textKind, s.textKind);
    EXPECT_EQ(t.stateBits, s.stateBits);
    // This field is compared with 0, not with the static row: the template starts without notify
    // flags.
    EXPECT_EQ(t.notifyFlags, 0u);
    ASSERT_NE(t.refs, nullptr);
    EXPECT_EQ(t.refs->valueMap, s.valueMap);
    EXPECT_EQ(t.refs->fieldName, s.fieldName);
  }
}

// ---- Rows fixed by the design ----

struct ItemCase {
  uint32_t id;
  // For a one-bit item, kItmTypeBit0 plus the bit number.
  uint32_t type;
  uint32_t size;
  uint32_t area;
  // In bytes from the start of the area; for a one-bit item, the offset of the word that holds it.
  uint32_t offset;
  const char* field;  // "-": named by its symbol
};

// Bit items can be checked by counting ids. From 723 to 795 is 72 = 2 * 32 + 8, so bit 8 of the
// third 4-byte word, at offset 8; from 723 to 914 is 191 = 5 * 32 + 31, so bit 31 at offset 20.
const ItemCase kItems[] = {
    {1, kItmTypeWide, 64, 1, 0, "dmDeviceName"},
    {7, kItmTypeI16, 2, 1, 76, "dmOrientation"},
    {20, kItmTypeWide, 64, 1, 102, "dmFormName"},
    {34, kItmTypeU32, 4, 1, 216, "dmPanningHeight"},
    {37, kItmTypeI8, 1, 1, 370, "vdmPresetNo"},
    {55, kItmTypeBit0, 4, 1, 436, "vdmFuncSelectScale"},
    {86, kItmTypeBit0 + 31, 4, 1, 436, "vdmFuncSelectReserve1"},
    {114, kItmTypeBytes, 33, 1, 469, "vdmHFString"},
    {696, kItmTypeU8, 1, 1, 1187, "vdmFoldingProgramType"},
    {697, kItmTypeBytes, 16, 1, 228, "vdmIniFileName"},
    {703, kItmTypeBytes, 32, 1, 317, "vdmZcomCaps"},
    {704, kItmTypeU32, 4, 1, 224, "-"},
    {722, kItmTypeU8, 1, 1, 1235, "-"},
    {723, kItmTypeBit0, 4, 3, 0, "-"},
    {795, kItmTypeBit0 + 8, 4, 3, 8, "-"},
    {914, kItmTypeBit0 + 31, 4, 3, 20, "-"},
    {939, kItmTypeU8, 1, 3, 1333, "wdmWmPosi"},
    {940, kItmTypeBit0 + 6, 1, 3, 1333, "wdmWmPosiTile"},
    {1201, kItmTypeU32, 4, 3, 3404, "wdmLock000Info"},
    {1269, kItmTypeBit0 + 10, 2, 3, 3484, "wdmJudgeHookUcf010"},
    {1403, kItmTypeBit0, 2, 3, 3502, "wdmJudgeHookUcf90"},
    {1450, kItmTypeBit0 + 31, 4, 3, 3504, "wdmJudgeHookCore031"},
    {1452, kItmTypeBytes, 17, 2, 860, "wdmPrintPostTray1Name"},
    {1526, kItmTypeBytes, 257, 2, 4943, "wdmCustomMedia16Name"},
    {1549, kItmTypeI16, 2, 3, 3522, "-"},
    {1554, kItmTypeI16, 2, 3, 3570, "-"},
    {10001, kItmTypeU8, 1, 2, 0, "vdmServerLogCode"},
    {10198, kItmTypeU16, 2, 2, 122, "vdmTray24Paper"},
    {10289, kItmTypeI32, 4, 2, 320, "vdmTotalCounter"},
    {10417, kItmTypeBit0 + 31, 4, 2, 336, "vdmLockInfoLockSmallPaperTray"},
    {10434, kItmTypeU16, 2, 2, 342, "vdmLockDstResolutionBoth"},
};

TEST(ItmVocabulary, PlacesOfItems) {
  for (const ItemCase& c : kItems) {
    const SettingItemStatic& r = Row(c.id);
    SCOPED_TRACE(c.id);
    // Proves that Row reached the right item before its fields are compared.
    ASSERT_EQ(r.id, c.id);
    EXPECT_EQ(ItmDescType(r.descriptor), c.type);
    EXPECT_EQ(ItmDescSize(r.descriptor), c.size);
    EXPECT_EQ(ItmDescArea(r.descriptor), c.area);
    EXPECT_EQ(r.offset, c.offset);
    EXPECT_EQ(Name(r.fieldName), c.field);
  }
}

struct KeyCase {
  uint32_t id;
  // The raw number of the store kind; 2 is kItmStoreIni, as item 1002 shows.
  uint64_t store;
  const char* section;
  const char* key;
};

// A "-" stands for a null section or key. Items 8 and 10386 have a store kind but neither of the
// two.
const KeyCase kKeys[] = {
    {203, 1, "PRINTLOG", "UserCode"},   {209, 2, "-", "PrnMethod"},
    {996, 2, "-", "wdmChapterNum"},     {1002, 2, "-", "-"},
    {1460, 1, "BINNAME", "Tray9"},      {10012, 1, "OPTION", "RAM"},
    {10241, 1, "LOCK", "Tray3Lock"},    {10242, 1, "TRAYLOCK", "Tray4Lock"},
    {10204, 1, "PAPERSIZE", "CVRPaper"}, {10290, 1, "OPTION", "FoldingUnit"},
    {8, 1, "-", "-"},                   {1003, 2, "-", "wdmChapterTray"},
    {915, 0, "-", "-"},                 {10386, 1, "-", "-"},
};

TEST(ItmVocabulary, StoreKindsSectionsAndKeys) {
  for (const KeyCase& c : kKeys) {
    const SettingItemStatic& r = Row(c.id);
    SCOPED_TRACE(c.id);
    EXPECT_EQ(r.storeKind, c.store);
    EXPECT_EQ(Name(r.section), c.section);
    EXPECT_EQ(Name(r.key), c.key);
  }
}

TEST(ItmVocabulary, ValueTextKindsAndClasses) {
  const std::pair<uint32_t, uint64_t> kinds[] = {{210, 1}, {98, 2}, {99, 2}, {1, 3}, {697, 5},
                                                 {992, 6}, {993, 7}, {96, 9}, {97, 10}, {69, 11},
                                                 {1250, 12}, {111, 13}, {8, 0},
                                                 {133, 101}, {961, 102}, {962, 102}, {963, 102}};
  for (auto [id, kind] : kinds) EXPECT_EQ(Row(id).textKind, kind) << id;
  const std::pair<uint32_t, uint64_t> states[] = {{13, 0x4},   {118, 0x44}, {117, 0x40}, {38, 0x10},
                                                  {929, 0x40}, {1098, 0x40}, {10287, 0x4}, {8, 0},
                                                  {7, 0},      {928, 0x10}, {1008, 0x4}, {1009, 0}, {1081, 0x40}};
  for (auto [id, state] : states) EXPECT_EQ(Row(id).stateBits, state) << id;
  // The three counts are independent: an item with two state bits set, such as 0x44, can add to
  // more than one of them.
  int preset = 0, quality = 0, stamp = 0;
  for (int32_t k = 0; k < kItmItemCount; ++k) {
    preset += (g_ItmStaticItems[k].stateBits & kItmStatePresetMask) != 0;
    quality += (g_ItmStaticItems[k].stateBits & kItmStateQualityMask) != 0;
    stamp += (g_ItmStaticItems[k].stateBits & kItmStateStampMask) != 0;
  }
  EXPECT_EQ(preset, 112);
  EXPECT_EQ(quality, 28);
  // 25 stamp settings, vdmWmID and wdmWMPrinterStamp2PlanePrint: the stamp store writes the
  // two-plane key so the shipped-list repair finds saved stamps whole.
  EXPECT_EQ(stamp, 27);
}

TEST(ItmVocabulary, FixedValueMaps) {
  // Lists one block as (stored, shown) pairs in table order, so the comparisons below fix the
  // order and the length too. An item without a pair in the block gives an empty list.
  auto pairs = [](uint32_t id, int block) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const ItemValueMap* p = ItmGetValueMapBlock(Row(id).valueMap, block); p && p->shown; ++p) {
      out.push_back({p->stored, p->shown});
    }
    return out;
  };
  using V = std::vector<std::pair<uint32_t, uint32_t>>;
  EXPECT_EQ(pairs(7, 0), (V{{1, 2026}, {2, 2027}}));
  V preset;
  // Stored 0 to 15 show as the consecutive ids 119 to 134.
  for (uint32_t k = 0; k < 16; ++k) preset.push_back({k, 119 + k});
  EXPECT_EQ(pairs(37, 0), preset);
  EXPECT_EQ(pairs(10012, 0), (V{{32, 602}, {64, 603}, {96, 604}, {128, 605}, {192, 607}, {256, 609},
                                {384, 613}, {512, 617}}));
  bool nup33 = false;
  // Only this one pair is fixed, stored 33 shown as 6249; the rest of the block may change without
  // failing here.
  for (auto [s, v] : pairs(92, 0)) nup33 = nup33 || (s == 33 && v == 6249);
  EXPECT_TRUE(nup33);
  EXPECT_EQ(ItmFindOption(10212, 50068)->storedValue, 280u);
}

}  // namespace
