#pragma once
// What item scripts and effect components share when they decide an outcome on the client that
// controls a character: who that client is, relaying a record under a uid, and the two gold moves
// (a heap dropped out of a character, a heap eaten by one).
#include <functional>
#include <string>

#include "engine/Math.h"

class Person;
namespace engine {
class Collider;
}

namespace ItemRelay {
/// The game clock in seconds, as records carry it.
float Clock();
/// Whether this client decides for `person`: the local player, or a robot it drives.
bool Controls(const Person* person);
/// The character of a body on layer "SELF" or "AI" (a character this client decides for), or null.
Person* ControlledPerson(engine::Collider& other);
/// The character of any body, or null.
Person* AnyPerson(engine::Collider& other);
/// Relays the record text `info` under `uid`.
void Send(const std::string& uid, const std::string& info);
/// A listener that also receives every record Send relays (tests); empty removes it.
using Tap = std::function<void(const std::string& uid, const std::string& info)>;
void SetTap(Tap tap);
/// A heap worth `gold` falls out of `person` onto `point`: placed here, reported to the server
/// (whose answer lowers the ranking gold) and relayed as a throw record. Returns the heap key.
int DropHeap(Person* person, engine::Vector3 point, int gold);
/// Moves the ranking gold of `uid` by `gold` when `uid` is the local player's.
void AddGold(const std::string& uid, int gold);
/// `person` takes `gold` from the heap `heapId`: ranking gold raised, the server told.
void TakeGold(Person* person, int heapId, int gold);
}  // namespace ItemRelay
