#pragma once
// The pick-up trigger of item boxes (type 0) and gold heaps (type 1, named "<value>|<heap id>").
// Only characters this client drives (layers "SELF" and "AI") count.
#include <string>

#include "engine/GameObject.h"
#include "engine/Registry.h"

namespace engine {
class Collider;
}

class BoxTouch : public engine::Component {
 public:
  /// Set up by the tool manager: type 0 box, 1 gold heap; posId the item position of a box.
  void Init(int type, int itemId, const std::string& uid, int posId);
  /// A character's body `other` touches the box or heap (trigger, or an item used next to it).
  void Touch(engine::Collider& other);
  /// Heap id and value read from the object's name (0 and the error "!" without "|").
  int GetMouneyId() const { return NamePart(true); }
  int GetMouneyNum() const { return NamePart(false); }

  void OnTriggerEnter(engine::Collider& other) override { Touch(other); }
  static void Reflect(engine::TypeBuilder<BoxTouch>& t);

  int _type = 0;
  int _itemId = 0;
  std::string _uid = "-1";
  int _posId = 0;

 private:
  int NamePart(bool id) const;
};
