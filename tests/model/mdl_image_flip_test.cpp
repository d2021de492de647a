// Every byte of the sample's golden image flipped (three bits each): the verifier refuses the
// image, or every query, the dump and the relocation read it without a fault; and the load's
// one walk (verify and relocate together) refuses the same images and relocates the others to
// the same bytes.
//
// The code this reaches is the same in the UI, renderer and interface builds of the common
// library (the verifier, relocation and dump are compiled once; the queries it calls do not
// differ between builds), so it runs in one build only: each run is an exhaustive walk of about
// 180,000 images.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/model/mdl_query.h"
#include "tests/model/mdl_image_test_util.h"

namespace {

using namespace mdl_image_test;

// Every record a query or the dump can reach, touched on a relocated image.
void TouchEverything(ModelImage* image) {
  std::string text;
  MdlDumpImage(image, &text);
  ImageContext ctx(image);
  for (uint32_t id = 0; id < 1600; ++id) MdlGetOptionCount(id, ctx.get());
  for (const FeatureNode* node = image->header.features; node != nullptr;) {
    ImgFeature r = MdlImgRead<ImgFeature>(node);
    MdlGetFeatureDefault(r.itemId, ctx.get());
    MdlGetOptionCount(r.itemId, ctx.get());
    MdlFindFeatureByItem(r.uiItem, ctx.get());
    const ExclusiveRecord* record = MdlFindExclusiveByItem(r.uiItem, ctx.get());
    // The node's own options: the slot of its item id may hold another node.
    for (const void* option = reinterpret_cast<const void*>(static_cast<uintptr_t>(r.options));
         option != nullptr; option = MdlGetNextOption(node, option)) {
      const ItemRuleEntry* rules = nullptr;
      MdlFindItemEntry(record, MdlGetOptionId(node, option, &rules));
    }
    node = reinterpret_cast<const FeatureNode*>(static_cast<uintptr_t>(r.next));
  }
  MdlGetUIResDLLName(ctx.get());
}

TEST(MdlImageVerify, EveryFlippedByteIsRefusedOrHarmless) {
  const std::string golden = ReadBytes(kGoldenPath);
  std::vector<uint64_t> offsets;
  for (uint64_t at = 0; at < 48; ++at) offsets.push_back(at);
  for (uint64_t at = 48; at < kMdlImageHeaderSize; at += 8) {
    if (ReadAt<uint64_t>(golden, at) != 0) {
      for (uint64_t i = 0; i < 8; ++i) offsets.push_back(at + i);
    }
  }
  for (uint64_t at = kMdlImageHeaderSize; at < golden.size(); ++at) offsets.push_back(at);
  int refused = 0;
  int accepted = 0;
  for (uint64_t at : offsets) {
    for (uint8_t mask : {uint8_t{0x01}, uint8_t{0x10}, uint8_t{0x80}}) {
      std::string bytes = golden;
      bytes[at] = static_cast<char>(bytes[at] ^ mask);
      ImagePtr copy = FromBytes(bytes);
      int32_t verdict = MdlVerifyImage(copy.get(), bytes.size(), nullptr);
      std::string relocated;
      if (verdict == 1) relocated = BytesOf(MdlRelocateImage(copy.get()));
      // The load's one walk, on the same block: the same verdict and the same bytes.
      std::memcpy(copy.get(), bytes.data(), bytes.size());
      ASSERT_EQ(MdlVerifyRelocateImage(copy.get(), bytes.size(), nullptr), verdict)
          << "byte " << at << " mask " << int{mask};
      if (verdict != 1) {
        refused++;
        continue;
      }
      ASSERT_TRUE(BytesOf(copy.get()) == relocated) << "byte " << at << " mask " << int{mask};
      accepted++;
      TouchEverything(copy.get());
    }
  }
  EXPECT_GT(refused, 0);
  EXPECT_GT(accepted, 0);
}

}  // namespace
