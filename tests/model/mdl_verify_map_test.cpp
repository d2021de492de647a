// The verifier's claim map (a byte per 2-byte unit, read 8 units at a time) and its short
// cuts: list heads reached again, links into and across records, records at the very end of
// an image of odd size, the search for a Judge's end instruction two instructions at a time,
// the header slots looked at eight at a time (by the verifier and by relocation), command
// texts on a string claimed before, and the load's walk that relocates the rule blocks as it
// checks them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "common/model/mdl_judge.h"
#include "tests/model/mdl_image_test_util.h"

namespace {

using namespace mdl_image_test;

struct Record {
  uint64_t offset;
  uint64_t bytes;
  int32_t kind;
};

std::vector<Record> RecordsOf(const std::string& bytes) {
  std::vector<Record> records;
  ImagePtr copy = FromBytes(bytes);
  MdlVerifyImage(
      copy.get(), bytes.size(), nullptr,
      [](void* user, uint64_t offset, uint64_t size, int32_t kind) {
        static_cast<std::vector<Record>*>(user)->push_back({offset, size, kind});
      },
      &records);
  return records;
}

const std::string& Golden() {
  static const std::string bytes = ReadBytes(kGoldenPath);
  return bytes;
}

// The Exclusive records of the golden image, in chain order.
std::vector<uint64_t> Exclusives(const std::string& b) {
  std::vector<uint64_t> offsets;
  for (uint64_t at = HeaderOf(b).exclusives; at != 0; at = ReadAt<ImgExclusive>(b, at).next) {
    offsets.push_back(at);
  }
  return offsets;
}

// The first two Exclusive records with an item-rule list, the first one's list of two or more.
struct TwoLists {
  uint64_t first = 0;
  uint64_t second = 0;
};
TwoLists ItemRuleLists(const std::string& b) {
  TwoLists lists;
  for (uint64_t at : Exclusives(b)) {
    uint64_t head = MdlUntagOffset(ReadAt<ImgExclusive>(b, at).itemRules);
    if (head == 0) continue;
    if (lists.first == 0) {
      if (ReadAt<ImgItemRule>(b, head).next != 0) lists.first = at;
    } else if (lists.second == 0) {
      lists.second = at;
    }
  }
  return lists;
}

uint64_t ItemRulesAt(uint64_t exclusive) { return exclusive + offsetof(ImgExclusive, itemRules); }

struct MapCase {
  const char* name;
  // Damages the golden bytes; false when the golden image lacks what the case needs.
  bool (*apply)(std::string* b);
  int32_t ok;
  const char* reason;  // the reason of a refusal
};

const MapCase kMapCases[] = {
    {"two records share one list head",
     [](std::string* b) {
       TwoLists lists = ItemRuleLists(*b);
       if (lists.second == 0) return false;
       WriteAt<uint64_t>(b, ItemRulesAt(lists.second),
                         ReadAt<uint64_t>(*b, ItemRulesAt(lists.first)));
       return true;
     },
     1, nullptr},
    {"a list's later entry is another list's head",
     [](std::string* b) {
       TwoLists lists = ItemRuleLists(*b);
       if (lists.second == 0) return false;
       uint64_t head = MdlUntagOffset(ReadAt<uint64_t>(*b, ItemRulesAt(lists.first)));
       uint64_t second = MdlUntagOffset(ReadAt<uint64_t>(*b, ItemRulesAt(lists.second)));
       WriteAt<uint64_t>(b, second, MdlTagOffset(head));  // its next entry
       return true;
     },
     0, "record reached twice"},
    {"a list head inside an entry of another list",
     [](std::string* b) {
       TwoLists lists = ItemRuleLists(*b);
       if (lists.second == 0) return false;
       uint64_t head = MdlUntagOffset(ReadAt<uint64_t>(*b, ItemRulesAt(lists.first)));
       WriteAt<uint64_t>(b, ItemRulesAt(lists.second), MdlTagOffset(head + 8));
       return true;
     },
     0, "link to a record of another kind"},
    {"an entry claimed first over the next Exclusive record",
     [](std::string* b) {
       // The first record's list is walked before the second record is claimed: the entry
       // takes bytes 32 .. 71 of it (links that name nothing there, so the entry is sound),
       // and the record's own claim then overlaps the entry.
       std::vector<uint64_t> exclusives = Exclusives(*b);
       if (exclusives.size() < 2) return false;
       uint64_t entry = exclusives[1] + 32;
       for (uint64_t at = entry; at < entry + 32; at += 8) {
         if (ReadAt<uint64_t>(*b, at) != 0) return false;
       }
       WriteAt<uint64_t>(b, ItemRulesAt(exclusives[0]), MdlTagOffset(entry));
       return true;
     },
     0, "records overlap"},
    {"a list head in the header, the entry ending past it",
     [](std::string* b) {
       WriteAt<uint64_t>(b, ItemRulesAt(Exclusives(*b)[0]),
                         MdlTagOffset(kMdlImageHeaderSize - 8));
       return true;
     },
     0, "link leads outside the image"},
    {"a Judge in the header",
     [](std::string* b) {
       uint64_t grey = Exclusives(*b)[0] + offsetof(ImgExclusive, greyJudge);
       WriteAt<uint64_t>(b, grey, MdlTagOffset(offsetof(ImgHeader, slots)));
       return true;
     },
     0, "bad Judge link"},
    {"a record starting one unit before another",
     [](std::string* b) {
       std::vector<uint64_t> exclusives = Exclusives(*b);
       TwoLists lists = ItemRuleLists(*b);
       if (lists.first == 0 || lists.first == exclusives.back()) return false;
       uint64_t head = MdlUntagOffset(ReadAt<uint64_t>(*b, ItemRulesAt(lists.first)));
       // 2 bytes before the list head: in the record before it, or in a gap before it.
       WriteAt<uint64_t>(b, ItemRulesAt(exclusives.back()), MdlTagOffset(head - 2));
       return true;
     },
     0, nullptr},
};

TEST(MdlVerifyMap, SharedHeadsLinksIntoAndAcrossRecords) {
  for (const MapCase& c : kMapCases) {
    std::string bytes = Golden();
    ASSERT_TRUE(c.apply(&bytes)) << c.name;
    MdlVerifyResult result = Verify(bytes);
    EXPECT_EQ(result.ok, c.ok) << c.name;
    if (c.reason != nullptr && result.reason != nullptr) {
      EXPECT_STREQ(result.reason, c.reason) << c.name;
    }
  }
}

TEST(MdlVerifyMap, AnOverlapAnywhereInAnEntrysLastUnitsIsFound) {
  // Free bytes appended to the image. The first Exclusive record's item-rule list is one
  // entry in them (claimed first); the last record's list is an entry moved along them: right
  // before or right after the first entry, or on it, it is sound; overlapping it by 2 to 38
  // bytes of its end, or starting inside it, it is refused.
  std::string grown = Golden();
  uint64_t free = grown.size() + (8 - grown.size() % 8) % 8;
  grown.resize(free + 160, '\0');
  WriteAt<uint32_t>(&grown, offsetof(ImgHeader, totalSize), static_cast<uint32_t>(grown.size()));
  std::vector<uint64_t> exclusives = Exclusives(grown);
  ASSERT_EQ(ReadAt<uint64_t>(grown, ItemRulesAt(exclusives.back())), 0u);
  uint64_t first = free + 40;
  WriteAt<uint64_t>(&grown, ItemRulesAt(exclusives[0]), MdlTagOffset(first));
  for (uint64_t at = free; at <= first + 40; at += 2) {
    SCOPED_TRACE(at - first);
    std::string bytes = grown;
    WriteAt<uint64_t>(&bytes, ItemRulesAt(exclusives.back()), MdlTagOffset(at));
    MdlVerifyResult result = Verify(bytes);
    // Apart, or the same entry (a shared list head).
    if (at + 40 <= first || at >= first + 40 || at == first) {
      EXPECT_EQ(result.ok, 1);
    } else if (at < first) {
      EXPECT_EQ(result.ok, 0);
      if (result.reason != nullptr) {
        EXPECT_STREQ(result.reason, "records overlap");
      }
    } else {
      EXPECT_EQ(result.ok, 0);
    }
  }
}

TEST(MdlVerifyMap, ASharedListHeadIsConvertedOnceAndReachedFromBoth) {
  std::string bytes = Golden();
  TwoLists lists = ItemRuleLists(bytes);
  ASSERT_NE(lists.second, 0u);
  uint64_t head = MdlUntagOffset(ReadAt<uint64_t>(bytes, ItemRulesAt(lists.first)));
  WriteAt<uint64_t>(&bytes, ItemRulesAt(lists.second), MdlTagOffset(head));
  ImagePtr image = FromBytes(bytes);
  ASSERT_EQ(MdlVerifyImage(image.get(), bytes.size(), nullptr), 1);
  MdlRelocateImage(image.get());
  EXPECT_EQ(LinkAt(image.get(), ItemRulesAt(lists.first)), head);
  EXPECT_EQ(LinkAt(image.get(), ItemRulesAt(lists.second)), head);
  // The head's own links were converted once: its next entry is an address in the image.
  EXPECT_EQ(LinkAt(image.get(), head), MdlUntagOffset(ReadAt<uint64_t>(bytes, head)));
}

TEST(MdlVerifyMap, AListHeadAnywhereInsideAnotherRecordIsRefused) {
  // Every unit but the first of every record of the golden image, whatever its kind and size
  // and wherever it lies against the map's 8-unit reads: an item-rule list starting there
  // overlaps it, whether the record was claimed before the list or is claimed after it.
  const std::string& golden = Golden();
  std::vector<uint64_t> exclusives = Exclusives(golden);
  uint64_t link = ItemRulesAt(exclusives.back());
  ASSERT_EQ(ReadAt<uint64_t>(golden, link), 0u);
  std::vector<Record> records = RecordsOf(golden);
  ASSERT_GT(records.size(), 200u);
  size_t tried = 0;
  for (const Record& r : records) {
    for (uint64_t inside = r.offset + 2; inside < r.offset + r.bytes; inside += 2) {
      std::string bytes = golden;
      WriteAt<uint64_t>(&bytes, link, MdlTagOffset(inside));
      ASSERT_EQ(Verify(bytes).ok, 0) << MdlImgRecordName(r.kind) << " at " << r.offset << " + "
                                     << inside - r.offset;
      tried++;
    }
  }
  EXPECT_GT(tried, 2000u);
}

// A Judge appended to the golden image and named by the first Exclusive record's grey Judge
// (which names none there).
std::string WithAppendedJudge(const std::vector<JudgeCode>& code, size_t tail) {
  std::string bytes = Golden();
  uint64_t at = bytes.size();
  EXPECT_EQ(at % 4, 0u);  // Judge code is 4-aligned
  for (const JudgeCode& instruction : code) {
    bytes.append(sizeof instruction, '\0');
    WriteAt<JudgeCode>(&bytes, bytes.size() - sizeof instruction, instruction);
  }
  bytes.append(tail, '\0');
  WriteAt<uint32_t>(&bytes, offsetof(ImgHeader, totalSize), static_cast<uint32_t>(bytes.size()));
  uint64_t grey = Exclusives(bytes)[0] + offsetof(ImgExclusive, greyJudge);
  EXPECT_EQ(ReadAt<uint64_t>(bytes, grey), 0u);
  WriteAt<uint64_t>(&bytes, grey, MdlTagOffset(at));
  return bytes;
}

TEST(MdlVerifyMap, JudgeEndIsFoundInEitherHalfOfAPairAndInTheLastFourBytes) {
  const JudgeCode push{kJudgePushConst, 1};
  const JudgeCode equal{kJudgeOperator, kJudgeOpEqual};
  const JudgeCode end{kJudgeOperator, kJudgeOpEnd};
  struct Case {
    const char* name;
    std::vector<JudgeCode> code;
    size_t tail;  // zero bytes after the code
    int32_t ok;
    const char* reason;
  } cases[] = {
      {"end in the second half, at the image end", {push, end}, 0, 1, nullptr},
      {"end in the second half, more after it", {push, push, equal, end}, 8, 1, nullptr},
      // A lone end instruction: found in the last 4 bytes, then refused by the check.
      {"end alone in the last four bytes", {end}, 0, 0, "Judge code fails the check"},
      {"end in the first half of a pair", {end, push}, 0, 0, "Judge code fails the check"},
      {"no end before the image ends", {push}, 0, 0, "Judge code has no end"},
      {"no end, a pair left over", {push, push}, 0, 0, "Judge code has no end"},
  };
  for (const Case& c : cases) {
    MdlVerifyResult result = Verify(WithAppendedJudge(c.code, c.tail));
    EXPECT_EQ(result.ok, c.ok) << c.name;
    if (c.reason != nullptr && result.reason != nullptr) {
      EXPECT_STREQ(result.reason, c.reason) << c.name;
    }
  }
}

TEST(MdlVerifyMap, CodeLikeTheLastCheckedJudgeIsCheckedUnlessItIsTheSame) {
  // The first Exclusive record's grey Judge is reached right after its hide Judge, the code
  // checked last: a copy of that code passes, a copy with one instruction changed is checked
  // and refused, a copy followed by more code ends where the original does, and the code with
  // more instructions in place of its end is longer code of its own.
  const std::string& golden = Golden();
  uint64_t hide = 0;
  for (uint64_t at : Exclusives(golden)) {
    hide = MdlUntagOffset(ReadAt<ImgExclusive>(golden, at).hideJudge);
    if (hide != 0) break;
  }
  ASSERT_NE(hide, 0u);
  std::vector<JudgeCode> code;
  for (uint64_t at = hide;; at += sizeof(JudgeCode)) {
    code.push_back(ReadAt<JudgeCode>(golden, at));
    if (code.back().kind == kJudgeOperator && code.back().value == kJudgeOpEnd) break;
  }
  ASSERT_GE(code.size(), 3u);
  EXPECT_EQ(Verify(WithAppendedJudge(code, 0)).ok, 1);
  std::vector<JudgeCode> changed = code;
  changed[0] = JudgeCode{kJudgeOperator, kJudgeOpAnd};  // an operator with nothing to take
  MdlVerifyResult result = Verify(WithAppendedJudge(changed, 0));
  EXPECT_EQ(result.ok, 0);
  if (result.reason != nullptr) {
    EXPECT_STREQ(result.reason, "Judge code fails the check");
  }
  // The Judge record found at the appended code: its size in bytes, 0 when none.
  auto appendedJudge = [](const std::string& bytes) {
    for (const Record& r : RecordsOf(bytes)) {
      if (r.offset == Golden().size() && r.kind == kMdlRecJudge) return r.bytes;
    }
    return uint64_t{0};
  };
  std::vector<JudgeCode> longer = code;
  longer.push_back(JudgeCode{kJudgeOperator, kJudgeOpAnd});
  std::string bytes = WithAppendedJudge(longer, 0);
  EXPECT_EQ(Verify(bytes).ok, 1);
  EXPECT_EQ(appendedJudge(bytes), code.size() * sizeof(JudgeCode));
  // The same code up to its end instruction, which is now a value and two more instructions:
  // longer code, checked and passed on its own.
  std::vector<JudgeCode> extended(code.begin(), code.end() - 1);
  extended.push_back(JudgeCode{kJudgePushConst, 1});
  extended.push_back(JudgeCode{kJudgeOperator, kJudgeOpAnd});
  extended.push_back(JudgeCode{kJudgeOperator, kJudgeOpEnd});
  bytes = WithAppendedJudge(extended, 0);
  EXPECT_EQ(Verify(bytes).ok, 1);
  EXPECT_EQ(appendedJudge(bytes), extended.size() * sizeof(JudgeCode));
}

TEST(MdlVerifyMap, RecordInTheLastUnitOfAnImageOfOddSize) {
  // Three bytes appended: an empty wide string, then an empty narrow string in the last byte,
  // whose unit lies half outside the image.
  std::string bytes = Golden();
  uint64_t at = bytes.size();
  bytes.append(3, '\0');
  WriteAt<uint32_t>(&bytes, offsetof(ImgHeader, totalSize), static_cast<uint32_t>(bytes.size()));
  WriteAt<uint64_t>(&bytes, offsetof(ImgHeader, excDepDllName), at);
  uint64_t node = HeaderOf(bytes).features;
  while (node != 0 && MdlImgFamilyOf(ReadAt<ImgFeature>(bytes, node).uiType) != kMdlImgBoolean)
    node = ReadAt<uint64_t>(bytes, node);
  ASSERT_NE(node, 0u);
  uint64_t text = ReadAt<ImgFeature>(bytes, node).options + offsetof(ImgBoolean, trueText);
  WriteAt<uint64_t>(&bytes, text, at + 2);
  EXPECT_EQ(Verify(bytes).ok, 1);
  std::vector<Record> records = RecordsOf(bytes);
  bool last = false;
  for (const Record& r : records) last = last || (r.offset == at + 2 && r.bytes == 1);
  EXPECT_TRUE(last);
  // The odd byte before it is refused as a start.
  WriteAt<uint64_t>(&bytes, text, at + 1);
  MdlVerifyResult result = Verify(bytes);
  EXPECT_EQ(result.ok, 0);
  if (result.reason != nullptr) {
    EXPECT_STREQ(result.reason, "link to an odd offset");
  }
}

// ---- Header slots, eight at a time ----

uint64_t SlotAt(int32_t index) {
  return offsetof(ImgHeader, slots) + 8 * static_cast<uint64_t>(index);
}

TEST(MdlVerifyMap, EverySlotOfAGroupIsCheckedAndRelocated) {
  // Each slot alone in its group of eight: the group is not skipped for it.
  const std::string& golden = Golden();
  uint64_t node = HeaderOf(golden).features;
  uint64_t option = ReadAt<ImgFeature>(golden, node).options;
  ASSERT_NE(option, 0u);
  std::vector<int32_t> indexes = {0, 1, 2, 3, 4, 5, 6, 7, 8, 15, 1000, kMdlSlotCount - 1};
  for (int32_t index : indexes) {
    SCOPED_TRACE(index);
    std::string bytes = golden;
    int32_t group = index / 8 * 8;
    for (int32_t i = group; i < group + 8; ++i) WriteAt<uint64_t>(&bytes, SlotAt(i), 0);
    WriteAt<uint64_t>(&bytes, SlotAt(index), node);
    ImagePtr image = FromBytes(bytes);
    ASSERT_EQ(MdlVerifyImage(image.get(), bytes.size(), nullptr), 1);
    MdlRelocateImage(image.get());
    for (int32_t i = 0; i < kMdlSlotCount; ++i) {
      ASSERT_EQ(LinkAt(image.get(), SlotAt(i)), ReadAt<uint64_t>(bytes, SlotAt(i))) << i;
    }
    WriteAt<uint64_t>(&bytes, SlotAt(index), option);
    MdlVerifyResult result = Verify(bytes);
    EXPECT_EQ(result.ok, 0);
    EXPECT_EQ(result.offset, SlotAt(index));
    if (result.reason != nullptr) {
      EXPECT_STREQ(result.reason, "slot names no feature node of the list");
    }
  }
}

// ---- Command texts on a string claimed before ----

TEST(MdlVerifyMap, CommandTextOnAClaimedStringEndsOutsideEveryOtherRecord) {
  // A string node whose text starts a string claimed before does not claim its text again,
  // so its length may reach past that string; its last byte (a zero) must then not lie in
  // another record, whose bytes relocation changes. Found in claim order: a string node, a
  // string claimed before it, and a record claimed before it that lies after that string.
  const std::string& golden = Golden();
  std::vector<Record> records = RecordsOf(golden);
  uint64_t node = 0, text = 0, textBytes = 0, zero = 0;
  for (size_t n = 0; n < records.size() && zero == 0; ++n) {
    const Record& r = records[n];
    if (r.kind != kMdlRecCommandNode ||
        ReadAt<ImgCommandHead>(golden, r.offset).kind != kMdlCmdStringType) {
      continue;
    }
    for (size_t s = 0; s < n && zero == 0; ++s) {
      if (records[s].kind != kMdlRecNarrow) continue;
      for (size_t o = 0; o < n && zero == 0; ++o) {
        const Record& other = records[o];
        if (other.kind == kMdlRecNarrow || other.offset <= records[s].offset) continue;
        for (uint64_t at = other.offset; at < other.offset + other.bytes; ++at) {
          if (golden[at] == 0) {
            node = r.offset;
            text = records[s].offset;
            textBytes = records[s].bytes;
            zero = at;
            break;
          }
        }
      }
    }
  }
  ASSERT_NE(zero, 0u) << "the golden image has no such three records";
  struct Case {
    uint64_t length;
    int32_t ok;
  } cases[] = {
      {textBytes, 1},         // the string itself
      {zero - text + 1, 0},   // into the other record
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    std::string bytes = golden;
    WriteAt<uint64_t>(&bytes, node + offsetof(ImgStringNode, text), text);
    WriteAt<uint64_t>(&bytes, node + offsetof(ImgStringNode, length), c.length);
    MdlVerifyResult result = Verify(bytes);
    EXPECT_EQ(result.ok, c.ok);
    if (c.ok == 0 && result.reason != nullptr) {
      EXPECT_STREQ(result.reason, "command text ends inside another record");
      EXPECT_EQ(result.offset, node + offsetof(ImgStringNode, text));
    }
  }
}

// ---- The load's walk: verify and relocate in one ----

// The sample followed by numbered Judges, Actions, Transacts, Items and Exclusive records,
// the Transact lists shared between the change and second lists of a record and the next.
std::string SyntheticModelText(int32_t blocks) {
  std::string text = ReadBytes(kSamplePath);
  char line[1024];
  for (int32_t n = 100; n < 100 + blocks; ++n) {
    int length = std::snprintf(
        line, sizeof line,
        "*Judge %d=J%d: QLX_OptionFinMF == %d && QLX_PrintQuality >= 1200\r\n"
        "*Action %d=A%d: { {QLX_IDC_EDIT_CHOICE_FUNCSELECTDUPLEX 0} "
        "{QLX_IDC_EDIT_CHOICE_NUPTYPE IDB_NUP_0_P} }\r\n"
        "*Transact %d=T%d: { {J%d A%d} {NULL A%d} }\r\n"
        "*Item %d=I%d: { {IDB_E_STP_1_A_P J%d NULL NULL} {IDB_E_STP_2L_P NULL J%d NULL} }\r\n"
        "*Exclusive: { {QLX_IDC_FINISH_CHOICE_STAPLETYPE J%d NULL I%d NULL T%d T%d NULL} "
        "{QLX_OptionPunchUnit NULL J%d NULL NULL T%d NULL J%d} }\r\n",
        n, n, n % 3, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n);
    EXPECT_TRUE(length > 0 && static_cast<size_t>(length) < sizeof line);
    text += line;
  }
  return text;
}

TEST(MdlVerifyRelocate, OneWalkLeavesTheBytesOfVerifyThenRelocate) {
  ImagePtr synthetic = Build(SyntheticModelText(300));
  ASSERT_NE(synthetic, nullptr);
  std::string shared = Golden();
  TwoLists lists = ItemRuleLists(shared);
  ASSERT_NE(lists.second, 0u);
  WriteAt<uint64_t>(&shared, ItemRulesAt(lists.second),
                    ReadAt<uint64_t>(shared, ItemRulesAt(lists.first)));
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"the golden sample", Golden()},
      {"a synthetic model of 300 more rule blocks", BytesOf(synthetic.get())},
      {"a list head two records share", shared},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every rule-block kind is in the image.
    std::set<int32_t> kinds;
    for (const Record& r : RecordsOf(c.bytes)) kinds.insert(r.kind);
    for (int32_t kind : {kMdlRecItemRule, kMdlRecAction, kMdlRecTransact, kMdlRecAlertAction,
                         kMdlRecAlert, kMdlRecExclusive, kMdlRecJudge}) {
      EXPECT_EQ(kinds.count(kind), 1u) << MdlImgRecordName(kind);
    }
    // Both ways in one block, so the addresses agree.
    ImagePtr image = FromBytes(c.bytes);
    ASSERT_EQ(MdlVerifyImage(image.get(), c.bytes.size(), nullptr), 1);
    std::string expected = BytesOf(MdlRelocateImage(image.get()));
    EXPECT_FALSE(expected == c.bytes);
    std::memcpy(image.get(), c.bytes.data(), c.bytes.size());
    MdlVerifyResult result{};
    ASSERT_EQ(MdlVerifyRelocateImage(image.get(), c.bytes.size(), &result), 1) << result.reason;
    EXPECT_EQ(result.ok, 1);
    EXPECT_TRUE(BytesOf(image.get()) == expected);
  }
}

TEST(MdlVerifyRelocate, RefusesWhatTheVerifierRefusesWithTheSameFault) {
  // Damage in each area, and in the rule blocks after some of them have been converted.
  const std::string& golden = Golden();
  std::vector<uint64_t> exclusives = Exclusives(golden);
  ASSERT_GT(exclusives.size(), 2u);
  struct Case {
    const char* name;
    void (*damage)(std::string* b, const std::vector<uint64_t>& exclusives);
  } cases[] = {
      {"the last Exclusive record's chain broken",
       [](std::string* b, const std::vector<uint64_t>& e) {
         WriteAt<uint64_t>(b, e[e.size() - 2], e.back() + 8);
       }},
      {"the last Exclusive record's Judge link malformed",
       [](std::string* b, const std::vector<uint64_t>& e) {
         WriteAt<uint64_t>(b, e.back() + offsetof(ImgExclusive, hideJudge), 0x12);
       }},
      {"the last item-rule list leads into the first Exclusive record",
       [](std::string* b, const std::vector<uint64_t>& e) {
         for (size_t i = e.size(); i-- > 0;) {
           if (ReadAt<uint64_t>(*b, ItemRulesAt(e[i])) != 0) {
             WriteAt<uint64_t>(b, ItemRulesAt(e[i]), MdlTagOffset(e[0] + 8));
             return;
           }
         }
       }},
      {"a feature's option list leads outside the image",
       [](std::string* b, const std::vector<uint64_t>&) {
         uint64_t node = HeaderOf(*b).features;
         WriteAt<uint64_t>(b, node + offsetof(ImgFeature, options), b->size() + 8);
       }},
      {"the first command group leads into the rule blocks",
       [](std::string* b, const std::vector<uint64_t>& e) {
         WriteAt<uint64_t>(b, offsetof(ImgHeader, groups), e[1]);
       }},
      {"the size field one byte short",
       [](std::string* b, const std::vector<uint64_t>&) {
         WriteAt<uint32_t>(b, offsetof(ImgHeader, totalSize),
                           static_cast<uint32_t>(b->size() - 1));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = golden;
    c.damage(&bytes, exclusives);
    ImagePtr verified = FromBytes(bytes);
    MdlVerifyResult expected{};
    ASSERT_EQ(MdlVerifyImage(verified.get(), bytes.size(), &expected), 0);
    ImagePtr walked = FromBytes(bytes);
    MdlVerifyResult result{};
    EXPECT_EQ(MdlVerifyRelocateImage(walked.get(), bytes.size(), &result), 0);
    EXPECT_EQ(result.ok, 0);
    EXPECT_EQ(result.offset, expected.offset);
    EXPECT_STREQ(result.reason, expected.reason);
  }
}

}  // namespace
