#pragma once
// The in-match ranking: up to six slots ordered by gold, with head pictures, gold counts, bars
// against the match's gold target, a warning near the target, the ghost mark and the leader's
// effect. The entry table is static: the room fills it while players gather, before the fight
// screen (and this component) exists.
#include <string>
#include <utility>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Registry.h"
#include "engine/UI.h"

class RankingList : public engine::Component {
 public:
  /// One player's entry.
  struct STUHeadInfo {
    std::string uid;
    std::string headName;  ///< head sprite below "DynamicLoad/" (the skin's `head`)
    std::string name;
    int gold = 0;                         ///< gold of this match, never below 0 through SetPlayerInfo
    engine::Ref<engine::Image> headImage;  ///< the slot image the player was first shown in (Init)
    int lastIndex = 0;                    ///< place (0-based) at the last sort
  };
  /// Entries in display order; lookups by uid walk it (six entries at most).
  using ListDic = std::vector<STUHeadInfo>;

  static constexpr int kSlots = 6;
  /// Above this share of the gold target the slot's warning plays.
  static constexpr float kWarnShare = 0.8f;

  /// The fight screen's list; null outside a match.
  static RankingList* Instance() { return _instance; }

  /// The entry for uid becomes a fresh one (gold 0, place 0) with the skin's head, replacing an
  /// existing one.
  static void AddPlayer(const std::string& uid, int roldId, int skinId, const std::string& name);
  /// Removes the entry without drawing.
  static void DelPlayerAwake(const std::string& uid);
  /// Removes every entry.
  static void ClearAllPlayer();
  /// Copy of the entry; an empty record when uid has none.
  static STUHeadInfo GetHeadInfo(const std::string& uid);
  /// Place of the entry in the display order from 0; the number of entries when uid has none.
  static int GetPersonIndex(const std::string& uid);
  /// The entries in display order (read only).
  static const ListDic& Entries() { return _listDic; }

  /// Removes the entry and draws with sorting.
  void DelPlayer(const std::string& uid);
  /// Adds gold (may be negative) clamping the sum at 0, then draws with sorting.
  void SetPlayerInfo(const std::string& uid, int gold);
  /// Sets the gold to the server's total, then draws with sorting.
  void SetPlayerInfoTotal(const std::string& uid, int gold);
  /// Marks the ghost and draws with sorting.
  void SetGhost(const std::string& uid);
  /// First drawing of a match: records each player's slot image and starts in seat order.
  void Init();
  /// Draws the entries into the slots; sort 1 sorts by gold first.
  void UpdateUI(int sort);
  /// Forgets the slot images and uids recorded by the drawings.
  void Clear();

  void Awake() override;
  void Update() override;
  void OnDestroy() override;
  static void Reflect(engine::TypeBuilder<RankingList>& t);

  // Scene wiring and drawing state.
  std::vector<engine::Ref<engine::Transform>> _headL;  ///< the six slots, top to bottom
  std::string _ghostUid;
  std::string _oldGhostUid;
  std::vector<engine::Ref<engine::Image>> _headList;
  std::vector<std::string> _headUidIndex;
  std::string _lastUID;
  int _fix = 0;

 private:
  static STUHeadInfo* Find(const std::string& uid);
  /// By gold, highest first; equal gold keeps the earlier place.
  static void DictionarySort();
  /// By start point index, highest first.
  static void DictionarySortSeat();
  static float Share(int gold);
  void DrawSlot(STUHeadInfo& info, int k);
  void RefreshBars();

  static ListDic _listDic;
  static RankingList* _instance;
};
