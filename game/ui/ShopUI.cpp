/*
 * Steps through the roles of the skin table as a ring, previewing three at once and listing the
 * middle role's skins in slots. Opening the window or stepping to a neighbour sets the middle
 * role, then refills the slots and rebuilds the three models. Tapping a slot swaps only the middle
 * model and records the skin id that OnBuy and OnUseSkin work on later. OnBuy changes nothing
 * locally until its callback runs BuyOver, while OnUseSkin writes the choice into UserInfo before
 * sending.
 */
#include "ui/ShopUI.h"

#include <algorithm>

#include "config/SkinConfig.h"
#include "engine/Log.h"
#include "engine/UI.h"
#include "resources/IOCom.h"
#include "room/MainUI.h"
#include "session/ConnectionCenter.h"
#include "session/UserInfo.h"

TB_REGISTER_COMPONENT(ShopUI)

namespace {
constexpr engine::Vector3 kModelPos{-5, -11, -200};
constexpr engine::Vector3 kModelScale{250, 250, 250};

// The neighbour steps treat role ids as 0 to this count minus 1, so the table's ids must run
// without gaps for each role to be reached.
int RoleCount() { return static_cast<int>(SkinConfig::Instance().GetAll().size()); }

void Show(engine::Ref<engine::GameObject>& go, bool active) {
  if (go) go->SetActive(active);
}
}  // namespace

void ShopUI::Reflect(engine::TypeBuilder<ShopUI>& t) {
  t.Field("_left", &ShopUI::_left)
      .Field("_middle", &ShopUI::_middle)
      .Field("_right", &ShopUI::_right)
      .Field("_selectSkin", &ShopUI::_selectSkin)
      .Field("_btnBuy", &ShopUI::_btnBuy)
      .Field("_btnUsing", &ShopUI::_btnUsing)
      .Field("_money", &ShopUI::_money);
  t.Method("OnClickBeforePerson", &ShopUI::OnClickBeforePerson)
      .Method("OnClickNextPerson", &ShopUI::OnClickNextPerson)
      .Method("OnSelectSkin", &ShopUI::OnSelectSkin)
      .Method("OnBuy", &ShopUI::OnBuy)
      .Method("OnUseSkin", &ShopUI::OnUseSkin);
}

void ShopUI::OnEnable() {
  _currentMiddlePerson = UserInfo::Instance().PERSON;
  InitMiddleSkin();
  // The skin in use is passed here rather than InitMiddleSkin's answer, which would show the first
  // owned skin instead.
  ShowThree(UserInfo::Instance().SKIN);
  ShowMiddlePrice("");
  if (_money) _money->SetText(std::to_string(UserInfo::Instance().GOLD));
}

void ShopUI::ShowMiddlePrice(const std::string& price) {
  // Until a skin is picked there is no price: no empty coin box either.
  engine::Transform* box = _middle ? _middle->Find("Image (1)") : nullptr;
  if (!box) return;
  box->gameObject()->SetActive(!price.empty());
  if (engine::Transform* text = box->Find("Money/Text"))
    if (auto* label = text->gameObject()->GetComponent<engine::Text>()) label->SetText(price);
}

void ShopUI::ShowThree(int middleSkin) {
  SetShopPerson(1, GetBeforePerson(), -1, _left.get());
  SetShopPerson(2, _currentMiddlePerson, middleSkin, _middle.get());
  SetShopPerson(3, GetNextPerson(), -1, _right.get());
}

// Wraps at the low end: with 4 roles, 2 gives 1 and 0 gives 3. An id outside the range also gives
// the last role.
int ShopUI::GetBeforePerson() const {
  int n = RoleCount();
  return _currentMiddlePerson >= 1 && _currentMiddlePerson <= n - 1 ? _currentMiddlePerson - 1 : n - 1;
}

// Wraps at the high end: with 4 roles, 2 gives 3 and 3 gives 0. An id outside the range also gives
// role 0.
int ShopUI::GetNextPerson() const {
  int n = RoleCount();
  return _currentMiddlePerson >= 0 && _currentMiddlePerson <= n - 2 ? _currentMiddlePerson + 1 : 0;
}

void ShopUI::OnClickBeforePerson() {
  if (RoleCount() < 2) return;
  _currentMiddlePerson = GetBeforePerson();
  engine::Log::Info("_currentMiddlePerson   " + std::to_string(_currentMiddlePerson));
  // InitMiddleSkin reads the middle role, so it must run after the step. Its -1 for a role without
  // owned skins makes SetShopPerson fall back to the role's first skin.
  ShowThree(InitMiddleSkin());
}

void ShopUI::OnClickNextPerson() {
  if (RoleCount() < 2) return;
  _currentMiddlePerson = GetNextPerson();
  engine::Log::Info("_currentMiddlePerson   " + std::to_string(_currentMiddlePerson));
  ShowThree(InitMiddleSkin());
}

void ShopUI::ShowSlotSkin(engine::Transform* slot, const STUIdMat* skin) {
  if (!slot) return;
  // The slot's face, name and price; a slot the role has no skin for stays empty.
  for (const char* part : {"Head", "Name", "Price"})
    if (engine::Transform* t = slot->Find(part)) t->gameObject()->SetActive(skin != nullptr);
  if (!skin) return;
  if (engine::Transform* head = slot->Find("Head"))
    if (auto* image = head->gameObject()->GetComponent<engine::Image>()) image->SetSprite(IOCom::Instace().LoadSprite(skin->head));
  auto text = [&](const char* path, const std::string& value) {
    engine::Transform* t = slot->Find(path);
    if (auto* label = t ? t->gameObject()->GetComponent<engine::Text>() : nullptr) label->SetText(value);
  };
  text("Name", skin->skinname);
  // Only skins on sale have a price.
  text("Price/Text", skin->type == 1 ? std::to_string(skin->sellNum) : "");
  if (engine::Transform* coin = slot->Find("Price/Coin")) coin->gameObject()->SetActive(skin->type == 1);
}

int ShopUI::InitMiddleSkin() {
  const SkinConfig& table = SkinConfig::Instance();
  // The static empty lists let the references below bind to something when the role has no table
  // entry or the user has no skin list for it.
  static const std::vector<STUIdMat> noSkins;
  static const std::vector<int> noneOwned;
  const auto& skins = table.HaveItem(_currentMiddlePerson) ? table.GetItem(_currentMiddlePerson) : noSkins;
  const std::vector<int>* ownedPtr = UserInfo::Instance().GetHaveSikin(_currentMiddlePerson);
  const std::vector<int>& owned = ownedPtr ? *ownedPtr : noneOwned;
  for (size_t i = 0; i < _selectSkin.size(); ++i) {
    engine::Transform* slot = _selectSkin[i].get();
    ShowSlotSkin(slot, i < skins.size() ? &skins[i] : nullptr);
    engine::Transform* buy = slot ? slot->Find("Buy") : nullptr;
    if (!buy) continue;
    buy->gameObject()->SetActive(false);
    if (i < skins.size() && std::find(owned.begin(), owned.end(), skins[i].id) != owned.end()) buy->gameObject()->SetActive(true);
  }
  // The answer follows table order, not the order of the owned list: with table ids 11, 12, 13 and
  // owned 13, 12 it is 12.
  for (const STUIdMat& s : skins)
    if (std::find(owned.begin(), owned.end(), s.id) != owned.end()) return s.id;
  return -1;
}

// Returns the field itself, so that SetShopPerson can replace the model held there; a value other
// than 1 or 2 means the right place.
engine::Ref<engine::GameObject>& ShopUI::Place(int posLMR) {
  return posLMR == 1 ? _currentShowL : posLMR == 2 ? _currentShowM : _currentShowR;
}

void ShopUI::SetShopPerson(int posLMR, int soleId, int skinId, engine::Transform* parent) {
  engine::Log::Info("SetShopPerson " + std::to_string(soleId) + " " + std::to_string(skinId));
  engine::Ref<engine::GameObject>& current = Place(posLMR);
  // The old model goes before the lookups, so the place stays empty when the role is not in the
  // table, has no skins, or has none with the wanted id.
  if (current) engine::Destroy(current);
  current = nullptr;
  const SkinConfig& table = SkinConfig::Instance();
  if (!table.HaveItem(soleId)) return;
  const auto& skins = table.GetItem(soleId);
  if (skins.empty()) return;
  if (skinId < 0) skinId = skins.front().id;
  for (const STUIdMat& s : skins) {
    if (s.id != skinId) continue;
    current = MainUI::ShowPerson(soleId, parent, kModelPos, kModelScale, s.prefab);
    return;
  }
}

void ShopUI::OnSelectSkin(int skinIndex) {
  // An earlier tap hid the "Buy" mark of its owned slot, and ownership is read from that mark
  // below. Without this refresh, a second tap on an owned skin would take it for unowned.
  InitMiddleSkin();
  bool owned = false;
  if (engine::Transform* slot = _middle ? _middle->Find("Color" + std::to_string(skinIndex)) : nullptr) {
    engine::Transform* buy = slot->Find("Buy");
    if (buy && buy->gameObject()->activeSelf()) {
      buy->gameObject()->SetActive(false);
      if (engine::Transform* use = slot->Find("Use")) use->gameObject()->SetActive(true);
      owned = true;
    }
  }
  Show(_btnBuy, !owned);
  Show(_btnUsing, false);
  // An owned skin is offered for use on the second tap in a row. With slot 1 selected, tapping an
  // owned slot 2 previews it with both buttons hidden; tapping slot 2 again shows the use button
  // and keeps the model.
  if (skinIndex == _currentSelected) {
    if (owned) Show(_btnUsing, true);
    return;
  }
  const SkinConfig& table = SkinConfig::Instance();
  const bool haveRole = table.HaveItem(_currentMiddlePerson);
  // Slots count from 1 and the table from 0, so slot 3 reads element 2. The test for values below
  // 1 must precede the cast, which would turn a negative index into a huge one.
  if (!haveRole || skinIndex < 1 || static_cast<size_t>(skinIndex) > table.GetItem(_currentMiddlePerson).size()) {
    _currentSelected = skinIndex;
    return;
  }
  const STUIdMat& skin = table.GetItem(_currentMiddlePerson)[static_cast<size_t>(skinIndex - 1)];
  if (_currentShowM) engine::Destroy(_currentShowM);
  _currentShowM = MainUI::ShowPerson(_currentMiddlePerson, _middle.get(), kModelPos, kModelScale, skin.prefab);
  ShowMiddlePrice(std::to_string(skin.sellNum));
  _currentSelectedSkinId = skin.id;
  if (skin.type == 1) {
    _selectedSkin = skin;
  } else {
    _selectedSkin = STUIdMat{};
    Show(_btnBuy, false);
    Show(_btnUsing, false);
  }
  _currentSelected = skinIndex;
}

void ShopUI::OnBuy() {
  ConnectionCenter* center = ConnectionCenter::Instance();
  if (!center) return;
  // The answer can arrive after this window is destroyed; the Ref then tests false and the
  // callback does nothing, where a captured raw pointer would dangle.
  engine::Ref<ShopUI> self(this);
  center->BuySkin(_currentSelectedSkinId, [self] {
    if (self) self->BuyOver();
  });
}

void ShopUI::BuyOver() {
  engine::Log::Info("BuyOver callback");
  UserInfo& user = UserInfo::Instance();
  user.AddHaveSikin(_currentMiddlePerson, _selectedSkin.id);
  // The price is not subtracted here, so UserInfo must already hold the new total when this runs.
  if (_money) _money->SetText(std::to_string(user.GOLD));
  Show(_btnBuy, false);
  Show(_btnUsing, false);
  // Runs after the skin was added to the user's list, so its slot now gets the owned mark.
  InitMiddleSkin();
}

void ShopUI::OnUseSkin() {
  UserInfo& user = UserInfo::Instance();
  // The send call below is given neither role nor skin, so both are stored first; OnEnable also
  // starts from this pair.
  user.PERSON = _currentMiddlePerson;
  user.SKIN = _currentSelectedSkinId;
  if (ConnectionCenter* center = ConnectionCenter::Instance()) center->SendChangeSkin(nullptr, nullptr);
}
