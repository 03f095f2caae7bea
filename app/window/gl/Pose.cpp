#include "gl/Pose.h"

#include <cmath>

#include "engine/Animator.h"
#include "engine/World.h"

namespace tb::app::gl {
namespace {

using engine::Vector3;

/// Seconds into a clip of `length` after `time`: wrapped when it loops, held at its end otherwise.
float Wrap(float time, float length, bool loop) {
  if (length <= 0) return 0;
  return loop ? std::fmod(time, length) : std::min(time, length);
}

/// The animator that drives a renderer: on its object or up to three objects above.
const engine::Animator* AnimatorOf(const engine::MeshRenderer& r) {
  int depth = 0;
  for (engine::Transform* t = r.transform(); t && depth < 3; t = t->parent(), ++depth)
    if (auto* a = t->gameObject()->GetComponent<engine::Animator>()) return a;
  return nullptr;
}

uint64_t Key(const engine::Object& o) { return uint64_t{o.handle().index} << 32 | o.handle().generation; }

}  // namespace

void PoseTrack::Advance(const Model& model, const Step& step, std::vector<NodePose>& out) {
  const std::string_view clip = step.clip.empty() ? "Idle" : step.clip;
  if (started_ && step.dt > 0) {
    Vector3 d = step.position - lastPosition_;
    float speed = std::sqrt(d.x * d.x + d.z * d.z) / step.dt;
    speed_ += (std::min(speed, 4 * kRunSpeed) - speed_) * std::min(1.0f, step.dt * 10);
  }
  lastPosition_ = step.position;
  if (clip != clip_) {
    from_ = clip_;
    fromTime_ = time_;
    clip_ = clip;
    time_ = 0;
    // The first clip of a body shows at once; later changes blend.
    sinceChange_ = started_ ? 0 : kBlendSeconds;
  }
  started_ = true;
  // The run cycle keeps step with a moving body, within reason; one that stays in place (a
  // model on a stand, a character against a wall) runs at the clip's own pace.
  const bool running = clip_ == "Run" || clip_ == "SkillRun";
  const float rate = running && speed_ > 0.05f * kRunSpeed ? std::clamp(speed_ / kRunSpeed, 0.4f, 2.5f) : 1.0f;
  const ModelClip* current = model.FindClip(clip_);
  const ModelClip* from = from_.empty() ? nullptr : model.FindClip(from_);
  time_ = Wrap(time_ + step.dt * step.pace * rate, current ? current->length : 0, step.loop);
  fromTime_ = Wrap(fromTime_ + step.dt * step.pace, from ? from->length : 0, true);
  sinceChange_ += step.dt;

  model.Sample(current, time_, out);
  if (from && share() < 1) {
    model.Sample(from, fromTime_, fromPose_);
    BlendPoses(fromPose_, out, share());
  }
}

const std::vector<engine::Matrix4>& BodyPoses::Pose(const engine::MeshRenderer& r, const Model& model) {
  engine::World* world = engine::World::TryCurrent();
  const int frame = world ? world->frameCount() : 0;
  if (frame != frame_) {
    // A new frame: forget the bodies no longer drawn.
    std::erase_if(bodies_, [&](const auto& entry) { return entry.second.frame < frame_ - 30; });
    frame_ = frame;
  }
  Body& body = bodies_[Key(r)];
  if (body.frame == frame && body.model == &model) return body.joints;
  if (body.still && body.model == &model) {
    body.frame = frame;
    return body.joints;
  }
  body.frame = frame;
  body.model = &model;
  if (const engine::MeshRenderer* source = r.stillPoseOf.get(); source && source != &r) {
    // The source's pose of this frame, kept from now on (an element's address survives inserts).
    body.joints = Pose(*source, model);
    body.still = true;
    return body.joints;
  }
  const engine::Animator* animator = AnimatorOf(r);
  PoseTrack::Step step;
  const std::string clip = animator ? animator->currentClip() : "";
  step.clip = clip;
  if (const engine::AnimatorController* c = animator ? animator->controller() : nullptr)
    if (const engine::AnimationClip* ac = c->Find(step.clip.empty() ? "Idle" : step.clip)) step.loop = ac->loop;
  step.pace = animator ? animator->speed : 1.0f;
  step.position = (animator ? animator->transform() : r.transform())->position();
  step.dt = world ? std::clamp(world->deltaTime(), 0.0f, 0.1f) : 0.0f;
  body.track.Advance(model, step, body.nodes);
  model.JointMatrices(body.nodes, body.joints);
  return body.joints;
}

}  // namespace tb::app::gl
