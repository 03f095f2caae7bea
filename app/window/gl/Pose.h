#pragma once
// Posing the models' skeletons on the CPU, without a GL context: a body's animation track (the
// clip its animator plays, the clip it blends from after a change, the run cycle keeping step
// with the body), and the poses of one frame's drawn bodies by renderer.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/Renderer.h"
#include "gl/Model.h"

namespace tb::app::gl {

/// How one body's skeleton moves from frame to frame.
class PoseTrack {
 public:
  /// Seconds over which a change of clip blends.
  static constexpr float kBlendSeconds = 0.1f;
  /// World units per second of a running character at speed factor 1: the run clip's own pace.
  static constexpr float kRunSpeed = 5.0f;

  /// What the body does in one frame.
  struct Step {
    std::string_view clip;     ///< the clip its animator plays ("" plays "Idle")
    bool loop = true;          ///< whether that clip starts over at its end
    float pace = 1;            ///< the animator's speed
    engine::Vector3 position{};  ///< where the body stands (its speed over the ground comes from it)
    float dt = 0;              ///< seconds since the last step
  };
  /// Moves the track on by one frame and writes the local pose of every node of `model` to `out`.
  void Advance(const Model& model, const Step& step, std::vector<NodePose>& out);

  const std::string& clip() const { return clip_; }
  const std::string& from() const { return from_; }
  /// Seconds into the clip, and into the clip it blends from.
  float time() const { return time_; }
  float fromTime() const { return fromTime_; }
  /// The new clip's share of the pose: 0 at a change, 1 once the blend is over.
  float share() const { return std::min(sinceChange_ / kBlendSeconds, 1.0f); }
  /// The body's speed over the ground, smoothed over a few frames (world units per second).
  float speed() const { return speed_; }

 private:
  std::string clip_, from_;
  float time_ = 0, fromTime_ = 0;
  float sinceChange_ = kBlendSeconds;
  float speed_ = 0;
  engine::Vector3 lastPosition_;
  bool started_ = false;
  std::vector<NodePose> fromPose_;  // reused
};

/// The joint matrices of this frame's drawn models, one set per renderer, each renderer's track
/// advanced once per frame whoever asks. A renderer with a `stillPoseOf` keeps the pose its
/// source had in the frame the copy was first posed (after-images).
class BodyPoses {
 public:
  /// The joint matrices of `r` drawing `model` in the current world frame (empty for a rigid
  /// model); valid until the next frame's first call.
  const std::vector<engine::Matrix4>& Pose(const engine::MeshRenderer& r, const Model& model);

 private:
  struct Body {
    PoseTrack track;
    std::vector<NodePose> nodes;          // reused
    std::vector<engine::Matrix4> joints;  // reused
    const Model* model = nullptr;
    int frame = -1;  // of the last pose
    bool still = false;
  };
  std::unordered_map<uint64_t, Body> bodies_;  // by the renderer's handle
  int frame_ = -1;
};

}  // namespace tb::app::gl
