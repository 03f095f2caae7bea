/*
 * Keeps the match's table of players and their gold and draws it into the head slots, where an
 * entry's index in the table is its slot number. A change from the match edits one entry and calls
 * UpdateUI(1), which sorts by gold and redraws the slots. The bars are filled separately by Update
 * on a slower beat. The table is static, while the slots and the ghost and leader marks belong to
 * the component.
 */
#include "ui/RankingList.h"

#include <algorithm>

#include "config/SkinConfig.h"
#include "engine/Animator.h"
#include "engine/Log.h"
#include "match/GoldMath.h"
#include "match/Logic.h"
#include "resources/IOCom.h"

using engine::Animator;
using engine::GameObject;
using engine::Image;
using engine::Transform;

RankingList::ListDic RankingList::_listDic;
RankingList* RankingList::_instance = nullptr;

void RankingList::Reflect(engine::TypeBuilder<RankingList>& t) {
  t.Field("_headL", &RankingList::_headL);
}
TB_REGISTER_COMPONENT(RankingList)

namespace {

// Null in gives null out, here and in the two helpers below, so lookups can be chained and a slot
// lacking a part is drawn without it. Only the upper bound is checked; the index must not be
// negative.
Transform* Child(Transform* t, int index) { return t && index < t->childCount() ? t->GetChild(index) : nullptr; }

template <class T>
T* On(Transform* t) {
  return t ? t->gameObject()->GetComponent<T>() : nullptr;
}

void Show(Transform* t, bool on) {
  if (t) t->gameObject()->SetActive(on);
}

}  // namespace

// ---------------------------------------------------------------- the table

RankingList::STUHeadInfo* RankingList::Find(const std::string& uid) {
  // The pointer goes into the table: after a sort it may name another player, and after a removal
  // it may be invalid.
  for (auto& e : _listDic)
    if (e.uid == uid) return &e;
  return nullptr;
}

void RankingList::AddPlayer(const std::string& uid, int roldId, int skinId, const std::string& name) {
  STUHeadInfo info;
  info.uid = uid;
  info.headName = SkinConfig::Instance().GetSkin(roldId, skinId).head;
  info.name = name;
  // A player already listed keeps the position but gets a wholly new entry, so the gold held
  // before is not carried over. Nothing is redrawn here.
  if (STUHeadInfo* old = Find(uid)) *old = std::move(info);
  else _listDic.push_back(std::move(info));
}

void RankingList::DelPlayerAwake(const std::string& uid) {
  std::erase_if(_listDic, [&](const STUHeadInfo& e) { return e.uid == uid; });
}

void RankingList::ClearAllPlayer() { _listDic.clear(); }

RankingList::STUHeadInfo RankingList::GetHeadInfo(const std::string& uid) {
  const STUHeadInfo* e = Find(uid);
  return e ? *e : STUHeadInfo{};
}

int RankingList::GetPersonIndex(const std::string& uid) {
  for (size_t i = 0; i < _listDic.size(); ++i)
    if (_listDic[i].uid == uid) return static_cast<int>(i);
  // An unknown uid yields the table size, one past the last valid index: 3 when three players are
  // listed. Check it before indexing.
  return static_cast<int>(_listDic.size());
}

void RankingList::DictionarySort() {
  if (_listDic.empty()) return;
  // Players with equal gold keep their order from the previous sort. If A, B and C stand at 0, 1,
  // 2 with 50, 30, 30 and C rises to 50, the result is A, C, B, because A's lastIndex 0 beats C's
  // 2.
  std::stable_sort(_listDic.begin(), _listDic.end(), [](const STUHeadInfo& a, const STUHeadInfo& b) {
    if (a.gold != b.gold) return a.gold > b.gold;
    return a.lastIndex < b.lastIndex;
  });
  for (size_t i = 0; i < _listDic.size(); ++i) _listDic[i].lastIndex = static_cast<int>(i);
}

void RankingList::DictionarySortSeat() {
  if (_listDic.empty()) return;
  // Higher positions come first. The lastIndex written below then makes seat order the tie-break
  // of the next sort by gold.
  std::stable_sort(_listDic.begin(), _listDic.end(),
                   [](const STUHeadInfo& a, const STUHeadInfo& b) { return Logic::GetPos(a.uid) > Logic::GetPos(b.uid); });
  for (size_t i = 0; i < _listDic.size(); ++i) _listDic[i].lastIndex = static_cast<int>(i);
}

float RankingList::Share(int gold) {
  int target = Logic::_condition;
  // No target yet (or a bad one): nothing is near it, rather than a division by zero.
  if (target <= 0) return 0;
  // Both casts keep the fraction: 30 of 120 gives 0.25, where integer division would give 0. Gold
  // beyond the target gives more than 1.
  return static_cast<float>(gold) / static_cast<float>(target);
}

// ---------------------------------------------------------------- changes from the match

void RankingList::DelPlayer(const std::string& uid) {
  DelPlayerAwake(uid);
  UpdateUI(1);
}

void RankingList::SetPlayerInfo(const std::string& uid, int gold) {
  STUHeadInfo* e = uid.empty() ? nullptr : Find(uid);
  if (!e) {
    engine::Log::Error("uid:" + uid);
    return;
  }
  // Here `gold` is a change to the count; in SetPlayerInfoTotal it is the new count. The entry
  // must be written before UpdateUI, whose sort moves entries and leaves `e` on another player.
  e->gold = GoldMath::Add(e->gold, gold);
  UpdateUI(1);
}

void RankingList::SetPlayerInfoTotal(const std::string& uid, int gold) {
  STUHeadInfo* e = uid.empty() ? nullptr : Find(uid);
  if (!e) {
    engine::Log::Error("uid:" + uid);
    return;
  }
  e->gold = GoldMath::Count(gold);
  UpdateUI(1);
}

void RankingList::SetGhost(const std::string& uid) {
  _ghostUid = uid;
  UpdateUI(1);
  // Updated only after the redraw, so DrawSlot sees the two uids differ during that one pass and
  // can switch the new ghost's animator on.
  _oldGhostUid = _ghostUid;
}

// ---------------------------------------------------------------- drawing

void RankingList::Init() {
  // Drawing comes first because it fills the image and uid lists used below. They are matched to
  // entries by uid, since the seat sort has changed the indexes by then.
  UpdateUI(0);
  DictionarySortSeat();
  size_t n = std::min({_listDic.size(), _headUidIndex.size(), _headList.size()});
  for (size_t k = 0; k < n; ++k)
    if (STUHeadInfo* e = Find(_headUidIndex[k])) e->headImage = _headList[k];
  // The player drawn first counts as the known leader, so the leader effect does not restart for
  // them.
  if (!_headUidIndex.empty()) _lastUID = _headUidIndex[0];
  Clear();
}

void RankingList::UpdateUI(int sort) {
  if (sort == 1) DictionarySort();
  int shown = 0;
  for (size_t k = 0; k < _listDic.size(); ++k) {
    if (k >= static_cast<size_t>(kSlots)) {
      engine::Log::Error("RankingList: more than six players; " + _listDic[k].uid + " has no slot");
      continue;
    }
    DrawSlot(_listDic[k], static_cast<int>(k));
    ++shown;
  }
  // With four players, hiding starts at slot 4.
  for (int k = shown; k < kSlots && k < static_cast<int>(_headL.size()); ++k) Show(_headL[k].get(), false);
}

void RankingList::DrawSlot(STUHeadInfo& info, int k) {
  Transform* slot = k < static_cast<int>(_headL.size()) ? _headL[k].get() : nullptr;
  if (!slot) return;
  // A slot hidden while a player was missing comes back when it holds a player again.
  Show(slot, true);

  Image* head = On<Image>(Child(slot, 0));
  if (head) head->SetSprite(IOCom::Instace().LoadSprite(info.headName));
  _headList.emplace_back(slot->gameObject()->GetComponent<Image>());
  _headUidIndex.push_back(info.uid);

  Transform* ghost = slot->Find("ghost");
  Animator* ghostAnim = On<Animator>(ghost);
  if (info.uid == _ghostUid) {
    if (_oldGhostUid != _ghostUid && ghostAnim && !ghostAnim->enabled()) ghostAnim->SetEnabled(true);
    Show(ghost, true);
    if (head) head->color = {0.2f, 0.2f, 0.2f, 1};
  } else {
    Show(ghost, false);
    if (ghostAnim) ghostAnim->SetEnabled(false);
    if (head) head->color = engine::Color::white();
  }

  Transform* num = slot->Find("Num");
  if (auto* text = On<engine::Text>(Child(num, 1))) text->SetText(std::to_string(info.gold));

  // If A led and B overtakes with 12 gold, B differs from `_lastUID`, so the mark restarts once;
  // later redraws merely keep it shown. A ghost in first place hides the mark without becoming
  // `_lastUID`, and a leader with no gold leaves it as it was.
  if (k == 0) {
    Transform* first = Child(slot, 1);
    if (info.uid == _ghostUid) {
      Show(first, false);
    } else if (info.uid != _lastUID && info.gold > 0) {
      // Hidden and shown again so that its effect starts over for the new leader.
      Show(first, false);
      Show(first, true);
      _lastUID = info.uid;
    } else if (info.gold > 0) {
      Show(first, true);
    }
  }

  // This is the same object whose image RefreshBars fills.
  if (auto* warn = On<Animator>(Child(Child(num, 0), 0))) warn->SetEnabled(Share(info.gold) > kWarnShare);
}

void RankingList::RefreshBars() {
  for (size_t k = 0; k < _listDic.size() && k < _headL.size(); ++k) {
    Transform* num = _headL[k] ? _headL[k]->Find("Num") : nullptr;
    float share = Share(_listDic[k].gold);
    if (auto* slider = On<engine::Slider>(num)) slider->SetValue(share);
    if (auto* fill = On<Image>(Child(Child(num, 0), 0))) fill->SetFillAmount(share);
  }
}

void RankingList::Clear() {
  _headList.clear();
  _headUidIndex.clear();
}

// ---------------------------------------------------------------- lifecycle

void RankingList::Awake() { _instance = this; }

void RankingList::Update() {
  // Three calls only count and the fourth refreshes, so a bar can trail the gold number by a few
  // frames.
  if (++_fix < 4) return;
  _fix = 0;
  RefreshBars();
}

void RankingList::OnDestroy() {
  if (_instance == this) _instance = nullptr;
  // The static table would outlive this component and carry its players into the next match.
  _listDic.clear();
}
