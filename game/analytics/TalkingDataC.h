#pragma once
// The game's analytics: starts the analytics session with the scene object it sits on (the
// session's, for the whole run) and turns five game moments into named events with typed
// parameters. Callers check Instance() first, so a run without it sends nothing.
//
// Events go through the platform's analytics sink: appended to a JSON-lines file in the
// persistent data folder and, when the client settings name a collector, posted to it in
// batches from a worker thread; the file keeps what the collector has not taken yet.
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Registry.h"

namespace tb {
class AnalyticsSink;
}

class TalkingDataC : public engine::Component {
 public:
  /// The live component, null when the run has none.
  static TalkingDataC* Instance() { return _instance; }
  /// Set for a run that plays no session of its own (a replay): it starts no analytics session
  /// and sends or keeps no event.
  static bool _quiet;

  /// "Mission": the server has confirmed the local player's ready.
  void SendMissionEvent();
  /// "SkinUse" (role, skin): the start push arrived and this client is the room master.
  void SendSkinUseEvent(int role, int skin);
  /// "SingleTime" (singleTime, seconds): the game ended; how long the match ran.
  void SendEndTimeEvent(float singleTime);
  /// "EndInfo1": the local character's counters at the end of the game.
  void SendEndInfoEvent1(int deadTimes, int actGhost, float actGhostTime, int droped, int hitbyRocket, int hitByTrap,
                         int hitByDoughunt, int reDroped);
  /// "EndInfo2": sent right after "EndInfo1".
  void SendEndInfoEvent2(int rehitbyRocket, int rehitByTrap, int rehitByDoughunt, int bliDroped, int blihitbyRocket,
                         int blihitByTrap, int blihitByDoughunt);

  /// Waits up to `seconds` (real time) until every event has reached the spool file and, with a
  /// collector, the collector; true when nothing is left. For the end of a run and for tests.
  bool Flush(double seconds);

  TalkingDataC();
  ~TalkingDataC() override;
  /// Becomes the instance and starts the analytics session.
  void Awake() override;
  /// Ends the session: what the collector has not taken stays in the file for the next run.
  void OnDestroy() override;
  static void Reflect(engine::TypeBuilder<TalkingDataC>& t);

 private:
  void Send(const std::string& name, const std::vector<std::pair<std::string, std::variant<int, double>>>& params);

  static TalkingDataC* _instance;
  std::unique_ptr<tb::AnalyticsSink> _sink;
};
