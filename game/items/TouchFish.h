#pragma once
// The trigger of a whale room's fish. Lying free, a character this client drives asks the server
// for it; carried, characters bumping the carrier start a time round after which it drops.
#include <string>
#include <utility>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Registry.h"

class Person;
namespace engine {
class Collider;
}

class TouchFish : public engine::Component {
 public:
  /// The character carrying this fish (null: lying free).
  void SetCatchedPerson(Person* person);

  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;
  static void Reflect(engine::TypeBuilder<TouchFish>& t);

  engine::Ref<engine::Collider> _collider;
  engine::Ref<Person> _catchedPerson;
  /// Characters touching the carrier now: (uid, time).
  std::vector<std::pair<std::string, float>> _touchOtherList;
};
