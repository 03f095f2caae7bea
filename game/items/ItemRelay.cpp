/*
 * Decides which characters this client answers for and carries their records and gold changes
 * outward. Dropping a heap places it locally, reports it to the server and relays a throw record.
 * Ranking gold changes for the local player's uid only, and every gold path here ends in that same
 * check.
 */
#include "items/ItemRelay.h"

#include "character/Person.h"
#include "engine/Physics.h"
#include "engine/Settings.h"
#include "engine/World.h"
#include "match/ToolManager.h"
#include "room/Room.h"
#include "session/ConnectionCenter.h"
#include "session/Records.h"
#include "session/UserInfo.h"
#include "ui/RankingList.h"

namespace ItemRelay {
namespace {
Tap gTap;

// Only the local player's own gold moves here: every other character's (this client's robots
// included) arrives with the server's gold pushes, which skip the local player alone.
void AddRankingGold(const std::string& uid, int gold) {
  if (uid != UserInfo::Instance().UID) return;
  if (RankingList* rl = RankingList::Instance()) rl->SetPlayerInfo(uid, gold);
}
}  // namespace

float Clock() { return static_cast<float>(engine::Time::time()); }

bool Controls(const Person* person) {
  if (!person) return false;
  if (person->_isSelf) return true;
  // Without a room, only the local player counts as controlled.
  return Room::Instance() && Room::Instance()->IsControledAI(person->_uid);
}

Person* AnyPerson(engine::Collider& other) {
  engine::GameObject* go = other.gameObject();
  return go ? go->GetComponentInParent<Person>() : nullptr;
}

Person* ControlledPerson(engine::Collider& other) {
  const int self = engine::LayerMask::NameToLayer("SELF");
  const int ai = engine::LayerMask::NameToLayer("AI");
  engine::GameObject* go = other.gameObject();
  // The layer is read from the collider's own object, while the Person is searched for upward
  // through its parents, so a child collider must itself be on "SELF" or "AI".
  if (!go || (go->layer != self && go->layer != ai)) return nullptr;
  return AnyPerson(other);
}

void Send(const std::string& uid, const std::string& info) {
  // The listener is called first and also hears records when there is no connection.
  if (gTap) gTap(uid, info);
  if (ConnectionCenter::Instance()) ConnectionCenter::Broadcast(uid, info);
}

void SetTap(Tap tap) { gTap = std::move(tap); }

int DropHeap(Person* person, engine::Vector3 point, int gold) {
  ToolManager* tm = ToolManager::Instance();
  // Returns 0 with nothing placed, reported or relayed when the person or the tool manager is
  // absent.
  if (!person || !tm) return 0;
  const std::string& uid = person->_uid;
  int key = tm->SetLogicGold(point, gold, uid);
  if (ConnectionCenter* cc = ConnectionCenter::Instance())
    // The answer may reach a callback registered by a later drop, so the text names uid and value.
    cc->PickDownGold(uid, gold, std::to_string(key), uid + "," + std::to_string(gold), [](const std::string& param) {
      // Splits at the last comma: "7,50" gives uid "7" and 50, so the ranking gold of "7" changes
      // by -50. Text without a comma is ignored.
      size_t comma = param.rfind(',');
      if (comma == std::string::npos) return;
      AddRankingGold(param.substr(0, comma), -RecordText::ParseInt(param.substr(comma + 1)));
    });
  // Only x and z travel in the record; the height of the point is left out.
  Send(uid, STUTHROW(uid, gold, point.x, point.z, "", Clock()).GetString());
  return key;
}

void AddGold(const std::string& uid, int gold) { AddRankingGold(uid, gold); }

void TakeGold(Person* person, int heapId, int gold) {
  if (!person) return;
  // Raised at once, without waiting for the server, whereas DropHeap lowers the gold only when the
  // answer arrives.
  AddRankingGold(person->_uid, gold);
  if (ConnectionCenter* cc = ConnectionCenter::Instance())
    cc->PickUpGold(person->_uid, std::to_string(heapId), gold, nullptr);
}
}  // namespace ItemRelay
