// A replay's recorded player is a remote character whose items the HUD shows: its pick-up
// records fill its item slots and its use records empty them; other remote characters' records
// leave their slots alone.
#include "game/items_fixture.h"

#include "session/Records.h"

namespace itemstest {
namespace {

class ReplayItemsTest : public ItemScene {};

TEST_F(ReplayItemsTest, TheRecordedPlayersPickUpsAndUsesFillAndEmptyItsSlotsAndNoOneElses) {
  struct Case {
    bool hudItems;
    int slotAfterPickUp, slotAfterUse;
  };
  for (const Case& c : {Case{true, 3, -1}, Case{false, -1, -1}}) {
    SCOPED_TRACE(c.hudItems ? "the recorded player" : "another remote character");
    Scene s = Build("", "", {5, 0, 0});  // this client watches: both characters are remote
    s.user->_hudItems = c.hudItems;
    s.logic->MessageProcessing(kUser, {STUPICKITEM(0, 2, kUser, 1, 1.0f).GetString()});
    EXPECT_EQ(s.user->_itemId1, c.slotAfterPickUp);
    s.logic->MessageProcessing(kUser, {STUACTION(kUser, 1, 3, 0, 0, 2.0f).GetString()});
    EXPECT_EQ(s.user->_itemId1, c.slotAfterUse) << "a use with no shots left empties the slot";
    EXPECT_EQ(s.other->_itemId1, -1);
  }
}

}  // namespace
}  // namespace itemstest
