/*
 * Converts points between world, viewport and screen space and turns viewport or screen points
 * into rays. Viewport space is the hub: x and y run from 0 to 1 across the view, z is the depth
 * along the camera's forward axis, and the screen functions just scale x and y by the pixel size.
 * Both directions take the view size from HalfExtents, so a change there affects them alike.
 */
#include "engine/Camera.h"

#include <cmath>

#include "engine/Application.h"
#include "engine/Registry.h"

namespace engine {

void Camera::Reflect(TypeBuilder<Camera>& t) {
  t.Field("fieldOfView", &Camera::fieldOfView)
      .Field("nearClipPlane", &Camera::nearClipPlane)
      .Field("farClipPlane", &Camera::farClipPlane)
      .Field("orthographic", &Camera::orthographic)
      .Field("orthographicSize", &Camera::orthographicSize)
      .Field("depth", &Camera::depth)
      .Field("cullingMask", &Camera::cullingMask)
      .Field("backgroundColor", &Camera::backgroundColor)
      .Field("blur", &Camera::blur)
      .Field("outline", &Camera::outline)
      .Field("vignette", &Camera::vignette)
      .Field("vignettePower", &Camera::vignettePower)
      .Field("vignetteColor", &Camera::vignetteColor);
}
TB_REGISTER_COMPONENT(Camera)

Camera* Camera::main() {
  // Searched afresh on each call. Tagged objects without an active, enabled camera are passed
  // over, so the result can be null.
  for (GameObject* go : GameObject::FindGameObjectsWithTag("MainCamera"))
    for (Camera* c : go->GetComponents<Camera>())
      if (c->isActiveAndEnabled()) return c;
  return nullptr;
}

float Camera::pixelWidth() const { return static_cast<float>(Screen::width()); }
float Camera::pixelHeight() const { return static_cast<float>(Screen::height()); }

float Camera::aspect() const {
  float h = pixelHeight();
  return h > 0 ? pixelWidth() / h : 1.0f;
}

namespace {
/// Half extents of the view at distance 1 (perspective) or in world units (orthographic).
void HalfExtents(const Camera& c, float& hx, float& hy) {
  // The field of view is vertical: 90 degrees gives hy = 1, and an aspect of 2 then gives hx = 2.
  hy = c.orthographic ? c.orthographicSize : std::tan(c.fieldOfView * 0.5f * kDeg2Rad);
  hx = hy * c.aspect();
}
}  // namespace

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
  Transform* t = transform();
  Vector3 p = t->rotation().Inverse() * (world - t->position());
  float hx, hy;
  HalfExtents(*this, hx, hy);
  float d = orthographic ? 1.0f : p.z;
  // Points behind a perspective camera mirror through the centre, as projections do.
  if (!orthographic && std::fabs(d) < 1e-6f) d = d < 0 ? -1e-6f : 1e-6f;
  // With hx = 1 in perspective, a point at x = 1 and depth 2 lands at 0.5 + 0.5 * 1 / 2 = 0.75.
  // The third value is the true depth, not the adjusted d.
  return {0.5f + 0.5f * p.x / (d * hx), 0.5f + 0.5f * p.y / (d * hy), p.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 v) const {
  float hx, hy;
  HalfExtents(*this, hx, hy);
  // In perspective the offsets grow with depth, so z = 0 yields the camera's position whatever x
  // and y are.
  float d = orthographic ? 1.0f : v.z;
  Vector3 local{(v.x - 0.5f) * 2.0f * hx * d, (v.y - 0.5f) * 2.0f * hy * d, v.z};
  Transform* t = transform();
  return t->position() + t->rotation() * local;
}

Vector3 Camera::ViewportToScreenPoint(Vector3 v) const { return {v.x * pixelWidth(), v.y * pixelHeight(), v.z}; }

Vector3 Camera::ScreenToViewportPoint(Vector3 s) const {
  float w = pixelWidth(), h = pixelHeight();
  return {w > 0 ? s.x / w : 0, h > 0 ? s.y / h : 0, s.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }
Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const { return ViewportToWorldPoint(ScreenToViewportPoint(screen)); }

Ray Camera::ViewportPointToRay(Vector3 v) const {
  float hx, hy;
  HalfExtents(*this, hx, hy);
  Transform* t = transform();
  Quaternion r = t->rotation();
  float sx = (v.x - 0.5f) * 2.0f, sy = (v.y - 0.5f) * 2.0f;
  Ray ray;
  if (orthographic) {
    ray.origin = t->position() + r * Vector3{sx * hx, sy * hy, nearClipPlane};
    ray.direction = (r * Vector3::forward()).normalized();
  } else {
    Vector3 dir{sx * hx, sy * hy, 1};
    // dir has z = 1, so scaling it by nearClipPlane puts the origin on the near plane; it must not
    // be normalized before this. Distances along the ray count from that plane.
    ray.origin = t->position() + r * (dir * nearClipPlane);
    ray.direction = (r * dir).normalized();
  }
  return ray;
}

Ray Camera::ScreenPointToRay(Vector3 screen) const { return ViewportPointToRay(ScreenToViewportPoint(screen)); }

}  // namespace engine
