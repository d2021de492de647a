// The model image: the sample's image against the checked-in golden cache file, the layout
// rules (padding, back-to-front lists, variants and Identity features sharing option lists,
// slots, the rule-block area), relocation, the size limits, and the verifier against damaged
// and made-up images. When the sample or the layout changes on purpose, regenerate the golden
// file with
//   mdltool compile data/QX19M170.VMD -o tests/model/golden/QX19M170.BCS
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/items/itm_ids.h"
#include "common/model/mdl_judge.h"
#include "common/model/mdl_query.h"
#include "tests/model/mdl_image_test_util.h"
#include "tests/model/mdl_test_util.h"
#include "tests/support/test_machine.h"

namespace {

using namespace mdl_image_test;
using mdl_test::ItemOf;
using mdl_test::OptionId;
using mdl_test::UiOf;

// Path on the simulated machine. SampleImageTest writes the sample to the place this maps to
// before parsing it, so the parser opens it by a machine path.
constexpr const WCHAR* kMachineModel = u"C:\\VRAX\\QX19M170.VMD";

// Builds the text and checks that the verifier accepts what the builder made.
ImagePtr BuildVerified(const std::string& text) {
  // EXPECT is used rather than ASSERT because a fatal assertion cannot stand in a function that
  // returns a value. A failed build is reported here and the caller still receives null.
  ImagePtr image = Build(text);
  EXPECT_NE(image, nullptr);
  // An image of exactly the header's size is refused by the verifier by rule, so such a build is
  // returned without being verified.
  if (image != nullptr && MdlImageSize(image.get()) > kMdlImageHeaderSize) {
    // Verify works on a copy of the bytes and relocates only that copy. The returned image
    // therefore still holds offsets, which callers rely on when they read links with ReadAt.
    MdlVerifyResult result = Verify(BytesOf(image.get()));
    EXPECT_EQ(result.ok, 1) << result.reason << " at " << result.offset;
  }
  return image;
}

// The slot holds the offset of the feature's node from the image start, or 0 when the model has no
// feature for that item. It must come from an unrelocated image to be usable with ReadAt.
uint64_t SlotOf(const ImgHeader& header, uint32_t itemId) {
  return header.slots[MdlFeatureSlotIndex(itemId)];
}

// A PickOne feature with A4 first and A3 second. The default is deliberately the second option, so
// a test can tell a real default (index 1) from a field left at zero.
std::string PaperBlock() {
  return "*OpenUI *QLX_IDC_PRESET_CHOICE_PAPERSIZE: PickOne\n"
         "*QLX_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPER_A4: \"A4\"\n"
         "*QLX_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPER_A3: \"A3\"\n"
         "*DefaultQLX_IDC_PRESET_CHOICE_PAPERSIZE: IDS_PAPER_A3\n"
         "*CloseUI: *QLX_IDC_PRESET_CHOICE_PAPERSIZE\n";
}

// ---- The sample and the golden cache file ----

class SampleImageTest : public vrax_test::MachineTest {};

TEST_F(SampleImageTest, CompiledSampleEqualsTheGoldenCacheFile) {
  // The sample goes in through the machine's file system, so this test covers MdlParseModelFile.
  // The Build helper parses from a buffer instead.
  vrax_test::TestMachine::WriteFile(machine_.Map(kMachineModel), ReadBytes(kSamplePath));
  // MdlBuildImage takes over the parse state and frees it, so only the image needs an owner here.
  ImagePtr image(MdlBuildImage(MdlParseModelFile(kMachineModel)));
  ASSERT_NE(image, nullptr);
  std::string golden = ReadBytes(kGoldenPath);
  // ReadBytes reports a missing file without stopping the test and returns an empty string. This
  // fatal check ends the test before an empty golden is compared and verified.
  ASSERT_GT(golden.size(), kMdlImageHeaderSize);
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing both binary images into the test
  // log.
  EXPECT_TRUE(BytesOf(image.get()) == golden) << "regenerate the golden file deliberately";
  MdlVerifyResult result = Verify(golden);
  EXPECT_EQ(result.ok, 1) << result.reason << " at " << result.offset;
}

TEST(MdlImageLayout, GoldenHeaderHoldsVersionSizeAndTheAreaOrder) {
  std::string golden = ReadBytes(kGoldenPath);
  ImgHeader header = HeaderOf(golden);
  EXPECT_EQ(std::u16string(header.fileVersion), u"7.60");
  EXPECT_EQ(header.totalSize, golden.size());
  EXPECT_EQ(header.reserved, 0u);
  // Rule blocks first (Judge code from the header's end), then features, then strings.
  EXPECT_GT(header.exclusives, kMdlImageHeaderSize);
  // Offsets grow in writing order, so comparing one link from each area is enough to show the
  // order of the areas.
  EXPECT_GT(header.features, header.exclusives);
  EXPECT_GT(header.uiResDllName, header.features);
  EXPECT_GT(header.excDepDllName, header.uiResDllName);
  EXPECT_EQ(header.deviceFontCount, 4);
  EXPECT_EQ(header.fontCartridgeCount, 2);
  // The slots of the three ranges, in their order 1-696, 10001-10434, 697-1542.
  EXPECT_EQ(offsetof(ImgHeader, slots) + 8 * MdlFeatureSlotIndex(8), 40u + 8 * 8);
  // Slots start at byte 48 and the first range has 696 of them, so the second range starts at 48 +
  // 8 * 696 = 5616. Item 10072 is 71 places after 10001.
  EXPECT_EQ(offsetof(ImgHeader, slots) + 8 * MdlFeatureSlotIndex(10072), 5616u + 8 * 71);
  // The second range has 434 slots, so the third starts at 5616 + 8 * 434 = 9088, and item 700 is
  // 3 places after 697.
  EXPECT_EQ(offsetof(ImgHeader, slots) + 8 * MdlFeatureSlotIndex(700), 9088u + 8 * 3);
  EXPECT_NE(SlotOf(header, 8), 0u);
  EXPECT_NE(SlotOf(header, 10072), 0u);
}

// ---- Padding and strings ----

TEST(MdlImageLayout, StringsArePaddedToEightBytes) {
  // The terminator counts before rounding up to 8: seven characters need 8 bytes, eight need 9 and
  // so take 16. A null text takes no room, while an empty one still takes 8 for its terminator.
  struct Case {
    const char* narrow;
    uint64_t bytes;
  } narrow[] = {{nullptr, 0}, {"", 8}, {"1234567", 8}, {"12345678", 16}, {"123456789012345", 16}};
  for (const Case& c : narrow) EXPECT_EQ(MdlPaddedStringSize(c.narrow), c.bytes) << c.bytes;
  // Wide characters take two bytes each, so three and a terminator fill 8 bytes exactly, four need
  // 10 and take 16, and seven fill 16 exactly.
  struct WideCase {
    const WCHAR* wide;
    uint64_t bytes;
  } wide[] = {{nullptr, 0}, {u"", 8}, {u"abc", 8}, {u"abcd", 16}, {u"abcdefg", 16}};
  for (const WideCase& c : wide) EXPECT_EQ(MdlPaddedWideStringSize(c.wide), c.bytes) << c.bytes;
}

TEST(MdlImageLayout, PaddingBytesAreZeroAndTextsEndInsideTheirRoom) {
  ImagePtr image = BuildVerified("*FileVersion: 7.60\n*UIResDLLName: \"ABC\"\n"
                                 "*ExcDepDLLName: \"ABCD\"\n*CommandString 1: \"1234567\"\n"
                                 "*CommandString 2: \"12345678\"\n");
  std::string bytes = BytesOf(image.get());
  // Strings area order: command strings, then the two wide names; nothing else is written.
  uint64_t at = kMdlImageHeaderSize;
  // The explicit length keeps the zero bytes in the expected string; without it the constructor
  // would stop at the first one.
  EXPECT_EQ(bytes.substr(at, 8), std::string("1234567\0", 8));
  EXPECT_EQ(bytes.substr(at + 8, 16), std::string("12345678\0\0\0\0\0\0\0\0", 16));
  ImgHeader header = HeaderOf(bytes);
  // The two command strings before it take 8 + 16 = 24 bytes.
  EXPECT_EQ(header.uiResDllName, at + 24);
  EXPECT_EQ(header.excDepDllName, at + 32);  // "ABC" in 8 bytes
  // "ABC" fills bytes 24 to 29 of the area, so its terminator is the last two bytes of its 8-byte
  // room, at 30.
  EXPECT_EQ(ReadAt<uint16_t>(bytes, at + 30), 0);
  // "ABCD" with its terminator is 10 bytes, rounded up to 16. As the last text written it also
  // fixes the image's size.
  EXPECT_EQ(bytes.size(), at + 32 + 16);     // "ABCD" in 16 bytes
}

TEST(MdlImageLayout, FileVersionKeepsItsFirstFourteenCharacters) {
  ImagePtr image = Build("*FileVersion: 1234567890ABCDEFGH\n*CommandString 1: \"x\"\n");
  ASSERT_NE(image, nullptr);
  // The field has room for 16 characters, so cutting the 18 given here to 14 always leaves a
  // terminator inside it.
  EXPECT_EQ(std::u16string(HeaderOf(BytesOf(image.get())).fileVersion), u"1234567890ABCD");
}

TEST(MdlImageLayout, ShorterFileVersionLeavesNothingOfALongerOneBehind) {
  // The field goes whole into the cache file: every character after the terminator is 0.
  ImagePtr image = Build("*FileVersion: ABCDEFGHIJKL\n*FileVersion: 7.60\n"
                         "*CommandString 1: \"x\"\n");
  ASSERT_NE(image, nullptr);
  std::string field = BytesOf(image.get()).substr(0, 32);
  // The literal is split because "\0" followed directly by a digit would be read as one longer
  // octal escape. Four two-byte characters give 8 bytes, and 24 zeros complete the 32-byte field.
  EXPECT_EQ(field, std::string("7\0.\0" "6\0" "0\0", 8) + std::string(24, '\0'));
}

// ---- Areas ----

TEST(MdlImageLayout, ModelWithoutFeaturesLeavesListAndSlotsEmpty) {
  ImagePtr image = Build("*FileVersion: 7.60\n");
  ASSERT_NE(image, nullptr);
  std::string bytes = BytesOf(image.get());
  EXPECT_EQ(bytes.size(), kMdlImageHeaderSize);
  ImgHeader header = HeaderOf(bytes);
  EXPECT_EQ(header.features, 0u);
  // A fatal check stops at the first wrong slot instead of reporting a failure for each of the
  // many slots.
  for (uint64_t slot : header.slots) ASSERT_EQ(slot, 0u);
  // Such an image is never taken from a cache file: it is no larger than the header.
  EXPECT_EQ(Verify(bytes).ok, 0);
  // Relocation must leave a zero link at zero. Adding the image's address to it would turn an
  // empty list into a pointer to the header.
  MdlRelocateImage(image.get());
  EXPECT_EQ(image->header.features, nullptr);
  EXPECT_EQ(image->header.exclusives, nullptr);
}

TEST(MdlImageLayout, JudgesUsedOnlyByCommandGroupsStayInTheRuleBlockArea) {
  ImagePtr image = BuildVerified(
      "*FileVersion: 7.60\n"
      "*Judge 1=On: QLX_OptionFinMF == 1\n"
      "*Judge 2=Off: QLX_OptionFinMF == 0\n"
      "*OpenUI *QLX_OptionFinMF: Boolean\n*DefaultQLX_OptionFinMF: False\n"
      "*CloseUI: *QLX_OptionFinMF\n"
      "*CommandString 1: \"X\"\n"
      "*CommandGroup: JobStart {\n  Command : Off {\n    Type : StringType 1\n  }\n}\n");
  std::string bytes = BytesOf(image.get());
  ImgHeader header = HeaderOf(bytes);
  // No Exclusive record exists, yet the Judge code is still written at the start of the area, as
  // the reads below show.
  EXPECT_EQ(header.exclusives, 0u);
  // Two Judges of four instructions each, then the feature's value record and node.
  EXPECT_EQ(ReadAt<JudgeCode>(bytes, kMdlImageHeaderSize).kind, kJudgePushItem);
  // An instruction takes 4 bytes, so offset 12 is the fourth and last instruction of Judge 1, and
  // Judge 2 begins at 16.
  EXPECT_EQ(ReadAt<JudgeCode>(bytes, kMdlImageHeaderSize + 12).value, kJudgeOpEnd);
  uint64_t featuresStart = kMdlImageHeaderSize + 32;
  // The two Judges take 2 * 16 = 32 bytes. The Boolean's value record comes next and its node
  // follows directly, so the node lies one ImgBoolean further on.
  EXPECT_EQ(header.features, featuresStart + sizeof(ImgBoolean));
  // The top branch has no Judge; its one nested branch names Judge 2 by a tagged link.
  ImgBranch top = ReadAt<ImgBranch>(bytes, header.groups[kMdlImgJobStart]);
  EXPECT_EQ(top.judge, 0u);
  // The group's link leads to a top branch whose trueList starts the commands. The "Command : Off"
  // block becomes a nested node there, with a branch of its own that carries the Judge.
  ImgNestedNode nested = ReadAt<ImgNestedNode>(bytes, top.trueList);
  EXPECT_EQ(nested.head.kind, kMdlCmdNested);
  EXPECT_EQ(ReadAt<ImgBranch>(bytes, nested.branch).judge,
            MdlTagOffset(kMdlImageHeaderSize + 16));
}

TEST(MdlImageLayout, ListsAreWrittenBackToFrontAndLinkedInListOrder) {
  ImagePtr image = BuildVerified("*FileVersion: 7.60\n" + PaperBlock());
  std::string bytes = BytesOf(image.get());
  ImgHeader header = HeaderOf(bytes);
  ImgFeature node = ReadAt<ImgFeature>(bytes, header.features);
  ImgOption first = ReadAt<ImgOption>(bytes, node.options);
  // Links in an unrelocated image are plain offsets, so following a list is a read at the stored
  // offset.
  ImgOption second = ReadAt<ImgOption>(bytes, first.next);
  EXPECT_EQ(first.optionId, OptionId("IDS_PAPER_A4"));
  EXPECT_EQ(second.optionId, OptionId("IDS_PAPER_A3"));
  EXPECT_EQ(second.next, 0u);
  // The last option is written first, each text just before its record.
  EXPECT_EQ(second.text, kMdlImageHeaderSize);
  // The A3 text takes the first 8 bytes and the A3 record starts at 8. The first option therefore
  // links to a lower offset than its own, although it comes first in the list.
  EXPECT_EQ(first.next, kMdlImageHeaderSize + 8);
  EXPECT_EQ(first.text, kMdlImageHeaderSize + 8 + sizeof(ImgOption));
  EXPECT_LT(node.options, header.features);
  // The default is stored as a zero-based position in the option list, not as an option id: A3 is
  // second, hence 1.
  EXPECT_EQ(node.defaultOption, 1);
  EXPECT_EQ(SlotOf(header, ItemOf(mdl_test::kPaper)), header.features);
}

TEST(MdlImageLayout, VariantSharesTheOptionListOfItsBaseNode) {
  // The finisher feature stands between the base and its variant in the text, so finding the two
  // next to each other in the list shows that they were gathered.
  ImagePtr image = BuildVerified("*FileVersion: 7.60\n" + PaperBlock() +
                                 "*OpenUI *QLX_OptionFinMF: Boolean\n*CloseUI: *QLX_OptionFinMF\n"
                                 "*OpenUI *QLX_IDC_PRESET_CHOICE_PAPERSIZE 2: PickOne\n"
                                 "*CloseUI: *QLX_IDC_PRESET_CHOICE_PAPERSIZE\n");
  std::string bytes = BytesOf(image.get());
  ImgHeader header = HeaderOf(bytes);
  // The variant is gathered to the head of the list.
  ImgFeature variant = ReadAt<ImgFeature>(bytes, header.features);
  ASSERT_EQ(variant.baseId, 2);
  uint64_t baseAt = variant.next;
  ImgFeature base = ReadAt<ImgFeature>(bytes, baseAt);
  EXPECT_EQ(base.baseId, 0);
  EXPECT_EQ(base.uiItem, variant.uiItem);
  EXPECT_NE(base.options, 0u);
  EXPECT_EQ(variant.options, base.options);
  // The slot names the base node even though the variant precedes it in the list.
  EXPECT_EQ(SlotOf(header, ItemOf(mdl_test::kPaper)), baseAt);
  // After relocation the shared list is one list, converted once.
  MdlRelocateImage(image.get());
  ImageContext ctx(image.get());
  // The two lookups reach different nodes for the same field: the one by item id goes through the
  // slot to the base, while the one by UI item returns the first match in the list, the variant.
  EXPECT_EQ(OffsetIn(image.get(), MdlGetFeatureNode(ItemOf(mdl_test::kPaper), ctx.get())), baseAt);
  EXPECT_EQ(OffsetIn(image.get(), MdlFindFeatureByItem(UiOf(mdl_test::kPaper), ctx.get())),
            header.features);
  // Counting follows the next links of the shared options. A link that had the image's address
  // added twice would lead the walk out of the list.
  EXPECT_EQ(MdlGetOptionCount(ItemOf(mdl_test::kPaper), ctx.get()), 2);
  EXPECT_EQ(LinkAt(image.get(), header.features + offsetof(ImgFeature, options)), base.options);
}

TEST(MdlImageLayout, IdentityNodeSharesTheListOfItsBaseFieldAndKeepsItsSlot) {
  ImagePtr image = BuildVerified(
      "*FileVersion: 7.60\n" + PaperBlock() +
      "*OpenUI *QLX_IDC_PRESET_CHOICE_OUTPAPERSIZE: Identity *QLX_IDC_PRESET_CHOICE_PAPERSIZE\n"
      "*CloseUI: *QLX_IDC_PRESET_CHOICE_OUTPAPERSIZE\n");
  std::string bytes = BytesOf(image.get());
  ImgHeader header = HeaderOf(bytes);
  uint64_t identityAt = SlotOf(header, ItemOf("QLX_IDC_PRESET_CHOICE_OUTPAPERSIZE"));
  uint64_t paperAt = SlotOf(header, ItemOf(mdl_test::kPaper));
  ASSERT_NE(identityAt, 0u);
  ASSERT_NE(paperAt, 0u);
  EXPECT_NE(identityAt, paperAt);
  ImgFeature identity = ReadAt<ImgFeature>(bytes, identityAt);
  // The node keeps the Identity flag and takes on the type of the field it refers to, here
  // PickOne, which tells readers the kind of its option records.
  EXPECT_EQ(identity.uiType, kMdlUiIdentity | kMdlUiPickOne);
  // For an Identity node baseId holds the UI item of the base field, whereas for a variant it
  // holds the number after the field's name.
  EXPECT_EQ(identity.baseId, UiOf(mdl_test::kPaper));
  EXPECT_EQ(identity.options, ReadAt<ImgFeature>(bytes, paperAt).options);
  MdlRelocateImage(image.get());
  ImageContext ctx(image.get());
  // The Identity block states no default and no options, so the A3 found here comes from the paper
  // block.
  EXPECT_EQ(MdlGetFeatureDefault(ItemOf("QLX_IDC_PRESET_CHOICE_OUTPAPERSIZE"), ctx.get()),
            OptionId("IDS_PAPER_A3"));
}

TEST(MdlImageLayout, OddSlotArrayLeavesTextAndRecordTwoBytesOffFourAlignment) {
  ImagePtr image = BuildVerified(
      "*FileVersion: 7.60\n"
      "*OpenUI *QLX_IDC_PRESET_CHOICE_DEFAULTSOURCE: PickSlot\n"
      "*QLX_IDC_PRESET_CHOICE_DEFAULTSOURCE IDS_BIN_TRAY1: \"T1\"\n"
      "*DefaultQLX_IDC_PRESET_CHOICE_DEFAULTSOURCE: IDS_BIN_TRAY1\n"
      "*SlotPaper *QLX_IDC_PRESET_CHOICE_DEFAULTSOURCE IDS_BIN_TRAY1: "
      "{ IDS_PAPER_A4 IDS_PAPER_LETTER IDS_PAPER_A3 }\n"
      "*CloseUI: *QLX_IDC_PRESET_CHOICE_DEFAULTSOURCE\n");
  std::string bytes = BytesOf(image.get());
  ImgHeader header = HeaderOf(bytes);
  uint64_t optionAt = ReadAt<ImgFeature>(bytes, header.features).options;
  ImgSlotOption option = ReadAt<ImgSlotOption>(bytes, optionAt);
  // The paper ids start on an 8-byte boundary. Three ids of two bytes end at 6, where the text
  // follows without padding, and the 8-byte text keeps the record after it off alignment by the
  // same amount.
  EXPECT_EQ(option.paperIds % 8, 0u);
  EXPECT_EQ(option.paperCount, 3);
  EXPECT_EQ(option.base.text, option.paperIds + 6);
  EXPECT_EQ(option.base.text % 4, 2u);
  EXPECT_EQ(optionAt % 4, 2u);
  EXPECT_EQ(ReadAt<uint16_t>(bytes, option.paperIds + 4), OptionId("IDS_PAPER_A3"));
  // Misaligned records are read by copies (the sanitizer build checks it).
  MdlRelocateImage(image.get());
  ImageContext ctx(image.get());
  uint32_t item = ItemOf(mdl_test::kSource);
  EXPECT_EQ(MdlGetFeatureDefault(item, ctx.get()), OptionId("IDS_BIN_TRAY1"));
  EXPECT_EQ(MdlGetOptionCount(item, ctx.get()), 1);
  // The option is fetched as an untyped pointer because it may be misaligned. MdlGetOptionId also
  // needs the node to know which kind of record it is given.
  const void* first = MdlGetFeatureOptions(item, ctx.get(), nullptr);
  EXPECT_EQ(MdlGetOptionId(MdlGetFeatureNode(item, ctx.get()), first, nullptr),
            OptionId("IDS_BIN_TRAY1"));
}

TEST(MdlImageLayout, TypeWithoutWriterIsMeasuredLikeAList) {
  // Nothing is written for such a type, but the image is as large as its records laid out as
  // a list: 24 bytes and the padded text each (a Boolean-like record: its False text).
  struct Case {
    const char* type;
    const char* lines;
    uint64_t bytes;
  } cases[] = {
      {"TypeUnknown", "*QLX_IDC_PRESET_CHOICE_PAPERSIZE False: \"Off\"\n", 24 + 8},
      {"TypeUnknown", "*QLX_IDC_PRESET_CHOICE_PAPERSIZE False: \"Off or on\"\n", 24 + 16},
      {"TypeUnknown", "*QLX_IDC_PRESET_CHOICE_PAPERSIZE True: \"On\"\n", 24},
      {"PickOne|PickMany",
       "*QLX_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPER_A4: \"A4\"\n"
       "*QLX_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPER_A3: \"A3 wide\"\n",
       2 * (24 + 8)},
  };
  for (const Case& c : cases) {
    auto model = [&](const std::string& lines) {
      return std::string("*FileVersion: 7.60\n*OpenUI *QLX_IDC_PRESET_CHOICE_PAPERSIZE: ") +
             c.type + "\n" + lines + "*CloseUI: *QLX_IDC_PRESET_CHOICE_PAPERSIZE\n";
    };
    // The same model without option lines is the baseline. Subtracting its size cancels the header
    // and the node, leaving only what the option lines add.
    ImagePtr bare = BuildVerified(model(""));
    // BuildVerified also shows that the verifier accepts an image with room that was measured but
    // never filled.
    ImagePtr full = BuildVerified(model(c.lines));
    ASSERT_NE(bare, nullptr);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(MdlImageSize(full.get()) - MdlImageSize(bare.get()), c.bytes) << c.lines;
    std::string bytes = BytesOf(full.get());
    EXPECT_EQ(ReadAt<ImgFeature>(bytes, HeaderOf(bytes).features).options, 0u)
        << "no records are written for " << c.type;
  }
}

TEST(MdlImageLayout, TwoExclusiveRecordsShareOneTransactListConvertedOnce) {
  // The change column names T in both records and the second column names it again in the second
  // record, so three links lead to one list.
  ImagePtr image = BuildVerified(
      "*FileVersion: 7.60\n"
      "*Judge 1=J: QLX_OptionFinMF == 1\n"
      "*Action 1=A: { QLX_IDC_EDIT_CHOICE_FUNCSELECTDUPLEX 0 }\n"
      "*Transact 1=T: { {J A} {NULL A} }\n"
      "*Exclusive: { {QLX_OptionFinMF NULL NULL NULL NULL T NULL NULL}\n"
      "  {QLX_OptionPunchUnit NULL NULL NULL NULL T T NULL} }\n");
  std::string bytes = BytesOf(image.get());
  ImgHeader header = HeaderOf(bytes);
  ImgExclusive first = ReadAt<ImgExclusive>(bytes, header.exclusives);
  ImgExclusive second = ReadAt<ImgExclusive>(bytes, first.next);
  // Exclusive records lie one after another in list order, unlike option lists; the verifier
  // refuses a chain with gaps.
  EXPECT_EQ(first.next, header.exclusives + sizeof(ImgExclusive));
  EXPECT_EQ(second.next, 0u);
  EXPECT_EQ(first.changeTransacts, second.changeTransacts);
  EXPECT_EQ(second.secondTransacts, second.changeTransacts);
  uint64_t transactAt = MdlUntagOffset(first.changeTransacts);
  ImgTransact entry = ReadAt<ImgTransact>(bytes, transactAt);
  // Judge 1 is the first thing written after the header, so its tagged offset is the header's
  // size.
  EXPECT_EQ(entry.judge, MdlTagOffset(kMdlImageHeaderSize));
  EXPECT_EQ(entry.next, MdlTagOffset(transactAt + sizeof(ImgTransact)));
  // Kept from the unrelocated bytes, to be compared with the relocated links below.
  uint64_t actionAt = MdlUntagOffset(entry.actions);

  MdlRelocateImage(image.get());
  const ModelImage* img = image.get();
  // After relocation the header holds a real pointer. OffsetIn and LinkAt turn addresses back into
  // offsets, so they can be compared with those read earlier.
  uint64_t firstAt = OffsetIn(img, img->header.exclusives);
  uint64_t secondAt = firstAt + sizeof(ImgExclusive);
  EXPECT_EQ(LinkAt(img, firstAt), secondAt);
  for (uint64_t record : {firstAt, secondAt}) {
    EXPECT_EQ(LinkAt(img, record + offsetof(ImgExclusive, changeTransacts)), transactAt);
  }
  EXPECT_EQ(LinkAt(img, secondAt + offsetof(ImgExclusive, secondTransacts)), transactAt);
  // The shared entries hold exact addresses: converted once, not once per record.
  EXPECT_EQ(LinkAt(img, transactAt + offsetof(ImgTransact, judge)), kMdlImageHeaderSize);
  EXPECT_EQ(LinkAt(img, transactAt + offsetof(ImgTransact, actions)), actionAt);
  EXPECT_EQ(LinkAt(img, transactAt), transactAt + sizeof(ImgTransact));
  // The second entry has a NULL Judge but the same Action, so both entries must lead to one action
  // record.
  EXPECT_EQ(LinkAt(img, transactAt + sizeof(ImgTransact) + offsetof(ImgTransact, actions)),
            actionAt);
  EXPECT_EQ(MdlImgRead<ImgAction>(reinterpret_cast<const uint8_t*>(img) + actionAt).targetId,
            ItemOf("QLX_IDC_EDIT_CHOICE_FUNCSELECTDUPLEX"));
}

TEST(MdlImageLayout, UnknownBlockNumbersGiveNoLink) {
  // T is the only name in the Exclusive record that is defined. Every other number refers to a
  // missing block, and the model must still build and verify.
  ImagePtr image = BuildVerified(
      "*FileVersion: 7.60\n"
      "*Transact 1=T: { {Judge9 Action9} }\n"
      "*CommandGroup: JobEnd {\n  Type : StringType 7\n}\n"
      "*Exclusive: { {QLX_OptionFinMF Judge4 NULL Item3 Alert2 T Transact8 NULL} }\n");
  std::string bytes = BytesOf(image.get());
  ImgHeader header = HeaderOf(bytes);
  ImgExclusive record = ReadAt<ImgExclusive>(bytes, header.exclusives);
  EXPECT_EQ(record.hideJudge, 0u);
  EXPECT_EQ(record.itemRules, 0u);
  EXPECT_EQ(record.alertList, 0u);
  EXPECT_EQ(record.secondTransacts, 0u);
  ImgTransact entry = ReadAt<ImgTransact>(bytes, MdlUntagOffset(record.changeTransacts));
  EXPECT_EQ(entry.judge, 0u);
  EXPECT_EQ(entry.actions, 0u);
  ImgStringNode node = ReadAt<ImgStringNode>(
      bytes, ReadAt<ImgBranch>(bytes, header.groups[kMdlImgJobEnd]).trueList);
  // The string node itself is still written for the unknown command string 7, only with no text
  // and a length of 0.
  EXPECT_EQ(node.length, 0u);
  EXPECT_EQ(node.text, 0u);
}

// ---- Limits ----

TEST(MdlImageBuild, TaggedOffsetLimitRefusesTheModel) {
  ModelParseState* state = MdlNewParseState(nullptr);
  ASSERT_NE(state, nullptr);
  // Allocated with the model code's own allocator, because the state owns the block once it is
  // linked in and is freed along with it.
  auto* judge = static_cast<RuleBlock*>(MdlAllocZeroed(sizeof(RuleBlock)));
  ASSERT_NE(judge, nullptr);
  judge->number = 1;
  // Only one instruction is really allocated while codeSize claims far more, so a build that read
  // the code by its size would run past this allocation.
  judge->code = static_cast<JudgeCode*>(MdlAllocZeroed(sizeof(JudgeCode)));
  // Code that would reach offset 2^27 cannot be linked by a tagged link; the size alone
  // decides, nothing of the code is read.
  judge->codeSize = static_cast<uint32_t>(kMdlTaggedOffsetLimit);
  state->judges = judge;
  EXPECT_EQ(MdlBuildImage(state), nullptr);  // frees the state
}

TEST(MdlImageBuild, SerialiseNeverWritesPastTheBuffer) {
  std::string text = ReadBytes(kSamplePath);
  ModelParseState* state = MdlParseModelBuffer(text.data(), static_cast<uint32_t>(text.size()));
  ASSERT_NE(state, nullptr);
  // The header plus the three measured areas must equal the golden file's size. This ties the
  // sizing functions to what the writer produces.
  uint64_t total = kMdlImageHeaderSize + MdlSizeRuleBlocks(state) + MdlSizeFeatures(state) +
                   MdlSizeStrings(state);
  EXPECT_EQ(total, ReadBytes(kGoldenPath).size());
  // One byte short: the writer refuses instead of overrunning (the sanitizer build checks).
  auto* buffer = static_cast<uint8_t*>(MdlAllocZeroed(total - 1));
  EXPECT_EQ(MdlSerializeModel(buffer, total - 1, state), 0);
  MdlFree(buffer);
}

TEST(MdlImageBuild, OutOfMemoryDuringLayoutFailsCleanly) {
  std::string text = ReadBytes(kSamplePath);
  // Allocations after the parse fail one by one later each round; every failure frees all.
  // The bound only stops a build that never succeeds: it is far above the sample's count of
  // allocations (one or more per feature), which grows with the model.
  bool built = false;
  for (int32_t extra = 0; extra < 5000 && !built; ++extra) {
    // Each round needs a fresh parse because MdlBuildImage frees the state whether it succeeds or
    // fails.
    ModelParseState* state = MdlParseModelBuffer(text.data(), static_cast<uint32_t>(text.size()));
    ASSERT_NE(state, nullptr);
    // Armed only after the parse, so the countdown covers the build's allocations alone.
    MdlTestFailAllocAfter(extra);
    ModelImage* image = MdlBuildImage(state);
    // Switched off at once, so that the next round's parse does not fail.
    MdlTestFailAllocAfter(-1);
    if (image != nullptr) {
      // The first build that succeeds must match the golden file. An allocation failure that was
      // overlooked and left an incomplete image would show up here.
      EXPECT_TRUE(BytesOf(image) == ReadBytes(kGoldenPath)) << extra;
      MdlFreeImage(image);
      built = true;
    }
  }
  EXPECT_TRUE(built);
}

// ---- The verifier ----

struct Damage {
  const char* name;
  // Changes a copy of the golden bytes in place and may also change its length. Offsets are looked
  // up in the bytes passed in, so the entries do not depend on fixed positions of the sample's
  // records.
  void (*apply)(std::string* bytes);
  const char* reason;  // null: any refusal
};

uint64_t FirstNode(const std::string& b) { return HeaderOf(b).features; }
uint64_t FirstExclusive(const std::string& b) { return HeaderOf(b).exclusives; }
// The first Exclusive record with a hide Judge (every record begins with its next link).
uint64_t HidingExclusive(const std::string& b) {
  uint64_t at = FirstExclusive(b);
  while (at != 0 && ReadAt<ImgExclusive>(b, at).hideJudge == 0) at = ReadAt<uint64_t>(b, at);
  return at;
}
// The node of the sample's first feature, the finisher (a Boolean that owns its records).
uint64_t OwnNode(const std::string& b) {
  uint64_t node = FirstNode(b);
  // The next link is the first field of every node, so reading 8 bytes at the node's own offset
  // steps to the following one. The result is 0 if the sample has no such feature.
  while (node != 0 && ReadAt<ImgFeature>(b, node).itemId != kItmId_vdmOutputOption2TypeFinMF)
    node = ReadAt<uint64_t>(b, node);
  return node;
}
// Gives the field's byte offset in the whole image, ready for WriteAt. Field 0 is the node's next
// link.
uint64_t NodeField(const std::string& b, size_t field) { return OwnNode(b) + field; }

// Byte 32 is the size field and byte 40 the link to the first feature. Where a reason is given,
// the rest of the image must stay valid enough for that check to be the one that refuses it.
const Damage kDamages[] = {
    {"one byte short", [](std::string* b) { b->pop_back(); }, "size field differs from the size"},
    {"size field too small",
     [](std::string* b) { WriteAt<uint32_t>(b, 32, static_cast<uint32_t>(b->size() - 8)); },
     "size field differs from the size"},
    {"only the header", [](std::string* b) { b->resize(kMdlImageHeaderSize); },
     "no larger than the header"},
    {"odd feature link", [](std::string* b) { WriteAt<uint64_t>(b, 40, FirstNode(*b) + 1); },
     nullptr},
    {"feature link past the end",
     [](std::string* b) { WriteAt<uint64_t>(b, 40, uint64_t{1} << 40); },
     "link leads outside the image"},
    {"feature link into the header", [](std::string* b) { WriteAt<uint64_t>(b, 40, 96); },
     "link leads outside the image"},
    {"feature list cycle",
     [](std::string* b) { WriteAt<uint64_t>(b, NodeField(*b, 0), FirstNode(*b)); },
     "record reached twice"},
    {"options link to a feature node",
     [](std::string* b) {
       // The following node is a real record at a valid offset, so only the check of the record's
       // kind can refuse the link.
       uint64_t second = ReadAt<uint64_t>(*b, OwnNode(*b));
       WriteAt<uint64_t>(b, NodeField(*b, offsetof(ImgFeature, options)), second);
     },
     "link to a record of another kind"},
    {"feature's Exclusive link to a Judge",
     [](std::string* b) {
       WriteAt<uint64_t>(b, NodeField(*b, offsetof(ImgFeature, exclusive)), kMdlImageHeaderSize);
     },
     "link to no Exclusive record"},
    {"variant sharing records of another kind",
     [](std::string* b) {
       // A nonzero baseId marks the node as a variant, which may share options. The refusal must
       // then come from their kind: the finisher is a Boolean and the borrowed options belong to
       // another type.
       WriteAt<uint16_t>(b, NodeField(*b, offsetof(ImgFeature, baseId)), 5);
       uint64_t paper = HeaderOf(*b).slots[MdlFeatureSlotIndex(8)];
       WriteAt<uint64_t>(b, NodeField(*b, offsetof(ImgFeature, options)),
                         ReadAt<ImgFeature>(*b, paper).options);
     },
     "shared options of another kind"},
    {"slot to a record that is no node",
     [](std::string* b) {
       // The link leads to the start of a valid record, but to the finisher's value record and not
       // to a feature node.
       WriteAt<uint64_t>(b, offsetof(ImgHeader, slots) + 8 * MdlFeatureSlotIndex(1),
                         ReadAt<ImgFeature>(*b, OwnNode(*b)).options);
     },
     "slot names no feature node of the list"},
    {"tagged link without its tag",
     [](std::string* b) {
       uint64_t at = HidingExclusive(*b) + offsetof(ImgExclusive, hideJudge);
       // Bit 0 is the tag. Clearing it leaves the offset itself correct, so the tag alone decides.
       WriteAt<uint64_t>(b, at, ReadAt<uint64_t>(*b, at) & ~uint64_t{1});
     },
     "malformed tagged link"},
    {"tagged link past 2^27",
     [](std::string* b) {
       // The limit itself is already out of range: a tagged offset must be below 2^27.
       WriteAt<uint64_t>(b, HidingExclusive(*b) + offsetof(ImgExclusive, hideJudge),
                         MdlTagOffset(kMdlTaggedOffsetLimit));
     },
     "malformed tagged link"},
    {"tagged link with high bits",
     [](std::string* b) {
       uint64_t at = HidingExclusive(*b) + offsetof(ImgExclusive, hideJudge);
       WriteAt<uint64_t>(b, at, ReadAt<uint64_t>(*b, at) | (uint64_t{1} << 40));
     },
     "malformed tagged link"},
    {"Exclusive chain not contiguous",
     [](std::string* b) {
       uint64_t at = FirstExclusive(*b);
       // The link stays 8-aligned but no longer equals the record's own offset plus its size,
       // which is the only place the next record may stand.
       WriteAt<uint64_t>(b, at, ReadAt<uint64_t>(*b, at) + 8);
     },
     "Exclusive chain is not contiguous"},
    {"Judge that fails the check",
     [](std::string* b) {
       // The first Judge: push item, push constant, ==, end. An operator first leaves the
       // stack empty under it.
       WriteAt<JudgeCode>(b, kMdlImageHeaderSize, JudgeCode{kJudgeOperator, kJudgeOpAnd});
     },
     "Judge code fails the check"},
    {"Judge without its end",
     [](std::string* b) {
       for (uint64_t at = kMdlImageHeaderSize; at < FirstExclusive(*b); at += 4) {
         if (ReadAt<JudgeCode>(*b, at).kind == kJudgeOperator &&
             ReadAt<JudgeCode>(*b, at).value == kJudgeOpEnd) {
           // With each end marker turned into a push of 1, a Judge has nothing to stop it and runs
           // on into whatever follows. Which check notices first is not fixed, so no reason is
           // given.
           WriteAt<JudgeCode>(b, at, JudgeCode{kJudgePushConst, 1});
         }
       }
     },
     nullptr},
    {"command node of an unknown kind",
     [](std::string* b) {
       uint64_t node = ReadAt<ImgBranch>(*b, HeaderOf(*b).groups[kMdlImgJobStart]).trueList;
       WriteAt<uint64_t>(b, node + offsetof(ImgCommandHead, kind), 9);
     },
     "command node of an unknown kind"},
    {"command text longer than the image",
     [](std::string* b) {
       uint64_t node = ReadAt<ImgBranch>(*b, HeaderOf(*b).groups[kMdlImgJobStart]).trueList;
       // A length equal to the whole image cannot fit, since the text starts well after the
       // header.
       WriteAt<uint64_t>(b, node + offsetof(ImgStringNode, length), b->size());
     },
     "command text does not fit its length"},
    {"negative font count",
     [](std::string* b) { WriteAt<int32_t>(b, offsetof(ImgHeader, deviceFontCount), -1); },
     "negative count"},
    {"font count past its array",
     [](std::string* b) { WriteAt<int32_t>(b, offsetof(ImgHeader, deviceFontCount), 1 << 20); },
     nullptr},
    {"missing font entry",
     [](std::string* b) { WriteAt<uint64_t>(b, HeaderOf(*b).fontCartridges, 0); },
     "missing font entry"},
    {"unterminated version",
     [](std::string* b) {
       // Fills all 16 characters of the field, leaving no zero to end the text.
       for (int i = 0; i < 16; ++i) WriteAt<uint16_t>(b, 2 * i, u'7');
     },
     "FileVersion is not terminated"},
    {"string running off the end",
     [](std::string* b) {
       // The old end is taken before the eight bytes are appended. The size field is then raised
       // to match, so the size check passes and the unterminated text at the new end is what gets
       // refused.
       uint64_t end = b->size();
       b->append(8, 'x');
       WriteAt<uint32_t>(b, 32, static_cast<uint32_t>(b->size()));
       WriteAt<uint64_t>(b, offsetof(ImgHeader, excDepDllName), end);
     },
     "string runs past the end of the image"},
    {"wide string inside another record",
     [](std::string* b) {
       // The target lies inside the image but in the middle of a feature node, not at the start of
       // a string.
       WriteAt<uint64_t>(b, offsetof(ImgHeader, uiResDllName), FirstNode(*b) + 8);
     },
     nullptr},
};

TEST(MdlImageVerify, AcceptsWhatTheBuilderMakesAndAZeroTail) {
  std::string golden = ReadBytes(kGoldenPath);
  EXPECT_EQ(Verify(golden).ok, 1);
  std::string longer = golden + std::string(16, '\0');
  // The size field has to grow with the bytes, or the image would be refused for its size before
  // the tail is looked at.
  WriteAt<uint32_t>(&longer, 32, static_cast<uint32_t>(longer.size()));
  EXPECT_EQ(Verify(longer).ok, 1);
  // Only at an 8-aligned address, as every allocation is.
  auto* shifted = static_cast<uint8_t*>(MdlAllocZeroed(golden.size() + 8));
  // Four bytes into an 8-aligned block is misaligned for the image, while the bytes stay intact,
  // so alignment is the only ground for refusal.
  std::memcpy(shifted + 4, golden.data(), golden.size());
  // Called directly because the Verify helper would first copy the bytes to an aligned block.
  EXPECT_EQ(MdlVerifyImage(shifted + 4, golden.size(), nullptr), 0);
  MdlFree(shifted);
  EXPECT_EQ(MdlVerifyImage(nullptr, golden.size(), nullptr), 0);
}

TEST(MdlImageVerify, RefusesDamagedImages) {
  const std::string golden = ReadBytes(kGoldenPath);
  for (const Damage& damage : kDamages) {
    // Each entry starts from an undamaged copy, so no damage carries over to the next.
    std::string bytes = golden;
    damage.apply(&bytes);
    MdlVerifyResult result = Verify(bytes);
    // A non-fatal check lets the loop go on, so one run names every damage that was wrongly
    // accepted.
    EXPECT_EQ(result.ok, 0) << damage.name;
    if (damage.reason != nullptr && result.reason != nullptr) {
      EXPECT_STREQ(result.reason, damage.reason) << damage.name;
    }
  }
}

}  // namespace
