/*
 * Tracks live objects in a slot table, so that a handle can be checked after its object is gone.
 * The constructor takes a slot and the destructor returns it for reuse; a handle resolves while
 * its generation still matches the slot's. Dereferencing a dead reference prints what it pointed
 * to and aborts.
 */
#include "engine/Object.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace engine {
namespace {

struct Slot {
  Object* object = nullptr;
  uint32_t generation = 1;
};

// Slot 0 stays empty so that the zero handle is null.
std::vector<Slot>& Slots() {
  static std::vector<Slot> slots(1);
  return slots;
}
std::vector<uint32_t>& FreeSlots() {
  static std::vector<uint32_t> free;
  return free;
}

}  // namespace

Object::Object() {
  auto& slots = Slots();
  auto& free = FreeSlots();
  uint32_t index;
  if (!free.empty()) {
    index = free.back();
    free.pop_back();
  } else {
    index = static_cast<uint32_t>(slots.size());
    slots.emplace_back();
  }
  slots[index].object = this;
  handle_ = {index, slots[index].generation};
}

Object::~Object() {
  auto& slot = Slots()[handle_.index];
  slot.object = nullptr;
  // Outdates the handles already given out. If an object held 5:1, the next one in that slot gets
  // 5:2, and resolving 5:1 yields null.
  ++slot.generation;
  FreeSlots().push_back(handle_.index);
}

Object* Object::Resolve(Handle h) {
  if (h.index == 0) return nullptr;
  auto& slots = Slots();
  if (h.index >= slots.size()) return nullptr;
  const Slot& slot = slots[h.index];
  return slot.generation == h.generation ? slot.object : nullptr;
}

std::string DeadRefText(const std::type_info& type, Handle handle) {
  int status = 0;
  // __cxa_demangle returns a malloc'ed buffer, hence std::free as the deleter.
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  std::string text = "Ref<" + std::string(status == 0 && name ? name.get() : type.name()) + "> dereferenced, but ";
  if (handle.index == 0) return text + "it is null";
  return text + "object " + std::to_string(handle.index) + ":" + std::to_string(handle.generation) + " is gone";
}

void DeadRefDereferenced(const std::type_info& type, Handle handle) {
  std::fprintf(stderr, "%s\n", DeadRefText(type, handle).c_str());
  std::abort();
}

}  // namespace engine
