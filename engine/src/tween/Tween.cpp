/*
 * Moves objects along paths over time. MovePath queues an item on a driver component of the
 * target, adding the driver if needed; each Update counts down the delay, builds the path, eases
 * the elapsed fraction and places the object at that share of the path's length. Handles refer to
 * an item by driver and id, not by index, because finished items are erased. Completion callbacks
 * may start tweens or destroy the object, so code that runs one must recheck the driver before
 * touching it again.
 */
#include "engine/Tween.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/World.h"

namespace engine {

// ---------------------------------------------------------------- easing

float Evaluate(Ease ease, float t) {
  constexpr float kPi = 3.14159265358979f;
  constexpr float c1 = 1.70158f, c2 = c1 * 1.525f, c3 = c1 + 1;
  // The curves below assume 0..1; the Back curves still return values outside it, such as about
  // -0.088 for InBack at 0.5.
  t = Clamp01(t);
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InSine: return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine: return std::sin(t * kPi / 2);
    case Ease::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1 - std::pow(1 - t, 3.0f);
    case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
    case Ease::InQuart: return t * t * t * t;
    case Ease::OutQuart: return 1 - std::pow(1 - t, 4.0f);
    case Ease::InOutQuart: return t < 0.5f ? 8 * t * t * t * t : 1 - std::pow(-2 * t + 2, 4.0f) / 2;
    // The formula gives 2^-10, about 0.001, at t = 0, so the exact end is returned by hand; the
    // other Expo curves do likewise.
    case Ease::InExpo: return t == 0 ? 0 : std::pow(2.0f, 10 * t - 10);
    case Ease::OutExpo: return t == 1 ? 1 : 1 - std::pow(2.0f, -10 * t);
    case Ease::InOutExpo:
      if (t == 0 || t == 1) return t;
      return t < 0.5f ? std::pow(2.0f, 20 * t - 10) / 2 : (2 - std::pow(2.0f, -20 * t + 10)) / 2;
    case Ease::InBack: return c3 * t * t * t - c1 * t * t;
    case Ease::OutBack: return 1 + c3 * std::pow(t - 1, 3.0f) + c1 * std::pow(t - 1, 2.0f);
    case Ease::InOutBack:
      return t < 0.5f ? (std::pow(2 * t, 2.0f) * ((c2 + 1) * 2 * t - c2)) / 2
                      : (std::pow(2 * t - 2, 2.0f) * ((c2 + 1) * (t * 2 - 2) + c2) + 2) / 2;
  }
  // A value that matches no case behaves as linear.
  return t;
}

bool EaseFromName(std::string_view name, Ease& out) {
  static const std::pair<const char*, Ease> kNames[] = {
      {"linear", Ease::Linear},       {"insine", Ease::InSine},       {"outsine", Ease::OutSine},
      {"inoutsine", Ease::InOutSine}, {"inquad", Ease::InQuad},       {"outquad", Ease::OutQuad},
      {"inoutquad", Ease::InOutQuad}, {"incubic", Ease::InCubic},     {"outcubic", Ease::OutCubic},
      {"inoutcubic", Ease::InOutCubic}, {"inquart", Ease::InQuart},   {"outquart", Ease::OutQuart},
      {"inoutquart", Ease::InOutQuart}, {"inexpo", Ease::InExpo},     {"outexpo", Ease::OutExpo},
      {"inoutexpo", Ease::InOutExpo}, {"inback", Ease::InBack},       {"outback", Ease::OutBack},
      {"inoutback", Ease::InOutBack},
  };
  // "easeInOutSine", "InOutSine" and "inoutsine" all name one curve.
  std::string key;
  // The unsigned char cast is needed because tolower is undefined for negative char values.
  for (char c : name) key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (key.rfind("ease", 0) == 0) key = key.substr(4);
  for (auto& [n, e] : kNames)
    if (key == n) return out = e, true;
  // An unknown name still leaves a usable curve in out; only the return value tells the caller.
  out = Ease::Linear;
  return false;
}

// ---------------------------------------------------------------- paths

namespace {

class Path {
 public:
  void Build(std::vector<Vector3> points, PathType type) {
    points_ = std::move(points);
    type_ = type;
    table_.clear();
    total_ = 0;
    // With no segment the table stays empty and total_ zero, which PointAt handles before it
    // searches.
    if (points_.size() < 2) return;
    // Arc length table, so the eased fraction moves at an even speed along the curve.
    constexpr int kSamples = 24;
    int segments = static_cast<int>(points_.size()) - 1;
    Vector3 prev = points_.front();
    table_.push_back({0, 0});
    for (int s = 0; s < segments; ++s)
      for (int k = 1; k <= kSamples; ++k) {
        float u = s + static_cast<float>(k) / kSamples;
        Vector3 p = At(u);
        total_ += Vector3::Distance(prev, p);
        table_.push_back({u, total_});
        prev = p;
      }
  }

  /// The point at `fraction` (0..1) of the path's length.
  Vector3 PointAt(float fraction) const {
    if (points_.empty()) return {};
    // A single point, or points that all coincide, has no length to divide: hold the first point
    // until the end, then the last.
    if (points_.size() < 2 || total_ <= 1e-6f) return fraction >= 1 ? points_.back() : points_.front();
    if (fraction <= 0) return points_.front();
    if (fraction >= 1) return points_.back();
    float s = fraction * total_;
    // Finds the first sample at or beyond s, then interpolates u from the one before it. On a
    // linear path with segments of 2 and 6 units, fraction 0.5 gives s = 4 and u = 1.33, a third
    // into the second segment.
    auto it = std::lower_bound(table_.begin(), table_.end(), s, [](const Sample& a, float v) { return a.length < v; });
    if (it == table_.begin()) return points_.front();
    if (it == table_.end()) return points_.back();
    const Sample& hi = *it;
    const Sample& lo = *(it - 1);
    float span = hi.length - lo.length;
    // Coinciding points give samples of equal length; the check avoids dividing by zero.
    float k = span > 1e-9f ? (s - lo.length) / span : 0;
    return At(lo.u + (hi.u - lo.u) * k);
  }

 private:
  struct Sample {
    float u;  // segment index + fraction
    float length;
  };

  // Needs two points at least, and i from -1 to n. For points 0 and 10, index -1 gives -10.
  Vector3 Control(int i) const {
    int n = static_cast<int>(points_.size());
    // Ends are extended by mirroring, so the curve starts and ends on the first and last points.
    if (i < 0) return points_[0] * 2.0f - points_[1];
    if (i >= n) return points_[n - 1] * 2.0f - points_[n - 2];
    return points_[i];
  }

  Vector3 At(float u) const {
    int segments = static_cast<int>(points_.size()) - 1;
    // The clamp lets u equal the segment count: the last segment is then evaluated at t = 1,
    // giving the final point.
    int s = std::clamp(static_cast<int>(std::floor(u)), 0, segments - 1);
    float t = Clamp01(u - s);
    if (type_ == PathType::Linear) return Vector3::Lerp(points_[s], points_[s + 1], t);
    Vector3 p0 = Control(s - 1), p1 = Control(s), p2 = Control(s + 1), p3 = Control(s + 2);
    float t2 = t * t, t3 = t2 * t;
    // The weights reduce to p1 at t = 0 and p2 at t = 1, so the curve passes through its points
    // and neighbouring segments join.
    return (p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 +
            (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) *
           0.5f;
  }

  std::vector<Vector3> points_;
  PathType type_ = PathType::CatmullRom;
  std::vector<Sample> table_;
  float total_ = 0;
};

// Shared by all drivers, so an id isn't reused when items are erased.
int gNextTweenId = 1;

}  // namespace

/// Runs the tweens of one object; an engine helper, not saved with the object.
class TweenDriver : public Component {
 public:
  // An item waits while delayLeft is positive, is built on its first active frame and then runs
  // until dead. Dead items stay in the vector until Update sweeps them, which keeps indices valid
  // during callbacks.
  struct Item {
    int id;
    PathTweenOptions options;
    Path path;
    bool built = false;
    bool dead = false;
    float elapsed = 0;
    float delayLeft = 0;
  };
  std::vector<Item> items;

  Item* Find(int id) {
    for (auto& i : items)
      if (i.id == id && !i.dead) return &i;
    return nullptr;
  }

  // Called when the delay is over, or on a completing kill, so startFromCurrent takes the position
  // at that moment, not when the tween was requested.
  void Begin(Item& item) {
    std::vector<Vector3> pts;
    Transform* t = transform();
    if (item.options.startFromCurrent) pts.push_back(item.options.local ? t->localPosition() : t->position());
    for (auto& p : item.options.points) pts.push_back(p);
    item.path.Build(std::move(pts), item.options.pathType);
    item.built = true;
  }

  void Apply(Item& item, float eased, float dt) {
    Transform* t = transform();
    Vector3 p = item.path.PointAt(eased);
    if (item.options.local) t->SetLocalPosition(p);
    else t->SetPosition(p);
    if (!item.options.orientToPath) return;
    float ahead = std::max(0.001f, item.options.lookAhead);
    // Near the end there is no point ahead, so the direction comes from behind. With a look-ahead
    // of 0.1 and eased 0.95, it runs from 0.9 to 0.95.
    Vector3 dir = eased + ahead <= 1 ? item.path.PointAt(eased + ahead) - p : p - item.path.PointAt(1 - ahead);
    // Too short a step has no usable direction, so the rotation is kept.
    if (dir.sqrMagnitude() < 1e-10f) return;
    Quaternion want = Quaternion::LookRotation(dir.normalized());
    Quaternion have = item.options.local ? t->localRotation() : t->rotation();
    // Exponential approach, about 95 % of the turn within lookTime whatever the frame rate.
    float k = item.options.lookTime > 0 ? 1.0f - std::exp(-3.0f * dt / item.options.lookTime) : 1.0f;
    Quaternion next = Quaternion::Slerp(have, want, k);
    if (item.options.local) t->SetLocalRotation(next);
    else t->SetRotation(next);
  }

  /// Ends item `index`: the completion call and message. False once this driver is gone.
  bool Complete(size_t index) {
    Ref<Component> self(this);
    // Marked before the callback, so a Kill or IsActive call made inside it already sees the tween
    // as finished and can't complete it twice.
    items[index].dead = true;
    // Copied, not referenced: the callback may add a tween, and the growing vector would move the
    // item while its function is running.
    auto done = items[index].options.onComplete;
    std::string message = items[index].options.onCompleteMessage;
    if (done) done();
    if (!self) return false;
    if (!message.empty() && gameObject()) gameObject()->SendMessage(message);
    return static_cast<bool>(self);
  }

  void Update() override {
    float frame = Time::deltaTime();
    // Index loop: a completion call may start another tween here.
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i].dead) continue;
      float dt = frame;
      if (items[i].delayLeft > 0) {
        items[i].delayLeft -= dt;
        if (items[i].delayLeft > 0) continue;
        // Time left over from the delay goes to the motion: a delay of 0.1 in a 0.25 frame leaves
        // dt = 0.15.
        dt = -items[i].delayLeft;
        items[i].delayLeft = 0;
      }
      if (!items[i].built) Begin(items[i]);
      items[i].elapsed += dt;
      float d = items[i].options.duration;
      // A zero or negative duration finishes on the first active frame.
      float f = d > 0 ? Clamp01(items[i].elapsed / d) : 1.0f;
      // The end is passed as exactly 1, so rounding in a curve can't leave the object short of the
      // last point.
      Apply(items[i], f >= 1 ? 1.0f : Evaluate(items[i].options.ease, f), dt);
      // On false the driver no longer exists, so not even items may be touched.
      if (f >= 1 && !Complete(i)) return;
    }
    items.erase(std::remove_if(items.begin(), items.end(), [](const Item& i) { return i.dead; }), items.end());
  }
};

struct TweenAccess {
  // The downcast relies on Make having stored a TweenDriver; an empty handle yields null, which
  // callers check.
  static TweenDriver* Driver(const TweenHandle& h) { return static_cast<TweenDriver*>(h.driver_.get()); }
  static TweenHandle Make(TweenDriver* d, int id) {
    TweenHandle h;
    h.driver_ = d;
    h.id_ = id;
    return h;
  }
  static int Id(const TweenHandle& h) { return h.id_; }
};

bool TweenHandle::IsActive() const {
  TweenDriver* d = TweenAccess::Driver(*this);
  return d && d->Find(id_) != nullptr;
}

float TweenHandle::elapsed() const {
  TweenDriver* d = TweenAccess::Driver(*this);
  auto* item = d ? d->Find(id_) : nullptr;
  return item ? item->elapsed : 0;
}

// Without complete the object stays where it is and no callback runs. With it, the object jumps to
// the path's end and the completion call and message follow.
void TweenHandle::Kill(bool complete) {
  TweenDriver* d = TweenAccess::Driver(*this);
  if (!d) return;
  for (size_t i = 0; i < d->items.size(); ++i) {
    auto& item = d->items[i];
    if (item.id != id_ || item.dead) continue;
    if (!complete) {
      item.dead = true;
      return;
    }
    // A tween still in its delay has no path yet, so it is built here to find its end.
    if (!item.built) d->Begin(item);
    d->Apply(item, 1, 0);
    d->Complete(i);
    return;
  }
}

namespace Tweens {

namespace {
TweenDriver* DriverOf(const Transform* target) {
  return target && target->gameObject() ? target->gameObject()->GetComponent<TweenDriver>() : nullptr;
}
}  // namespace

TweenHandle MovePath(Transform* target, PathTweenOptions options) {
  // Refused targets get an empty handle, on which IsActive is false and Kill does nothing.
  if (!target || !target->gameObject() || target->gameObject()->isDestroying()) return {};
  TweenDriver* d = DriverOf(target);
  if (!d) d = target->gameObject()->AddComponent<TweenDriver>();
  if (!d) return {};
  TweenDriver::Item item;
  item.id = gNextTweenId++;
  // Read before options is moved from on the next line.
  item.delayLeft = std::max(0.0f, options.delay);
  item.options = std::move(options);
  d->items.push_back(std::move(item));
  return TweenAccess::Make(d, d->items.back().id);
}

TweenHandle MoveTo(Transform* target, Vector3 position, float duration, Ease ease, std::function<void()> onComplete) {
  PathTweenOptions o;
  // The start is left to startFromCurrent's default; without it this one-point path would place
  // the object at the target at once.
  o.points = {position};
  o.duration = duration;
  o.ease = ease;
  o.pathType = PathType::Linear;
  o.onComplete = std::move(onComplete);
  return MovePath(target, std::move(o));
}

void Kill(Transform* target, bool complete) {
  TweenDriver* d = DriverOf(target);
  if (!d) return;
  // Handles are gathered first because callbacks can change items; tweens they start are not in
  // this list and live on.
  std::vector<TweenHandle> handles;
  for (auto& i : d->items)
    if (!i.dead) handles.push_back(TweenAccess::Make(d, i.id));
  Ref<Component> self(d);
  for (auto& h : handles) {
    if (!self) return;
    h.Kill(complete);
  }
}

int Count(const Transform* target) {
  TweenDriver* d = DriverOf(target);
  if (!d) return 0;
  // Killed tweens remain in items until the next Update, so they are left out of the count.
  return static_cast<int>(std::count_if(d->items.begin(), d->items.end(), [](auto& i) { return !i.dead; }));
}

}  // namespace Tweens

}  // namespace engine
