// Model queries: the sample's answers, the same answers from a freshly compiled image and from
// one loaded back from its cache file, and the edge cases of the lookups (item 0, empty slots,
// ids outside the slot ranges, defaults past the end, counts of value types, missing images).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/model/mdl_load.h"
#include "common/model/mdl_query.h"
#include "tests/model/mdl_image_test_util.h"
#include "tests/model/mdl_test_util.h"
#include "tests/support/test_machine.h"

namespace {

using namespace mdl_image_test;
using mdl_test::ItemOf;
using mdl_test::OptionId;
using mdl_test::UiOf;

// Only QueryCacheTest uses this path, and it passes it through machine_.Map before writing, so the
// sample lands in the test machine's own file tree.
constexpr const WCHAR* kModel = u"C:\\VRAX\\QX19M170.VMD";

// Builds an image from model text and relocates it, since the queries follow links that exist only
// after relocation. A failed build is reported with EXPECT, because gtest's ASSERT macros cannot
// be used in a function that returns a value; the caller then gets a null pointer.
ImagePtr Relocated(const std::string& text) {
  ImagePtr image = Build(text);
  EXPECT_NE(image, nullptr);
  if (image != nullptr) MdlRelocateImage(image.get());
  return image;
}

ImagePtr SampleImage() { return Relocated(ReadBytes(kSamplePath)); }

// Reads a node in the image's own record layout, so tests can check fields such as itemId and
// baseId that the queries do not return directly.
ImgFeature NodeRecord(const FeatureNode* node) { return MdlImgRead<ImgFeature>(node); }

// Everything the queries answer for an image, offsets instead of addresses.
std::vector<int64_t> Answers(const ModelImage* image) {
  // ImageContext takes a non-const image, hence the cast; the calls below are all lookups.
  ImageContext ctx(const_cast<ModelImage*>(image));
  std::vector<int64_t> out;
  // Runs fn over both stretches of item ids that have slots, 1 to 1542 and 10001 to 10434, plus
  // some ids on either side: 0, 1543 to 1600, 10000 and 10435 to 10440. That way the answers for
  // missing slots are compared too.
  auto ids = [](auto fn) {
    for (uint32_t id = 0; id <= 1600; ++id) fn(id);
    for (uint32_t id = 10000; id <= 10440; ++id) fn(id);
  };
  ids([&](uint32_t id) {
    const FeatureNode* node = MdlGetFeatureNode(id, ctx.get());
    // The preset value shows whether the options call wrote a position. It stays 0xFFFF for a
    // missing feature and for value types such as Numeric.
    uint16_t position = 0xFFFF;
    const void* options = MdlGetFeatureOptions(id, ctx.get(), &position);
    // Each id adds a fixed row of seven numbers, found or not. Pointers go in as offsets into
    // their own image, because two images at different addresses would otherwise never compare
    // equal.
    out.insert(out.end(), {static_cast<int64_t>(OffsetIn(image, node)), MdlGetFeatureType(id, ctx.get()),
                           MdlGetFeatureRawType(id, ctx.get()), MdlGetFeatureDefault(id, ctx.get()),
                           MdlGetOptionCount(id, ctx.get()), static_cast<int64_t>(OffsetIn(image, options)),
                           position});
    // A missing feature has null options, so the walk does not start and the id adds only its row.
    for (const void* option = options; option != nullptr; option = MdlGetNextOption(node, option)) {
      // Reset for every option, so a list left over from the previous option cannot pass as this
      // one's answer.
      const ItemRuleEntry* rules = nullptr;
      out.push_back(MdlGetOptionId(node, option, &rules));
      out.push_back(static_cast<int64_t>(OffsetIn(image, rules)));
    }
  });
  for (uint32_t ui = 0; ui <= 1100; ++ui) {
    out.push_back(static_cast<int64_t>(OffsetIn(image, MdlFindFeatureByItem(ui, ctx.get()))));
    const ExclusiveRecord* record = MdlFindExclusiveByItem(ui, ctx.get());
    out.push_back(static_cast<int64_t>(OffsetIn(image, record)));
    // The null record has already been added as an offset above, so a record present in only one
    // of two images still makes their answers differ.
    if (record == nullptr) continue;
    // The same fixed option ids are tried on every record. An id without an entry adds the offset
    // of null, so misses are compared as well as hits.
    for (uint32_t option : {0u, 7000u, 7001u, 7067u, 6803u, 6819u}) {
      out.push_back(static_cast<int64_t>(OffsetIn(image, MdlFindItemEntry(record, option))));
    }
  }
  return out;
}

// ---- The sample ----

TEST(MdlQuerySample, AnswersOfTheSample) {
  // In the table, type 0 marks an item without a node. The counts tell two cases apart: 0 is a
  // feature that exists but has no option list, such as item 12, and -1 is no feature at all, such
  // as item 9. For the Pick types the default is an option's id, not its position: item 8 answers
  // 30009.
  ImagePtr image = SampleImage();
  ImageContext ctx(image.get());
  struct Case {
    uint32_t item;
    uint16_t type;
    int32_t defaultValue;
    int32_t count;
  } cases[] = {
      {8, 0x101, 30009, 7},      // PickPage, A4
      {7, 0x1, 2026, 2},         // PickOne, portrait
      {13, 0x201, 31007, 4},     // PickSlot, AUTO
      {180, 0x401, 2284, 3},     // FontTbl
      {12, 0x8, 1, 0},           // Numeric: default 1, no list
      {58, 0x4, 0, 0},           // Boolean, False
      {202, 0x10, 96, 0},        // String: the default id
      {10072, 0x4, 0, 0},        // a slot of the range 10001-10434
      {9, 0, 0, -1},             // no node
      {0, 0, 0, -1},             // item 0 never has one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    EXPECT_EQ(MdlGetFeatureType(c.item, ctx.get()), c.type);
    // None of these sample features carries a flag, so the raw type equals the type;
    // FlagsAreKeptInTheRawTypeOnly covers the case where they differ.
    EXPECT_EQ(MdlGetFeatureRawType(c.item, ctx.get()), c.type);
    EXPECT_EQ(MdlGetFeatureDefault(c.item, ctx.get()), c.defaultValue);
    EXPECT_EQ(MdlGetOptionCount(c.item, ctx.get()), c.count);
    EXPECT_EQ(MdlGetFeatureNode(c.item, ctx.get()) != nullptr, c.type != 0);
  }
  EXPECT_EQ(std::u16string(MdlGetUIResDLLName(ctx.get())), u"QX19R1us.DLL");
}

// Two numberings meet here: Exclusive records are found by the UI item number (UiOf), feature
// nodes by the item id (ItemOf). Mixing them up would look for a different feature.
TEST(MdlQuerySample, RulesOfAFeatureAndItsOptions) {
  ImagePtr image = SampleImage();
  ImageContext ctx(image.get());
  uint16_t staple = UiOf("QLX_IDC_FINISH_CHOICE_STAPLETYPE");
  const ExclusiveRecord* record = MdlFindExclusiveByItem(staple, ctx.get());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(MdlImgRead<ImgExclusive>(record).uiItem, staple);
  const ItemRuleEntry* dual = MdlFindItemEntry(record, OptionId("IDB_E_STP_2L_P"));
  ASSERT_NE(dual, nullptr);
  ImgItemRule rule = MdlImgRead<ImgItemRule>(dual);
  EXPECT_EQ(rule.optionId, OptionId("IDB_E_STP_2L_P"));
  // Both judge numbers must be set, so an entry that kept only its hide rule or only its grey rule
  // fails here.
  EXPECT_NE(rule.hideJudge, 0u);
  EXPECT_NE(rule.greyJudge, 0u);
  // A record that exists but has no entry for the option gives null, and so does a null record on
  // the next line.
  EXPECT_EQ(MdlFindItemEntry(record, OptionId("IDB_E_PUN_L_P")), nullptr);
  EXPECT_EQ(MdlFindItemEntry(nullptr, 7000), nullptr);
  // The paper feature has no Exclusive record, which is why its options come with no Item list
  // further down.
  EXPECT_EQ(MdlFindExclusiveByItem(UiOf(mdl_test::kPaper), ctx.get()), nullptr);

  // Option ids and the Item list a feature with rules hands out with them.
  const FeatureNode* node = MdlGetFeatureNode(ItemOf("QLX_IDC_FINISH_CHOICE_STAPLETYPE"), ctx.get());
  const void* first = MdlGetFeatureOptions(ItemOf("QLX_IDC_FINISH_CHOICE_STAPLETYPE"), ctx.get(), nullptr);
  // Options are reached by stepping from the first one, and the step needs the node as well as the
  // current option.
  const void* second = MdlGetNextOption(node, first);
  const ItemRuleEntry* rules = nullptr;
  EXPECT_EQ(MdlGetOptionId(node, second, &rules), OptionId("IDB_E_STP_1_A_P"));
  EXPECT_NE(rules, nullptr);
  EXPECT_EQ(MdlCountList(rules), 6);  // three choices, each with its portrait and landscape picture
  EXPECT_EQ(MdlCountList(first), 6);
  EXPECT_EQ(MdlCountList(nullptr), 0);
  // A feature without an Exclusive record has no Item list.
  const FeatureNode* paper = MdlGetFeatureNode(8, ctx.get());
  // rules still points at the staple list here, so the null check after this call proves that
  // MdlGetOptionId clears the pointer when there is no list.
  EXPECT_EQ(MdlGetOptionId(paper, MdlGetFeatureOptions(8, ctx.get(), nullptr), &rules), 30009u);
  EXPECT_EQ(rules, nullptr);
  // Numeric: no id, no list; String: the default id.
  const FeatureNode* copies = MdlGetFeatureNode(12, ctx.get());
  // A Numeric feature does hand out a non-null options pointer, but it leads to a value and not to
  // a list: its id is 0 and there is no next option.
  EXPECT_EQ(MdlGetOptionId(copies, MdlGetFeatureOptions(12, ctx.get(), nullptr), &rules), 0u);
  EXPECT_EQ(MdlGetNextOption(copies, MdlGetFeatureOptions(12, ctx.get(), nullptr)), nullptr);
  // The rules argument may be null when the caller wants only the id. The 96 is the same number
  // AnswersOfTheSample expects as the default of item 202.
  EXPECT_EQ(MdlGetOptionId(MdlGetFeatureNode(202, ctx.get()),
                           MdlGetFeatureOptions(202, ctx.get(), nullptr), nullptr),
            96u);
  EXPECT_EQ(MdlGetOptionId(nullptr, first, &rules), 0u);
  EXPECT_EQ(rules, nullptr);
}

// Bit zero of the type decides. PickPage is 0x101 and PickOne 0x1, so items 8 and 7 get a
// position; Numeric 0x8, Boolean 0x4 and String 0x10 lack the bit and leave the caller's variable
// alone.
TEST(MdlQuerySample, DefaultPositionIsGivenForBitZeroTypesOnly) {
  ImagePtr image = Relocated(ReadBytes(kSamplePath));
  ImageContext ctx(image.get());
  struct Case {
    uint32_t item;
    uint16_t expected;
  } cases[] = {{8, 0}, {7, 0}, {12, 0xFFFF}, {58, 0xFFFF}, {202, 0xFFFF}};
  for (const Case& c : cases) {
    uint16_t position = 0xFFFF;
    // The pointer is non-null for value types as well, so a caller cannot take it as a sign that
    // the feature has options to choose from.
    EXPECT_NE(MdlGetFeatureOptions(c.item, ctx.get(), &position), nullptr) << c.item;
    EXPECT_EQ(position, c.expected) << c.item;
  }
  // Any value other than 0 and 0xFFFF would do: finding it unchanged shows that a missing feature
  // writes nothing.
  uint16_t position = 5;
  EXPECT_EQ(MdlGetFeatureOptions(9, ctx.get(), &position), nullptr);
  EXPECT_EQ(position, 5);
}

TEST(MdlQuerySample, FeatureByUiItemNumberIsTheFirstOfTheList) {
  ImagePtr image = SampleImage();
  ImageContext ctx(image.get());
  uint16_t ui = UiOf(mdl_test::kColor);
  const FeatureNode* node = MdlFindFeatureByItem(ui, ctx.get());
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(NodeRecord(node).uiItem, ui);
  EXPECT_EQ(MdlGetFeatureByItem(ctx.get(), ui), node);
  // The three lookups by UI number must agree on one node. MdlGetFeatureByItem takes the context
  // first, the other two take it last.
  EXPECT_EQ(MdlQueryFeatureByItem(ui, ctx.get()), node);
  // The lookup by item id goes through the slot and must arrive at the same node as the search by
  // UI number.
  EXPECT_EQ(MdlGetFeatureNode(ItemOf(mdl_test::kColor), ctx.get()), node);
  // 16-bit compare.
  EXPECT_EQ(MdlFindFeatureByItem(ui + 0x10000u, ctx.get()), node);
  EXPECT_EQ(MdlFindFeatureByItem(9999, ctx.get()), nullptr);
}

// The 2 after the feature name in the second *OpenUI becomes the node's baseId, and a statement
// without a number gives 0. Both nodes share one UI number, so only the base id tells them apart.
TEST(MdlQuery, VariantByItemAndBaseIdOnTheRelocatedImage) {
  ImagePtr image = Relocated("*FileVersion: 7.60\n"
                             "*OpenUI *QLX_IDC_PRESET_CHOICE_PAPERSIZE: PickPage\n"
                             "*QLX_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPER_A4: \"A4\"\n"
                             "*OptionCommand: { \"first\" }\n"
                             "*CloseUI: *QLX_IDC_PRESET_CHOICE_PAPERSIZE\n"
                             "*OpenUI *QLX_IDC_PRESET_CHOICE_PAPERSIZE 2: PickPage\n"
                             "*OptionCommand: { \"variant\" }\n"
                             "*CloseUI: *QLX_IDC_PRESET_CHOICE_PAPERSIZE\n");
  ImageContext ctx(image.get());
  uint16_t ui = UiOf(mdl_test::kPaper);
  const FeatureNode* base = MdlFindFeatureVariantByItem(ui, 0, ctx.get());
  const FeatureNode* variant = MdlFindFeatureVariantByItem(ui, 2, ctx.get());
  ASSERT_NE(base, nullptr);
  ASSERT_NE(variant, nullptr);
  EXPECT_NE(base, variant);
  EXPECT_EQ(NodeRecord(base).baseId, 0);
  EXPECT_EQ(NodeRecord(variant).baseId, 2);
  // Both numbers compared as 16 bits; an unknown base id finds nothing.
  EXPECT_EQ(MdlFindFeatureVariantByItem(ui + 0x10000u, 0x10002u, ctx.get()), variant);
  EXPECT_EQ(MdlFindFeatureVariantByItem(ui, 3, ctx.get()), nullptr);
  EXPECT_EQ(MdlFindFeatureVariantByItem(ui, 0, nullptr), nullptr);
}

TEST(MdlQuery, NothingWithoutAnImage) {
  const DriverContext empty{};
  // Two ways of having no image: no context at all, and a zero-initialised context whose image
  // pointer is null. Each query must give the same answer for both.
  const DriverContext* const contexts[] = {nullptr, &empty};
  for (const DriverContext* ctx : contexts) {
    EXPECT_EQ(MdlGetFeatureNode(8, ctx), nullptr);
    EXPECT_EQ(MdlGetFeatureType(8, ctx), 0);
    EXPECT_EQ(MdlGetFeatureRawType(8, ctx), 0);
    EXPECT_EQ(MdlGetFeatureDefault(8, ctx), 0);
    EXPECT_EQ(MdlGetFeatureOptions(8, ctx, nullptr), nullptr);
    // The count is -1, as for an item without a node; 0 would claim a feature with an empty list.
    EXPECT_EQ(MdlGetOptionCount(8, ctx), -1);
    EXPECT_EQ(MdlGetUIResDLLName(ctx), nullptr);
    EXPECT_EQ(MdlFindFeatureByItem(461, ctx), nullptr);
    EXPECT_EQ(MdlGetFeatureByItem(ctx, 461), nullptr);
    EXPECT_EQ(MdlFindExclusiveByItem(600, ctx), nullptr);
  }
}

// ---- Edge cases on small models ----

TEST(MdlQuery, IdOutsideTheSlotRangesIsFoundByWalkingTheList) {
  // QLX_IDC_BASIC_BMP_PRINTER serves item 1543, past the last slot range.
  ImagePtr image = Relocated("*FileVersion: 7.60\n"
                             "*OpenUI *QLX_IDC_BASIC_BMP_PRINTER: Boolean\n"
                             "*DefaultQLX_IDC_BASIC_BMP_PRINTER: True\n"
                             "*CloseUI: *QLX_IDC_BASIC_BMP_PRINTER\n");
  ImageContext ctx(image.get());
  // Guards the premise: with an id of 1542 or less the lookup would go through a slot, and the
  // list walk would no longer be tested.
  ASSERT_EQ(ItemOf("QLX_IDC_BASIC_BMP_PRINTER"), 1543);
  const FeatureNode* node = MdlGetFeatureNode(1543, ctx.get());
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(NodeRecord(node).itemId, 1543);
  // A Boolean default is the value itself, True being 1, not an option id.
  EXPECT_EQ(MdlGetFeatureDefault(1543, ctx.get()), 1);
  // The model has no *UIResDLLName statement, so the name is null and not an empty string.
  EXPECT_EQ(MdlGetUIResDLLName(ctx.get()), nullptr);
}

TEST(MdlQuery, IdsOutsideTheSlotRangesAreAnsweredFromTheListWhateverTheFileSays) {
  // Items 1545 and 1550 have no slot; relocation notes which such ids the list holds, and the
  // lookups of the others answer without walking. A file's own bytes in that header field are
  // not trusted: relocation writes it. A node whose id lies past what the note can hold makes
  // every such lookup walk again.
  ImagePtr built = Build("*FileVersion: 7.60\n"
                         "*OpenUI *QLX_IDC_SAVE_PRESET_EDIT_PRESETNAME: Boolean\n"
                         "*CloseUI: *QLX_IDC_SAVE_PRESET_EDIT_PRESETNAME\n"
                         "*OpenUI *QLX_IDC_OPTION_CHOICE_OPTION: Boolean\n"
                         "*CloseUI: *QLX_IDC_OPTION_CHOICE_OPTION\n");
  ASSERT_EQ(ItemOf("QLX_IDC_OPTION_CHOICE_OPTION"), 1545);
  ASSERT_EQ(ItemOf("QLX_IDC_SAVE_PRESET_EDIT_PRESETNAME"), 1550);
  // The bytes are copied before any relocation, while the links in them are still offsets, so each
  // case can edit a copy and relocate it afresh.
  const std::string original = BytesOf(built.get());
  const uint64_t firstNode = HeaderOf(original).features;
  // The first *OpenUI of the text heads the list. The cases below rewrite this node's id, so it
  // must be 1550 and not 1545.
  ASSERT_EQ(ReadAt<uint16_t>(original, firstNode + offsetof(ImgFeature, itemId)), 1550);
  constexpr uint64_t kFieldAt = offsetof(ImgHeader, reserved);
  // A false claim: it names ids 1546 to 1549, which neither node has. Bit n of the note stands for
  // id 1543 + n, so 1545 is bit 2, 1550 is bit 7 and 1573 is bit 30.
  const uint32_t kMiddle = kMdlUnslottedMap | (0xFu << (1546 - kMdlFirstUnslottedId));
  struct Case {
    uint16_t firstId;  // the id the first node is given
    uint32_t claimed;  // what the file says in the field
    uint32_t noted;    // what relocation must write
  } cases[] = {
      {1550, 0, kMdlUnslottedMap | (1u << 2) | (1u << 7)},
      {1550, kMiddle, kMdlUnslottedMap | (1u << 2) | (1u << 7)},
      {1550, kMdlUnslottedMap, kMdlUnslottedMap | (1u << 2) | (1u << 7)},
      {1550, kMdlUnslottedAny, kMdlUnslottedMap | (1u << 2) | (1u << 7)},
      {1573, kMiddle, kMdlUnslottedMap | (1u << 2) | (1u << 30)},  // the last id the note holds
      {1574, kMiddle, kMdlUnslottedAny},
      {40000, kMdlUnslottedMap, kMdlUnslottedAny},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.firstId << " " << c.claimed);
    std::string bytes = original;
    // Only the first node gets a new id. The second keeps 1545, which is why bit 2 is set in every
    // row that expects a map.
    WriteAt<uint16_t>(&bytes, firstNode + offsetof(ImgFeature, itemId), c.firstId);
    WriteAt<uint32_t>(&bytes, kFieldAt, c.claimed);
    ImagePtr image = FromBytes(bytes);
    // Verification accepts whatever the field claims, so the right note depends on relocation
    // alone.
    ASSERT_EQ(MdlVerifyImage(image.get(), bytes.size(), nullptr), 1);
    MdlRelocateImage(image.get());
    // The expected note depends only on the ids in the list, never on the claimed value: the first
    // four rows claim different things and end up with the same note.
    EXPECT_EQ(image->header.unslottedIds, c.noted);
    ImageContext ctx(image.get());
    // The probes sit on and beside the edges: 1543 is the first id without a slot, 1573 and 1574
    // lie on either side of the note's limit, 9999 falls in the gap between the slot ranges, and
    // 10435 comes just after the last one.
    for (uint32_t id : {1543u, 1544u, 1545u, 1546u, 1549u, 1550u, 1551u, 1572u, 1573u, 1574u,
                        1575u, 9999u, 10435u, 40000u, 65535u}) {
      SCOPED_TRACE(id);
      const FeatureNode* node = MdlGetFeatureNode(id, ctx.get());
      // In the rows that rename the first node, 1550 itself must no longer be found.
      if (id == 1545 || id == c.firstId) {
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(NodeRecord(node).itemId, id);
      } else {
        EXPECT_EQ(node, nullptr);
      }
    }
  }
  // Without such a node the note is empty, and slots still answer.
  ImagePtr plain = Relocated("*FileVersion: 7.60\n"
                             "*OpenUI *QLX_OptionFinMF: Boolean\n"
                             "*CloseUI: *QLX_OptionFinMF\n");
  // An empty map still carries its marker, so "no such ids in the list" stays distinct from
  // kMdlUnslottedAny, which makes lookups walk.
  EXPECT_EQ(plain->header.unslottedIds, kMdlUnslottedMap);
  ImageContext ctx(plain.get());
  EXPECT_NE(MdlGetFeatureNode(ItemOf("QLX_OptionFinMF"), ctx.get()), nullptr);
  EXPECT_EQ(MdlGetFeatureNode(1543, ctx.get()), nullptr);
}

// For an id that has a slot, the slot alone decides: the lookup does not fall back on the list.
TEST(MdlQuery, EmptySlotHidesANodeFurtherDownTheList) {
  ImagePtr built = Build(ReadBytes(kSamplePath));
  std::string bytes = BytesOf(built.get());
  // Item 8 has slot index 7, so its 8-byte link starts 56 bytes into the slots.
  uint64_t slotAt = offsetof(ImgHeader, slots) + 8 * MdlFeatureSlotIndex(8);
  // The slot must be filled to begin with, or clearing it would prove nothing.
  ASSERT_NE(ReadAt<uint64_t>(bytes, slotAt), 0u);
  WriteAt<uint64_t>(&bytes, slotAt, 0);
  ImagePtr image = FromBytes(bytes);
  // An empty slot whose node is still in the list passes verification, so the queries have to cope
  // with such an image.
  ASSERT_EQ(MdlVerifyImage(image.get(), bytes.size(), nullptr), 1);
  MdlRelocateImage(image.get());
  ImageContext ctx(image.get());
  EXPECT_EQ(MdlGetFeatureNode(8, ctx.get()), nullptr);
  EXPECT_EQ(MdlGetOptionCount(8, ctx.get()), -1);
  // The search by UI number walks the list instead of the slots and still finds the node.
  EXPECT_NE(MdlFindFeatureByItem(UiOf(mdl_test::kPaper), ctx.get()), nullptr);
}

TEST(MdlQuery, DefaultsOfPickManyAndOfAPositionPastTheEnd) {
  std::string text =
      "*FileVersion: 7.60\n"
      "*OpenUI *QLX_IDC_PRESET_CHOICE_COLOR: PickMany\n"
      "*QLX_IDC_PRESET_CHOICE_COLOR IDS_COLOR_COLOR: \"C\"\n"
      "*QLX_IDC_PRESET_CHOICE_COLOR IDS_COLOR_MONOCHROME: \"M\"\n"
      "*DefaultQLX_IDC_PRESET_CHOICE_COLOR: IDS_COLOR_MONOCHROME\n"
      "*CloseUI: *QLX_IDC_PRESET_CHOICE_COLOR\n" +
      std::string("*OpenUI *QLX_IDC_PRESET_CHOICE_PAPERSIZE: PickOne\n"
                  "*QLX_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPER_A4: \"A4\"\n"
                  "*CloseUI: *QLX_IDC_PRESET_CHOICE_PAPERSIZE\n");
  ImagePtr built = Build(text);
  std::string bytes = BytesOf(built.get());
  // Put the paper's default position past its one option.
  uint64_t paperAt = HeaderOf(bytes).slots[MdlFeatureSlotIndex(8)];
  // The feature has one option, so 0 is its only valid position and 3 points past the end of the
  // list.
  WriteAt<uint16_t>(&bytes, paperAt + offsetof(ImgFeature, defaultOption), 3);
  ImagePtr image = FromBytes(bytes);
  // Verification lets the bad position through, which leaves the bounds check to
  // MdlGetFeatureDefault.
  ASSERT_EQ(MdlVerifyImage(image.get(), bytes.size(), nullptr), 1);
  MdlRelocateImage(image.get());
  ImageContext ctx(image.get());
  // PickMany answers 0 even though the model text names IDS_COLOR_MONOCHROME as the default.
  EXPECT_EQ(MdlGetFeatureDefault(ItemOf(mdl_test::kColor), ctx.get()), 0);
  EXPECT_EQ(MdlGetOptionCount(ItemOf(mdl_test::kColor), ctx.get()), 2);
  // A position past the end gives 0 instead of reading beyond the list, and the count below is not
  // affected by it.
  EXPECT_EQ(MdlGetFeatureDefault(8, ctx.get()), 0);
  EXPECT_EQ(MdlGetOptionCount(8, ctx.get()), 1);
}

// The text gives the feature an option, but with PickOne and Boolean combined the image offers
// none. The node still exists, so the count is 0 and not the -1 of a missing feature.
TEST(MdlQuery, TypeWithoutOptionsInTheImageCountsAndDefaultsNothing) {
  ImagePtr image = Relocated("*FileVersion: 7.60\n"
                             "*OpenUI *QLX_OptionFinMF: PickOne|Boolean\n"
                             "*QLX_OptionFinMF IDS_COLOR_COLOR: \"C\"\n"
                             "*CloseUI: *QLX_OptionFinMF\n");
  ImageContext ctx(image.get());
  uint32_t item = ItemOf("QLX_OptionFinMF");
  EXPECT_EQ(MdlGetFeatureType(item, ctx.get()), kMdlUiPickOne | kMdlUiBoolean);
  EXPECT_EQ(MdlGetFeatureOptions(item, ctx.get(), nullptr), nullptr);
  EXPECT_EQ(MdlGetOptionCount(item, ctx.get()), 0);
  EXPECT_EQ(MdlGetFeatureDefault(item, ctx.get()), 0);
}

TEST(MdlQuery, FlagsAreKeptInTheRawTypeOnly) {
  ImagePtr image = Relocated("*FileVersion: 7.60\n"
                             "*OpenUI *QLX_IDC_PRESET_CHOICE_COLOR: PickOne|TypeUnknown\n"
                             "*QLX_IDC_PRESET_CHOICE_COLOR IDS_COLOR_COLOR: \"C\"\n"
                             "*CloseUI: *QLX_IDC_PRESET_CHOICE_COLOR\n");
  ImageContext ctx(image.get());
  uint32_t item = ItemOf(mdl_test::kColor);
  EXPECT_EQ(MdlGetFeatureRawType(item, ctx.get()), kMdlUiPickOne | kMdlUiTypeUnknown);
  // Callers that compare the type with a plain value such as kMdlUiPickOne rely on the flag being
  // masked out here; only the raw type shows it.
  EXPECT_EQ(MdlGetFeatureType(item, ctx.get()), kMdlUiPickOne);
  EXPECT_EQ(MdlGetOptionCount(item, ctx.get()), 1);
}

// ---- Fresh and cached images answer alike ----

class QueryCacheTest : public vrax_test::MachineTest {
 protected:
  // Images from MdlLoadModelImageFromPath belong to the model cache, so they are released here and
  // not by the tests.
  void TearDown() override { MdlFreeModelCache(); }
};

TEST_F(QueryCacheTest, FreshAndCacheFileImagesAnswerTheSame) {
  vrax_test::TestMachine::WriteFile(machine_.Map(kModel), ReadBytes(kSamplePath));
  // This first load compiles the sample and leaves the cache file that the later load reads. Its
  // result is only checked for null and must not be used once the cache is freed.
  ModelImage* fresh = MdlLoadModelImageFromPath(nullptr, kModel);
  ASSERT_NE(fresh, nullptr);
  // Without this the second load could hand back the image still held in memory, and the cache
  // file would never be read.
  MdlFreeModelCache();
  ModelImage* compiled = MdlCompileModelFile(nullptr, kModel, 0);  // not cached: ours to free
  ASSERT_NE(compiled, nullptr);
  // Takes ownership at once, so a failing ASSERT below does not leak the compiled image.
  ImagePtr own(compiled);
  ModelImage* loaded = MdlLoadModelImageFromPath(nullptr, kModel);  // from the cache file
  ASSERT_NE(loaded, nullptr);
  // Two separate images are needed; comparing one with itself would always succeed.
  ASSERT_NE(loaded, compiled);
  EXPECT_EQ(Answers(compiled), Answers(loaded));
  EXPECT_EQ(Dump(compiled), Dump(loaded));
  // Two empty dumps would also be equal, so this makes sure the comparison covered real features.
  EXPECT_NE(Dump(loaded).find("feature @"), std::string::npos);
}

}  // namespace
