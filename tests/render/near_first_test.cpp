// The order in which a see-through model's triangles are drawn: nearest to the viewer first,
// wherever the model stands and however its joints move its parts.
#include <gtest/gtest.h>

#include <vector>

#include "gl/Model.h"

using namespace tb::app::gl;
using engine::Matrix4;
using engine::Quaternion;
using engine::Vector3;

namespace {

/// A flat triangle around (0, 0, z), bound to `joint` alone.
void AddTriangle(std::vector<float>& vertices, std::vector<unsigned>& indices, float z, int joint) {
  const float corners[3][2] = {{-1, -1}, {1, -1}, {0, 1}};
  for (const auto& c : corners) {
    indices.push_back(static_cast<unsigned>(vertices.size() / kMeshFloats));
    const float j = static_cast<float>(joint);
    vertices.insert(vertices.end(), {c[0], c[1], z, 0, 0, -1, 1, 1, 1, 1, 1, j, j, 0, 0, 1});
  }
}

Matrix4 Move(Vector3 by) { return Matrix4::TRS(by, Quaternion::identity(), Vector3::one()); }

TEST(NearFirst, TrianglesComeNearestFirstForTheViewerTheirPlacementAndTheirJoints) {
  // Three triangles one behind the other at z = 0, 1 and 2, on joints 0, 1 and 2.
  std::vector<float> vertices;
  std::vector<unsigned> indices;
  for (int t = 0; t < 3; ++t) AddTriangle(vertices, indices, static_cast<float>(t), t);
  NearFirst order(vertices, indices);
  const std::vector<Matrix4> still(3);
  const struct {
    const char* what;
    std::vector<Matrix4> joints;
    Matrix4 toWorld;
    Vector3 eye;
    std::vector<int> expected;  // triangles, first drawn first
  } cases[] = {
      {"viewer in front", still, Matrix4{}, {0, 0, -10}, {0, 1, 2}},
      {"viewer behind", still, Matrix4{}, {0, 0, 10}, {2, 1, 0}},
      {"rigid mesh, viewer behind", {}, Matrix4{}, {0, 0, 10}, {2, 1, 0}},
      {"model turned half round", still, Matrix4::TRS({}, Quaternion::AngleAxis(180, Vector3::up()), Vector3::one()), {0, 0, -10},
       {2, 1, 0}},
      {"model moved past the viewer", still, Move({0, 0, -20}), {0, 0, -10}, {2, 1, 0}},
      {"joint 0 carries its triangle to the back", {Move({0, 0, 5}), Matrix4{}, Matrix4{}}, Matrix4{}, {0, 0, -10}, {1, 2, 0}},
  };
  for (const auto& c : cases) {
    const std::vector<unsigned>& sorted = order.Sort(c.joints, c.toWorld, c.eye);
    ASSERT_EQ(sorted.size(), indices.size()) << c.what;
    for (size_t k = 0; k < c.expected.size(); ++k)
      for (int corner = 0; corner < 3; ++corner)
        EXPECT_EQ(sorted[k * 3 + corner], indices[c.expected[k] * 3 + corner]) << c.what << ", place " << k;
  }
}

}  // namespace
