/*
 * Plays animation clips as timed sequences of events, each sent as a message to the animator's
 * game object. Update builds the controller if needed, picks a clip from an integer parameter or a
 * pending Play or trigger, then lets Advance move the time and Fire send the events passed.
 * Handlers can destroy the animator or make it rebuild its controller, so clip pointers are not
 * kept across a Fire call.
 */
#include "engine/Animator.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "animator/ClipJson.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/Registry.h"
#include "engine/Resources.h"
#include "engine/World.h"

namespace engine {

template <>
struct FieldCodec<AnimationClip> {
  static std::string Read(const Json& v, AnimationClip& out, LoadContext&) { return anim::ParseClip(v, out); }
  static void Write(const AnimationClip& v, Json& out, const SaveContext&) { out = anim::ClipToJson(v); }
};

namespace {

// Controllers are shared by every animator naming them; keyed by file so a test that swaps the
// content folder never sees another folder's controller.
std::shared_ptr<const AnimatorController> LoadController(const std::string& path) {
  static std::map<std::string, std::shared_ptr<const AnimatorController>> cache;
  std::string relative = "Resources/" + path + ".json";
  std::string key = Application::contentPath() + "/" + relative;
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  std::shared_ptr<const AnimatorController> result;
  std::string text;
  if (!Resources::ReadContentText(relative, text)) {
    Log::Error("Animator: controller not found: " + path);
  } else {
    auto c = std::make_shared<AnimatorController>();
    std::string err = anim::ParseController(text, *c);
    if (err.empty()) result = std::move(c);
    else Log::Error("Load error in " + key + ": " + err);
  }
  // Failures are cached as null too, so a missing or broken file is read and reported once.
  cache[key] = result;
  return result;
}

}  // namespace

// The pointer leads into clips and is valid only while that list is unchanged.
const AnimationClip* AnimatorController::Find(std::string_view name) const {
  for (auto& c : clips)
    if (c.name == name) return &c;
  return nullptr;
}

void Animator::Reflect(TypeBuilder<Animator>& t) {
  t.Field("controller", &Animator::controllerPath)
      .Field("parameter", &Animator::parameter)
      .Field("default", &Animator::defaultClip)
      .Field("clips", &Animator::clips)
      .Field("speed", &Animator::speed);
  t.Method("Play", &Animator::PlayByName).Method("SetTrigger", &Animator::SetTriggerByName);
}
TB_REGISTER_COMPONENT(Animator)

void Animator::SetInteger(std::string_view name, int value) {
  auto it = ints_.find(name);
  if (it == ints_.end()) ints_.emplace(std::string(name), value);
  else it->second = value;
}

int Animator::GetInteger(std::string_view name) const {
  auto it = ints_.find(name);
  // An unset parameter reads as 0, so a clip with value 0 is chosen before anything calls
  // SetInteger.
  return it == ints_.end() ? 0 : it->second;
}

// Only records the first clip with this trigger; the next Update starts it. An unknown trigger is
// ignored, and a later Play or SetTrigger before that Update replaces the choice.
void Animator::SetTrigger(std::string_view name) {
  EnsureController();
  if (!controller_) return;
  for (auto& c : controller_->clips)
    if (!c.trigger.empty() && c.trigger == name) {
      pendingPlay_ = c.name;
      hasPendingPlay_ = true;
      return;
    }
}

bool Animator::Play(std::string_view clipName) {
  EnsureController();
  if (!controller_ || !controller_->Find(clipName)) {
    Log::Error("Animator on " + (gameObject() ? gameObject()->name : std::string("?")) + ": no clip \"" +
               std::string(clipName) + "\"");
    return false;
  }
  pendingPlay_ = std::string(clipName);
  hasPendingPlay_ = true;
  return true;
}

std::string Animator::currentClip() const { return current_; }

const AnimatorController* Animator::controller() const {
  EnsureController();
  return controller_.get();
}

void Animator::EnsureController() const {
  // The built controller is kept while the path and the number of clips stay the same.
  if (controller_ && builtFor_ == controllerPath && builtClips_ == clips.size()) return;
  std::shared_ptr<const AnimatorController> base;
  if (!controllerPath.empty()) base = LoadController(controllerPath);
  builtFor_ = controllerPath;
  builtClips_ = clips.size();
  // With nothing to override, the shared controller is used directly, without a copy.
  if (base && clips.empty() && parameter.empty() && defaultClip.empty()) {
    controller_ = base;
    return;
  }
  // Overrides go into a private copy because other animators share the base. Without a base this
  // gives an empty controller, so a failed load is not retried on each update.
  auto merged = std::make_shared<AnimatorController>(base ? *base : AnimatorController{});
  if (!parameter.empty()) merged->parameter = parameter;
  if (!defaultClip.empty()) merged->defaultClip = defaultClip;
  for (AnimationClip c : clips) {
    anim::SortEvents(c);
    // A clip of the same name is replaced in place and a new one goes to the end: [idle, walk]
    // plus walk and run gives [idle, new walk, run]. The order matters because Selected takes the
    // first match.
    auto same = std::find_if(merged->clips.begin(), merged->clips.end(), [&](auto& m) { return m.name == c.name; });
    if (same != merged->clips.end()) *same = std::move(c);
    else merged->clips.push_back(std::move(c));
  }
  controller_ = std::move(merged);
}

const AnimationClip* Animator::Selected() const {
  if (!controller_) return nullptr;
  int v = GetInteger(controller_->parameter);
  for (auto& c : controller_->clips)
    if (c.hasValue && c.value == v) return &c;
  return controller_->defaultClip.empty() ? nullptr : controller_->Find(controller_->defaultClip);
}

void Animator::Switch(const AnimationClip* clip) {
  current_ = clip ? clip->name : std::string();
  time_ = 0;
  // Below zero, so that an event at time 0 still counts as not yet fired.
  lastFired_ = -1;
  passes_ = 0;
  ended_ = false;
}

void Animator::Update() {
  EnsureController();
  if (!controller_) return;
  const AnimationClip* selected = Selected();
  std::string selectedName = selected ? selected->name : std::string();
  if (hasPendingPlay_) {
    // Play wins over parameter changes made in the same frame.
    hasPendingPlay_ = false;
    // Remembers what the parameter selects now, not what is played. If it selects "idle" and Play
    // asks for "wave", "wave" goes on until the parameter selects something other than "idle".
    selected_ = selectedName;
    selectedOnce_ = true;
    Switch(controller_->Find(pendingPlay_));
  } else if (!selectedOnce_ || selectedName != selected_) {
    selected_ = selectedName;
    selectedOnce_ = true;
    Switch(selected);
  }
  // A speed of 0 or less freezes the time, but clip changes above still take effect.
  if (speed > 0) Advance(Time::deltaTime() * speed);
}

// Sends the events with from < time <= to, so an event at 0.5 fires in (0.4, 0.5] and not again in
// (0.5, 0.6]. False means the animator is gone or inactive, and the caller must stop without
// touching its members.
bool Animator::Fire(const AnimationClip& clip, float from, float to) {
  Ref<Animator> self(this);
  std::string clipName = clip.name;
  // Copy: an event may make the animator rebuild its controller.
  std::vector<AnimationEvent> due;
  for (auto& e : clip.events)
    if (e.time > from && e.time <= to) due.push_back(e);
  for (auto& e : due) {
    GameObject* go = gameObject();
    if (!go) return false;
    if (!go->SendMessage(e.method, e.arg)) {
      static std::set<std::string> reported;
      std::string key = go->name + "/" + clipName + "/" + e.method;
      if (reported.insert(key).second)
        Log::Error("Animator on " + go->name + ": no receiver for the event \"" + e.method + "\" of clip \"" + clipName + "\"");
    }
    if (!self || !isActiveAndEnabled()) return false;
  }
  return true;
}

void Animator::Advance(float dt) {
  // Passes a clip may run in one update; more would be a clip far shorter than a frame.
  constexpr int kMaxPasses = 64;
  Ref<Animator> self(this);
  // May lie beyond the clip's end. In a loop of length 1 at 0.9 with dt 0.3, it is 1.2: events up
  // to 1 fire, 0.2 is left, and the next pass fires those from 0 to 0.2.
  float to = time_ + dt;
  for (int pass = 0; pass <= kMaxPasses; ++pass) {
    // Looked up by name on each pass, since an event may have replaced the controller.
    const AnimationClip* clip = controller_ ? controller_->Find(current_) : nullptr;
    if (!clip || ended_) return;
    float length = std::max(0.0f, clip->length);
    if (to < length) {
      if (!Fire(*clip, lastFired_, to)) return;
      lastFired_ = to;
      time_ = to;
      return;
    }
    // Copied before Fire, after which clip may point into a freed controller.
    std::string name = clip->name;
    std::string next = clip->next;
    bool loop = clip->loop;
    if (!Fire(*clip, lastFired_, length)) return;
    if (!self || current_ != name) return;
    ++passes_;
    to -= length;
    if (loop) {
      time_ = 0;
      lastFired_ = -1;
      if (length <= 0) return;  // a zero-length loop fires once per update
      continue;
    }
    if (!next.empty() && controller_->Find(next)) {
      int passes = passes_;
      Switch(controller_->Find(next));
      // Switch has reset the count; a clip that names itself as next is repeating, so its count is
      // put back.
      passes_ = next == name ? passes : 0;
      continue;
    }
    time_ = length;
    lastFired_ = length;
    // The clip holds its last position until Switch starts another.
    ended_ = true;
    return;
  }
  // Too many passes for one update: skip ahead without firing again.
  const AnimationClip* clip = controller_->Find(current_);
  if (clip && clip->length > 0) {
    // Keeps only the position within the clip: 2.5 left over at length 1 gives 0.5, and events up
    // to there count as fired.
    time_ = std::fmod(std::max(0.0f, to), clip->length);
    lastFired_ = time_;
  }
}

}  // namespace engine
