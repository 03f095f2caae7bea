// The shop in this process on the real clock against the real local server: a purchase changes
// the account's gold and owned skins on the server and survives a server restart.
#include <gtest/gtest.h>

#include <algorithm>

#include "config/ConfigManager.h"
#include "engine/Log.h"
#include "engine/UI.h"
#include "engine/World.h"
#include "integration/support/InProcessClient.h"
#include "resources/Load.h"
#include "resources/LoadingUI.h"
#include "room/MainUI.h"
#include "session/ConnectionCenter.h"
#include "session/UserInfo.h"
#include "session/VertionConfig.h"
#include "ui/ShopUI.h"

using namespace tbit;

namespace {

class ShopPurchase : public InProcessClient<ShopPurchase> {
 protected:
  // A fresh run of the client up to the lobby.
  void ToLobby(const std::string& device) {
    StartClient(device, 3);
    ASSERT_TRUE(world->RunUntil([] { return MainUI::Instance() != nullptr; }, 8.0)) << ReadFile(logPath);
    world->RunFrames(1);  // the lobby's Start
  }
  ShopUI* OpenShop() {
    MainUI::Instance()->OpenShopWin();
    world->RunFrames(2);
    return MainUI::Instance()->_shopWin->GetComponent<ShopUI>();
  }
  bool Owns(int role, int skin) const {
    const std::vector<int>* owned = UserInfo::Instance().GetHaveSikin(role);
    return owned && std::find(owned->begin(), owned->end(), skin) != owned->end();
  }
  std::string Warning() const {
    engine::Transform* t = ConnectionCenter::Instance()->transform()->Find("Warn/Di/Text");
    return t ? t->gameObject()->GetComponent<engine::Text>()->text : "";
  }
};

}  // namespace

TEST_F(ShopPurchase, APurchaseIsKeptByTheServerAcrossARestartAndRefusalsChangeNothing) {
  ToLobby("it-shop");
  ASSERT_EQ(UserInfo::Instance().GOLD, 500);
  ShopUI* shop = OpenShop();
  ASSERT_NE(shop, nullptr);
  ASSERT_EQ(shop->_currentMiddlePerson, 0);

  shop->OnSelectSkin(2);  // role 0's second skin: 300 gold, for sale
  ASSERT_EQ(shop->_currentSelectedSkinId, 102);
  EXPECT_TRUE(shop->_btnBuy->activeSelf());
  shop->OnBuy();
  ASSERT_TRUE(world->RunUntil([&] { return UserInfo::Instance().GOLD == 200; }, 5.0)) << ReadFile(logPath);
  EXPECT_TRUE(Owns(0, 102));
  EXPECT_EQ(shop->_money->text, "200");
  EXPECT_TRUE(shop->_selectSkin[1]->Find("Buy")->gameObject()->activeSelf()) << "the slot shows the owned mark";

  struct Refusal {
    int slot;
    const char* warning;
  };
  for (Refusal r : {Refusal{2, " You already own this skin "}, Refusal{3, " Not enough gold "}}) {
    shop->OnSelectSkin(r.slot);
    shop->OnBuy();
    ASSERT_TRUE(world->RunUntil([&] { return Warning() == r.warning; }, 5.0)) << Warning();
    EXPECT_EQ(UserInfo::Instance().GOLD, 200) << r.warning;
  }
  EXPECT_FALSE(Owns(0, 103));

  world.reset();
  server->Stop();
  ASSERT_TRUE(server->Start()) << "restart on the same ports and data";
  ToLobby("it-shop");
  EXPECT_EQ(UserInfo::Instance().GOLD, 200);
  EXPECT_TRUE(Owns(0, 102));
  EXPECT_FALSE(Owns(0, 103));
}
