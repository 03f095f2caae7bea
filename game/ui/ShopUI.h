#pragma once
// The skin shop window of the lobby: three roles side by side (previous, chosen, next), the
// chosen role's skins as slots marked when owned, the selected skin's price, and the buy and
// use buttons. Purchases and skin use go through the server.
#include <string>
#include <vector>

#include "config/ConfigRecords.h"
#include "engine/GameObject.h"
#include "engine/Registry.h"
#include "engine/UI.h"

class ShopUI : public engine::Component {
 public:
  // Bound to controls.
  void OnClickBeforePerson();
  void OnClickNextPerson();
  /// A skin slot (1 to 6) was tapped.
  void OnSelectSkin(int skinIndex);
  void OnBuy();
  void OnUseSkin();

  int GetBeforePerson() const;
  int GetNextPerson() const;
  /// Marks the owned skins of the middle role; answers its first owned skin id (-1: none).
  int InitMiddleSkin();
  /// Shows role `soleId` with skin `skinId` (below 0: its first) at place 1 left, 2 middle, 3 right.
  void SetShopPerson(int posLMR, int soleId, int skinId, engine::Transform* parent);
  /// The server accepted the purchase and sent the new gold.
  void BuyOver();

  void OnEnable() override;
  static void Reflect(engine::TypeBuilder<ShopUI>& t);

  // Scene wiring.
  engine::Ref<engine::Transform> _left, _middle, _right;
  std::vector<engine::Ref<engine::Transform>> _selectSkin;  ///< the middle role's slots, each with "Buy"
  engine::Ref<engine::GameObject> _btnBuy, _btnUsing;
  engine::Ref<engine::Text> _money;

  engine::Ref<engine::GameObject> _currentShowL, _currentShowM, _currentShowR;
  int _currentMiddlePerson = -1;
  int _currentSelected = 1;
  int _currentSelectedSkinId = 0;
  /// The selected skin when it is for sale (type 1), else empty.
  STUIdMat _selectedSkin;

 private:
  /// Shows `skin`'s head, name and price in its slot of the middle role; null empties the slot.
  void ShowSlotSkin(engine::Transform* slot, const STUIdMat* skin);
  void ShowThree(int middleSkin);
  /// The price of the picked skin under the middle role; an empty text hides its box.
  void ShowMiddlePrice(const std::string& price);
  engine::Ref<engine::GameObject>& Place(int posLMR);
};
