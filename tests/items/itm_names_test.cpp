// The name tables: symbols, the two option-name tables and the message names, with their
// lookups by number and by name.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "common/items/itm_table.h"

namespace {

// Tells which of the two option tables a result came from, by address over the half-open range
// from rows to rows + count. It works because the lookups return pointers into the tables
// themselves. Callers assert that e is not null first.
bool InOptions(const OptionNameEntry* e, const OptionNameEntry* rows, int32_t count) {
  return e >= rows && e < rows + count;
}

// Looks each row up by name, then goes back from that row's own number to the same row, so both
// directions must agree on one address.
TEST(ItmFindSymbol, ByNameAndByNumber) {
  struct Case {
    const char* name;
    uint16_t item;
    uint16_t value;
  };
  const Case cases[] = {
      {"QLX_IDC_PRESET_CHOICE_PAPERSIZE2", 8, 500},
      {"QLX_IDC_PRESET_CHOICE_PAPERSIZE", 8, 461},
      {"QLX_DstPaperResolutionH", 39, 85},
      {"QLX_OverleyEndPage", 943, 111},
      {"QLX_Tray6CoverMediaType", 10212, 238},
      {"QLX_CVRSlipMediaType", 10236, 188},
      {"QLX_RADIOLIST_5", 1549, 0},
      {"QLX_IDC_HIDDEN_FUNC", 1554, 0},
      {"QLX_vdmBindery", 704, 0},
      {"QLX_IDD_PRESET", 0, 369},
      {"QLX_IDD_DIALOG_ORIENTATION", 0, 447},
      {"QLX_FILESAVE", 0, 443},
      {"QLX_ScaleIllegalMessage", 0, 322},
      {"IDOKBUTTON", 0, 1},
      {"IDHELPBUTTON", 0, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SymbolEntry* s = ItmFindSymbolByName(c.name);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->name, c.name);
    EXPECT_EQ(s->itemId, c.item);
    EXPECT_EQ(s->reserved, 0u);
    // A value of 0 in the case list means the number is not spelled out here. The round trip below
    // still covers it: since number 0 finds nothing, a row that stored 0 would fail there.
    if (c.value) {
      EXPECT_EQ(s->value, c.value);
    }
    EXPECT_EQ(ItmFindSymbolByUiNumber(s->value), s);
    // Only the low 16 bits of the number count: 461 + 0x10000 is 65997, which must still find the
    // row of 461.
    EXPECT_EQ(ItmFindSymbolByUiNumber(s->value + 0x10000u), s);
  }
}

TEST(ItmFindSymbol, MissesAreNull) {
  EXPECT_EQ(ItmFindSymbolByName(nullptr), nullptr);
  EXPECT_EQ(ItmFindSymbolByName(""), nullptr);
  EXPECT_EQ(ItmFindSymbolByName("qlx_idc_preset_choice_papersize2"), nullptr);
  EXPECT_EQ(ItmFindSymbolByName("QLX_IDC_PRESET_CHOICE_PAPERSIZE2 "), nullptr);
  // The name is cut two characters short on purpose. Dropping just the final 2 would give
  // QLX_IDC_PRESET_CHOICE_PAPERSIZE, which is a symbol of its own; this shorter prefix of both
  // must find neither.
  EXPECT_EQ(ItmFindSymbolByName("QLX_IDC_PRESET_CHOICE_PAPERSIZ"), nullptr);
  EXPECT_EQ(ItmFindSymbolByUiNumber(0), nullptr);
  EXPECT_EQ(ItmFindSymbolByUiNumber(65000), nullptr);
}

TEST(ItmFindOption, ByItemAndOptionIdInTableOrder) {
  const OptionNameEntry* e = ItmFindOption(10212, 50068);
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e->name, "IDS_MEDIATYPE_YELLOW");
  EXPECT_EQ(e->storedValue, 280u);
  EXPECT_EQ(e->useFlag, 1u);
  EXPECT_EQ(e->itemId, 10212);
  EXPECT_TRUE(InOptions(e, g_ItmOptions1, kItmOption1Count));
  // Both numbers are compared as 16 bits.
  EXPECT_EQ(ItmFindOption(10212 + 0x10000, 50068 + 0x10000), e);

  // Same item as above, but this option sits in the second table, so a search by numbers has to go
  // on there when the first table has no match.
  const OptionNameEntry* purple = ItmFindOption(10212, 50085);
  ASSERT_NE(purple, nullptr);
  EXPECT_STREQ(purple->name, "IDS_MEDIATYPE_PURPLE");
  EXPECT_TRUE(InOptions(purple, g_ItmOptions2, kItmOption2Count));

  // Item and option number must both match: item 10212 exists without option 50000, and option
  // 50068 exists but not under item 0.
  EXPECT_EQ(ItmFindOption(10212, 50000), nullptr);
  EXPECT_EQ(ItmFindOption(0, 50068), nullptr);
}

TEST(ItmFindOption, ByNameFirstTableFirst) {
  const OptionNameEntry* yellow = ItmFindOptionByName("IDS_MEDIATYPE_YELLOW");
  ASSERT_NE(yellow, nullptr);
  EXPECT_TRUE(InOptions(yellow, g_ItmOptions1, kItmOption1Count));
  EXPECT_EQ(yellow->optionId, 50068u);

  const OptionNameEntry* purple = ItmFindOptionByName("IDS_MEDIATYPE_PURPLE");
  ASSERT_NE(purple, nullptr);
  EXPECT_TRUE(InOptions(purple, g_ItmOptions2, kItmOption2Count));
  // Shows that the first table does not hold this name, so the hit in the second comes from
  // falling through and not from searching the tables in the wrong order. A null name counts as
  // different in ASSERT_STRNE, so a nameless row would not stop the loop.
  for (int32_t k = 0; k < kItmOption1Count; ++k) {
    ASSERT_STRNE(g_ItmOptions1[k].name, "IDS_MEDIATYPE_PURPLE") << k;
  }

  EXPECT_EQ(ItmFindOptionByName(nullptr), nullptr);
  EXPECT_EQ(ItmFindOptionByName("ids_mediatype_yellow"), nullptr);
  EXPECT_EQ(ItmFindOptionByName("IDS_MEDIATYPE_"), nullptr);
}

TEST(ItmFindOption, NamedValuesOfTheStateFields) {
  struct Case {
    const char* name;
    uint16_t item;
    uint64_t value;
  };
  // Names and stored numbers do not run in an obvious order (95, NT40, 2000 and 98 store 0, 1, 2
  // and 3), so each pair is written out.
  const Case cases[] = {
      {"VDMOSKIND_95", 707, 0},          {"VDMOSKIND_NT40", 707, 1},
      {"VDMOSKIND_2000", 707, 2},        {"VDMOSKIND_98", 707, 3},
      {"VDMCALLSRC_APPL", 706, 0},       {"VDMCALLSRC_PROPERTY", 706, 1},
      {"VDMPRESENTUIMODE_TAB", 712, 0},  {"VDMPRESENTUIMODE_PRESET", 712, 1},
      {"VDMSERVERCLIENT_SERVER", 714, 0}, {"VDMSERVERCLIENT_CLIENT", 714, 1},
      {"VDMPROPERTY_DOCUMENT", 718, 0},  {"VDMPROPERTY_PRINTER", 718, 1},
      {"VDMBIDISUPPORT_ON", 713, 1},     {"VDMADMIN_OFF", 721, 0},
  };
  for (const Case& c : cases) {
    const OptionNameEntry* e = ItmFindOptionByName(c.name);
    ASSERT_NE(e, nullptr) << c.name;
    EXPECT_EQ(e->itemId, c.item) << c.name;
    EXPECT_EQ(e->storedValue, c.value) << c.name;
  }
}

TEST(ItmFindOption, BuiltInFunctionNumbers) {
  // A reset function per field, numbered in the order of the settings-lock reset table.
  const OptionNameEntry* first = ItmFindOption(1018, 10000);
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->name, "BF_vdmMachineID");
  const OptionNameEntry* last = ItmFindOption(1018, 11976);
  ASSERT_NE(last, nullptr);
  EXPECT_STREQ(last->name, "BF_wdmMedia16NameCharSet");
  const OptionNameEntry* ext = ItmFindOptionByName("BF_vdmServerLogCode");
  ASSERT_NE(ext, nullptr);
  EXPECT_EQ(ext->optionId, 11414u);
  EXPECT_EQ(ext->storedValue, 11414u);
  // Low numbers share item 1018 with the BF_ names above. The null check has to come first because
  // the next line dereferences the same result.
  ASSERT_NE(ItmFindOption(1018, 312), nullptr);
  EXPECT_STREQ(ItmFindOption(1018, 312)->name, "BUILT_IN_FUNC_312");
}

TEST(ItmFindMessage, ByIdAndName) {
  const MessageNameEntry* m = ItmFindMessage(nullptr, 368);
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m->name, "QLX_CancelCopyProtectMessage");
  EXPECT_EQ(m->stringId, 12008);
  EXPECT_EQ(m->reserved, 0u);
  EXPECT_EQ(m->reserved2, 0u);
  // 369 and 321 lie one past either end of the table, whose first and last ids are 322 and 368.
  EXPECT_EQ(ItmFindMessage(nullptr, 369), nullptr);
  EXPECT_EQ(ItmFindMessage(nullptr, 321), nullptr);
  // A null context and the template context must reach the same message row, not merely equal
  // ones.
  EXPECT_EQ(ItmFindMessage(ItmGetTemplateContext(), 368), m);

  const MessageNameEntry* first = ItmFindMessageByName(nullptr, "QLX_ScaleIllegalMessage");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->messageId, 322);
  EXPECT_EQ(first->stringId, 235);
  EXPECT_EQ(ItmFindMessageByName(nullptr, "QLX_ScaleIllegal"), nullptr);
  EXPECT_EQ(ItmFindMessageByName(nullptr, nullptr), nullptr);
  // Two messages share string 12004.
  EXPECT_EQ(ItmFindMessage(nullptr, 354)->stringId, 12004);
  EXPECT_EQ(ItmFindMessage(nullptr, 364)->stringId, 12004);
}

TEST(ItmGetMessageEntry, IndexOutsideTheTableIsNull) {
  EXPECT_EQ(ItmGetMessageCount(nullptr), kItmMessageCount);
  // Besides the two edges, the extreme integers would expose a range check that overflows or tests
  // only one side.
  for (int32_t index : {-1, kItmMessageCount, kItmMessageCount + 1, INT_MAX, INT_MIN}) {
    EXPECT_EQ(ItmGetMessageEntry(nullptr, index), nullptr) << index;
  }
  ASSERT_NE(ItmGetMessageEntry(nullptr, 0), nullptr);
  EXPECT_EQ(ItmGetMessageEntry(nullptr, 0)->messageId, 322);
  ASSERT_NE(ItmGetMessageEntry(nullptr, kItmMessageCount - 1), nullptr);
  EXPECT_EQ(ItmGetMessageEntry(nullptr, kItmMessageCount - 1)->messageId, 368);
}

TEST(ItmGetMessageEntry, ContextWithoutAMessageTable) {
  // A context that exists but has no message table counts as empty. It does not fall back to the
  // shared table the way a null context does.
  DriverContext ctx{};
  EXPECT_EQ(ItmGetMessageCount(&ctx), 0);
  EXPECT_EQ(ItmGetMessageEntry(&ctx, 0), nullptr);
  EXPECT_EQ(ItmFindMessage(&ctx, 368), nullptr);
  EXPECT_EQ(ItmFindMessageByName(&ctx, "QLX_CancelCopyProtectMessage"), nullptr);
  // A count of 5 with no rows must also read as 0 messages; trusting the count would make index 0
  // read through a null pointer.
  MessageNameTable broken = {5, nullptr};
  ctx.messages = &broken;
  EXPECT_EQ(ItmGetMessageCount(&ctx), 0);
  EXPECT_EQ(ItmGetMessageEntry(&ctx, 0), nullptr);
}

}  // namespace

// The name index against a search from the top, for every name the tables hold and for near
// misses of each (one byte short, one byte more, last byte changed): the same row or none.
namespace names_index {

// The reference for the symbol index: a plain scan that returns the first matching row's address,
// so with duplicate names the earliest row is the expected answer. Null names are skipped because
// comparing a std::string with a null pointer is undefined.
const SymbolEntry* FirstSymbol(const std::string& name) {
  for (int32_t k = 0; k < kItmSymbolCount; ++k) {
    const SymbolEntry& row = g_ItmSymbols[k];
    if (row.name != nullptr && name == row.name) return &row;
  }
  return nullptr;
}

// Scans the whole first table before the second, so a name present in both resolves to the first
// table's row.
const OptionNameEntry* FirstOption(const std::string& name) {
  for (int32_t k = 0; k < kItmOption1Count; ++k) {
    const OptionNameEntry& row = g_ItmOptions1[k];
    if (row.name != nullptr && name == row.name) return &row;
  }
  for (int32_t k = 0; k < kItmOption2Count; ++k) {
    const OptionNameEntry& row = g_ItmOptions2[k];
    if (row.name != nullptr && name == row.name) return &row;
  }
  return nullptr;
}

// For IDOKBUTTON this gives the name itself, IDOKBUTTONX, IDOKBUTTON1, IDOKBUTTO and IDOKBUTTOO (N
// with its lowest bit flipped is O).
std::vector<std::string> WithNearMisses(const char* name) {
  std::string text = name;
  std::vector<std::string> out = {text, text + "X", text + "1"};
  // An empty name has no last byte to drop or change, and calling back() on an empty string is
  // undefined.
  if (!text.empty()) {
    out.push_back(text.substr(0, text.size() - 1));
    std::string changed = text;
    changed.back() = static_cast<char>(changed.back() ^ 1);
    out.push_back(changed);
  }
  return out;
}

TEST(ItmNameIndex, AgreesWithASearchFromTheTop) {
  std::vector<const char*> names;
  for (int32_t k = 0; k < kItmSymbolCount; ++k) names.push_back(g_ItmSymbols[k].name);
  for (int32_t k = 0; k < kItmOption1Count; ++k) names.push_back(g_ItmOptions1[k].name);
  for (int32_t k = 0; k < kItmOption2Count; ++k) names.push_back(g_ItmOptions2[k].name);
  for (const char* name : names) {
    if (name == nullptr) continue;
    for (const std::string& probe : WithNearMisses(name)) {
      // Compared with the scan instead of null, because a near miss can be a real name: PAPERSIZE2
      // less its last byte is the PAPERSIZE symbol. Every probe goes to both lookups, so symbol
      // names are also tried as option names and the other way round.
      ASSERT_EQ(ItmFindSymbolByName(probe.c_str()), FirstSymbol(probe)) << probe;
      ASSERT_EQ(ItmFindOptionByName(probe.c_str()), FirstOption(probe)) << probe;
      // By length: the bytes after the name are not part of it.
      const std::string followed = probe + "_1";
      ASSERT_EQ(ItmFindSymbolByNameBytes(followed.data(), probe.size()), FirstSymbol(probe))
          << probe;
      ASSERT_EQ(ItmFindOptionByNameBytes(followed.data(), probe.size()), FirstOption(probe))
          << probe;
    }
  }
  EXPECT_EQ(ItmFindSymbolByName(""), FirstSymbol(""));
  EXPECT_EQ(ItmFindOptionByName(""), FirstOption(""));
}

}  // namespace names_index

// The word loads read each byte where a byte-wise reading puts it: every length from 0 to 40,
// taken at every offset of a buffer that ends right after the name, so a load past the name
// would also show under the address checker.
TEST(ItmHashNameBytes, WordLoadsMatchAByteWiseReading) {
  // The reference hash. Whole groups of 8 bytes are mixed in as little-endian words, then the
  // remaining 0 to 7 bytes as a zero-filled tail; 13 bytes make one word and a tail of 5. The
  // length is part of the seed, so a name and the same name with zero bytes added start from
  // different states even when their tails are equal.
  auto byteWise = [](const char* name, size_t bytes) {
    uint64_t hash = 0x9E3779B97F4A7C15ull ^ bytes;
    size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
      uint64_t word = 0;
      // The cast to uint8_t keeps a byte of 0x80 or more from being sign-extended over the higher
      // bytes of the word.
      for (size_t k = 0; k < 8; ++k) word |= uint64_t{static_cast<uint8_t>(name[i + k])} << (8 * k);
      hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
      hash ^= hash >> 29;
    }
    uint64_t tail = 0;
    for (size_t k = 0; i + k < bytes; ++k) {
      tail |= uint64_t{static_cast<uint8_t>(name[i + k])} << (8 * k);
    }
    return static_cast<uint32_t>(((hash ^ tail) * 0xC4CEB9FE1A85EC53ull) >> 32);
  };
  for (size_t length = 0; length <= 40; ++length) {
    std::vector<char> text(length + 1);
    // Steps of 37 give neighbouring bytes different values (0x41, 0x66, 0x8B), so a byte loaded
    // into the wrong place changes the result.
    for (size_t k = 0; k < text.size(); ++k) text[k] = static_cast<char>(0x41 + 37 * k);
    text.back() = static_cast<char>(0xF3);  // top bit set: no sign spreads into the tail
    // Starting one byte in makes the name unaligned for word loads, while its end stays at the end
    // of the buffer. At length 0 it points just past the buffer and must not be read at all.
    const char* name = text.data() + 1;
    SCOPED_TRACE(length);
    EXPECT_EQ(ItmHashNameBytes(name, length), byteWise(name, length));
    // Up to 8 bytes fit into one 64-bit word, so the short load is checked directly as well. At
    // length 3 the bytes are 0x66, 0x8B, 0xF3 and the expected word is 0xF38B66.
    if (length <= 8) {
      uint64_t expected = 0;
      for (size_t k = 0; k < length; ++k) expected |= uint64_t{static_cast<uint8_t>(name[k])} << (8 * k);
      EXPECT_EQ(ItmLoadShortBytes(name, length), expected);
    }
  }
}
