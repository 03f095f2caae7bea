#pragma once
// The after-image trail of a fast character or thrown object: every `interval` seconds a
// translucent copy of each body renderer is left where it stands, in the pose it had; the newest
// `max` groups stay.
#include <vector>

#include "engine/GameObject.h"
#include "engine/Registry.h"
#include "engine/Renderer.h"

class AfterImage : public engine::Component {
 public:
  /// Material of the copies.
  static constexpr const char* kMaterial = "Materials/AfterImage";

  void Start() override;
  void Update() override;
  /// Destroys every copy.
  void OnDestroy() override;
  static void Reflect(engine::TypeBuilder<AfterImage>& t);

  /// Snapshot groups, oldest first; each holds one copy per renderer.
  std::vector<std::vector<engine::Ref<engine::GameObject>>> _meshGoList;
  /// The skinned renderers of the object and its children, collected before the first frame.
  std::vector<engine::Ref<engine::SkinnedMeshRenderer>> _renderList;
  int num = 1;
  int max = 2;
  float interval = 0.1f;  ///< seconds between snapshots
  float deltaTime = 0;

 private:
  void Snapshot();
};
