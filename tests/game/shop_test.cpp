// The shop window: the three places, skin slots, buttons and a purchase.
#include "config/SkinConfig.h"
#include "game/lobby_fixture.h"
#include "ui/ShopUI.h"

using namespace lobbytest;

namespace {
// Opens the shop from the lobby and checks its role carousel, skin slots, buttons and purchases
// against the skin configuration and the server's answers. Open has to come first in a test, as it
// enters the lobby and opens the window. Slots are counted from 1 in OnSelectSkin but from 0 in
// _selectSkin, so slot 3 is _selectSkin[2].
class ShopTest : public LobbyTest {
 protected:
  ShopUI* Open() {
    EnterLobby();
    ui->OpenShopWin();
    Frames(2);
    return ui->_shopWin->GetComponent<ShopUI>();
  }
};
}  // namespace

TEST_F(ShopTest, TheSideRolesWrapAroundTheList) {
  ShopUI* shop = Open();
  const int n = static_cast<int>(SkinConfig::Instance().GetAll().size());
  struct Case {
    int middle, before, next;
  };
  // With n roles, the one before 0 is n - 1 and the one after n - 1 is 0. The middle case, 4 with
  // 3 and 5, does not wrap as long as the list has at least six roles.
  for (Case c : {Case{0, n - 1, 1}, Case{n - 1, n - 2, 0}, Case{4, 3, 5}}) {
    shop->_currentMiddlePerson = c.middle;
    EXPECT_EQ(shop->GetBeforePerson(), c.before) << c.middle;
    EXPECT_EQ(shop->GetNextPerson(), c.next) << c.middle;
  }
  shop->_currentMiddlePerson = 0;
  shop->OnClickBeforePerson();
  EXPECT_EQ(shop->_currentMiddlePerson, n - 1);
  ASSERT_TRUE(shop->_currentShowR);
  EXPECT_EQ(shop->_currentShowR->name, "r_cat_01") << "the first role on the right";
}

TEST_F(ShopTest, SlotsShowOwnershipPriceAndOnlyTheButtonsThatApply) {
  ShopUI* shop = Open();
  // The slot's "Buy" child marks a skin as owned; the button that buys is _btnBuy.
  EXPECT_TRUE(shop->_selectSkin[0]->Find("Buy")->gameObject()->activeSelf()) << "101 owned";
  EXPECT_FALSE(shop->_selectSkin[2]->Find("Buy")->gameObject()->activeSelf());
  engine::GameObject* box = shop->_middle->Find("Image (1)")->gameObject();
  EXPECT_FALSE(box->activeSelf()) << "no skin picked yet: no empty price box";
  struct Tap {
    int slot;
    bool buy, use;
  };
  // Slot 2 (owned 102) once: no use button; again: use. Slot 6: an event skin, neither.
  // Slot 3: for sale, buy only.
  for (Tap t : {Tap{2, false, false}, Tap{2, false, true}, Tap{6, false, false}, Tap{3, true, false}}) {
    // The order of the taps matters: the second tap on slot 2 gets its use button because the
    // first one already selected it.
    shop->OnSelectSkin(t.slot);
    EXPECT_EQ(shop->_btnBuy->activeSelf(), t.buy) << t.slot;
    EXPECT_EQ(shop->_btnUsing->activeSelf(), t.use) << t.slot;
  }
  // Slot 3 was tapped last, so its skin and its price are the ones showing.
  EXPECT_EQ(shop->_currentSelectedSkinId, 103);
  engine::Transform* price = shop->_middle->Find("Image (1)/Money/Text");
  EXPECT_EQ(price->gameObject()->GetComponent<engine::Text>()->text, "500");
  EXPECT_TRUE(box->activeSelf());
}

TEST_F(ShopTest, APurchaseMarksTheSlotAndShowsTheServersGold) {
  ShopUI* shop = Open();
  shop->OnSelectSkin(3);
  shop->OnBuy();
  Sent buy = Expect("city.cityHandler.buySkin");
  EXPECT_EQ(buy.body["skin"], "103");
  // The gold comes from the answer, not from subtracting the price, so an arbitrary 37 shows which
  // of the two was used.
  Respond(buy, {{"code", 200}, {"gold", 37}});
  Frames();
  EXPECT_EQ(UserInfo::Instance().GOLD, 37);
  EXPECT_EQ(shop->_money->text, "37");
  EXPECT_TRUE(shop->_selectSkin[2]->Find("Buy")->gameObject()->activeSelf());
  EXPECT_FALSE(shop->_btnBuy->activeSelf());
  shop->OnSelectSkin(3);
  shop->OnUseSkin();
  Sent use = Expect("city.cityHandler.useSkin");
  EXPECT_EQ(use.body["skin"], "103");
}

TEST_F(ShopTest, AMissingModelWarnsAndLeavesThePlaceEmpty) {
  Open();
  EXPECT_EQ(MainUI::ShowPerson(7, ui->transform(), {}, {1, 1, 1}, "People_2.0/nothing"), nullptr);
  EXPECT_EQ(TextAt("Warn/Di/Text"), " Load error  7 ");
}

TEST_F(ShopTest, EverySlotShowsItsSkinsHeadNameAndThePriceOfASkinOnSale) {
  ShopUI* shop = Open();
  for (int role : {0, 3}) {
    shop->_currentMiddlePerson = role;
    // The middle role was set directly, so the slots have to be filled again for it.
    shop->InitMiddleSkin();
    const auto& skins = SkinConfig::Instance().GetItem(role);
    for (size_t i = 0; i < shop->_selectSkin.size(); ++i) {
      SCOPED_TRACE("role " + std::to_string(role) + " slot " + std::to_string(i + 1));
      engine::Transform* slot = shop->_selectSkin[i].get();
      auto text = [&](const char* path) { return slot->Find(path)->gameObject()->GetComponent<engine::Text>()->text; };
      // Stops the test before skins is indexed past its end.
      ASSERT_LT(i, skins.size());
      const STUIdMat& skin = skins[i];
      EXPECT_EQ(slot->Find("Head")->gameObject()->GetComponent<engine::Image>()->spriteName, "DynamicLoad/" + skin.head);
      EXPECT_EQ(text("Name"), skin.skinname);
      EXPECT_FALSE(skin.skinname.empty());
      const bool onSale = skin.type == 1;
      // Only type 1 shows a price and a coin; for other types the text must be empty and the coin
      // hidden.
      EXPECT_EQ(text("Price/Text"), onSale ? std::to_string(skin.sellNum) : "");
      EXPECT_EQ(slot->Find("Price/Coin")->gameObject()->activeSelf(), onSale);
    }
  }
}
