#pragma once
// Every scene object and component is an Object with a generational handle. Game code keeps
// Ref<T> handles, never raw pointers, across frames: a Ref reads as null once its object has been
// destroyed, so delayed callbacks test their handle before acting.
#include <cstdint>
#include <string>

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
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  Handle handle() const { return handle_; }
  void reset() { handle_ = {}; }

 private:
  Handle handle_;
};

}  // namespace engine
