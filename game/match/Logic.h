#pragma once
// The match controller of the fight scene. This part holds what the relay channel needs: the
// end-of-match flag and the per-sender queue of relayed records.
#include <string>
#include <utility>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Registry.h"

class Logic : public engine::Component {
 public:
  /// Relayed records not yet applied: per sender uid, in order of the sender's first record.
  using InfoDic = std::vector<std::pair<std::string, std::vector<std::string>>>;

  /// One player of the end ranking, from the end push's "playerList".
  struct STUPlayerInfo {
    std::string uid;
    int sinkId = 0;
    std::string beingTime;
    int gold = 0;
  };

  /// The live controller of the fight scene, null outside a match.
  static Logic* Instance() { return _instance; }

  /// The server has ended the match; the relay channel sends nothing from then on.
  bool IsGameEnd() const { return _gameEnd; }

  /// Appends one relayed record to its sender's queue, creating the queue on first use.
  /// Main thread only (the relay channel calls it while draining in the physics step).
  static void AddInfo(const std::string& uid, const std::string& info);

  void Awake() override;
  void OnDestroy() override;

  static void Reflect(engine::TypeBuilder<Logic>&) {}

  static InfoDic _infoDic;
  bool _gameEnd = false;

 private:
  static Logic* _instance;
};
