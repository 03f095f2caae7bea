#pragma once
// Waiting routines: C++20 coroutines resumed once per frame after Update.
//
//   engine::Routine Blink(engine::Ref<Image> img) {
//     co_await engine::WaitForSeconds(0.5f);
//     if (img) img->SetEnabled(false);
//   }
//   StartCoroutine(Blink(image));
#include <coroutine>
#include <functional>
#include <utility>

namespace engine {

class Routine {
 public:
  struct promise_type {
    std::function<bool()> ready;  // resume when it answers true; empty = next frame
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  ~Routine() {
    if (h_) h_.destroy();
  }

  bool done() const { return !h_ || h_.done(); }
  /// Resumes when its wait is over; answers false once finished.
  bool Step() {
    if (done()) return false;
    auto& p = h_.promise();
    if (p.ready && !p.ready()) return true;
    p.ready = nullptr;
    h_.resume();
    return !h_.done();
  }

 private:
  Handle h_{};
};

/// Awaitable that suspends until a condition holds (checked once per frame).
struct WaitUntil {
  std::function<bool()> condition;
  bool await_ready() const { return false; }
  template <class P>
  void await_suspend(std::coroutine_handle<P> h) {
    h.promise().ready = condition;
  }
  void await_resume() {}
};

/// Suspends until the next frame.
inline WaitUntil NextFrame() { return WaitUntil{}; }
/// Suspends for `seconds` of the game clock.
WaitUntil WaitForSeconds(float seconds);

}  // namespace engine
