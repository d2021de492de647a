// The duplex, N-up, staple and punch types show their landscape pictures while the page (for
// staple and punch: the paper) lies landscape. A choice set through the programming interface
// holds in both orientations: in the settings, in GetStatus and after the device mode is merged
// back as an application hands it over. The status calls answer 0 (set) and the record's size.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "common/items/dm_merge.h"
#include "common/items/itm_ids.h"
#include "tests/api/api_set_fixture.h"

namespace {

using api_test::SetRecord;

class TwoBlockChoiceTest : public api_test::ApiSetHandleTest {};

TEST_F(TwoBlockChoiceTest, ChoicesHoldInPortraitAndLandscape) {
  const struct {
    const char* name;
    uint32_t status;  // the interface's status id
    uint32_t item;
    uint32_t value;
  } kCases[] = {
      {"N-up 2", 14, kItmId_vdmNUPType, 1},
      {"duplex", 15, kItmId_vdmDuplexType, 1},
      {"staple left top", 20, kItmId_vdmStapleType, 1},
      {"punch left", 21, kItmId_vdmPunchType, 3},
  };
  for (uint64_t orientation : {1u, 2u}) {
    for (const auto& k : kCases) {
      SCOPED_TRACE(testing::Message() << k.name << ", dmOrientation " << orientation);
      Store(kItmId_vdmOutputOption2TypeFinMF, 1);
      Store(kItmId_vdmOutputOptionTypePunch, 1);
      Store(kItmId_dmOrientation, orientation);
      if (k.status == 14) {
        // The sample's N-up layouts are not among those the interface sets: the dialog's way.
        Store(kItmId_vdmFuncSelectNup, 1);
        Store(kItmId_vdmNUPPOSTKind, 1);
        Store(kItmId_vdmNUPType, k.value);
      } else {
        SetRecord set;
        set.U32(4, k.value).U32(28, 1);
        if (!VerifyBuilt(k.status)) continue;
        EXPECT_EQ(SetThroughCore(k.status, set), 0) << "last error " << LastError();
      }
      EXPECT_EQ(Stored(k.item), k.value);
      SetRecord got;
      EXPECT_EQ(ApiGetStatus(ctx_, k.status, got.data(), 1), 32);
      EXPECT_EQ(got.ReadU32(4), k.value);
      EXPECT_EQ(got.ReadU32(28), 1u);
      // The device mode merged back (as DocumentPropertiesW takes it in) keeps the choice.
      std::vector<uint8_t> devmode = Devmode();
      ASSERT_EQ(DmMergeDevmode(ctx_, reinterpret_cast<DEVMODEW*>(devmode.data()),
                               kDmMergeInBuffer | kDmMergeDocSheet),
                1);
      EXPECT_EQ(Stored(k.item), k.value);
      EXPECT_EQ(Stored(kItmId_dmOrientation), orientation);
    }
  }
}

}  // namespace
