#pragma once
// Every scene object and component is an Object with a generational handle. Game code keeps
// Ref<T> handles, never raw pointers, across frames: a Ref reads as null once its object has been
// destroyed, so delayed callbacks test their handle before acting.
#include <cstdint>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace engine {

/// {index, generation}; index 0 is the null handle.
struct Handle {
  uint32_t index = 0;
  uint32_t generation = 0;
  constexpr bool operator==(const Handle&) const = default;
};

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  /// Stable while the object lives; turns invalid when it is destroyed.
  Handle handle() const { return handle_; }

  /// The live object behind a handle, or null.
  static Object* Resolve(Handle h);

 private:
  Handle handle_;
};

/// "Ref<engine::Transform> dereferenced, but object 12:3 is gone" (or "is null").
std::string DeadRefText(const std::type_info& type, Handle handle);
/// Prints DeadRefText and aborts: a dereference of a dead handle in a debug build.
[[noreturn]] void DeadRefDereferenced(const std::type_info& type, Handle handle);

/// Weak handle to an Object of type T. Copyable, cheap, never dangling.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* object) : handle_(object ? static_cast<const Object*>(object)->handle() : Handle{}) {}
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Ref(const Ref<U>& other) : Ref(other.get()) {}

  /// The object, or null once it has been destroyed. Do not keep the pointer across frames.
  T* get() const { return static_cast<T*>(Object::Resolve(handle_)); }
  /// Debug builds stop with the type and handle when the object is gone instead of crashing later.
  T* operator->() const { return Checked(); }
  T& operator*() const { return *Checked(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  Handle handle() const { return handle_; }
  void reset() { handle_ = {}; }

 private:
  T* Checked() const {
    T* object = get();
#ifndef NDEBUG
    if (!object) DeadRefDereferenced(typeid(T), handle_);
#endif
    return object;
  }
  Handle handle_;
};

}  // namespace engine
