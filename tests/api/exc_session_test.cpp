// The settings session's exports and session record.
#include "tests/api/exc_fixture.h"

namespace exc_test {
namespace {

TEST_F(ExcSessionTest, HandMadeSessionHoldsItsSlots) {
  HoldSlot(8, 9);
  EXPECT_EQ(s_.slotSet[7], 1);
  EXPECT_EQ(s_.slotValue[7], 9);
}

}  // namespace
}  // namespace exc_test
