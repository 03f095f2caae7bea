#pragma once
// Cameras: a view from the object's transform (looking along its +z, y up), a perspective or
// orthographic projection over the whole screen, and the image-effect switches the window
// renderer honours. Screen points are pixels with the origin at the bottom left; viewport points
// run 0..1; the z of a projected point is its distance in front of the camera in world units.
#include "engine/GameObject.h"

namespace engine {

template <class T>
class TypeBuilder;

/// A half-line: origin and unit direction.
struct Ray {
  Vector3 origin{};
  Vector3 direction{0, 0, 1};
  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera : public Component {
 public:
  float fieldOfView = 60;  ///< vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  bool orthographic = false;
  float orthographicSize = 5;  ///< half the view height in world units
  float depth = 0;             ///< cameras draw in increasing depth
  int cullingMask = -1;        ///< layers drawn, one bit per layer
  Color backgroundColor{0.19f, 0.3f, 0.47f, 1};

  // Image effects; the window renderer draws them, headless runs only keep the switches.
  bool blur = false;
  bool outline = false;
  bool vignette = false;
  float vignettePower = 0;      ///< 0 = none
  Color vignetteColor = Color::black();

  /// The first enabled camera on an active object tagged "MainCamera", or null.
  static Camera* main();

  /// Screen width / height.
  float aspect() const;
  float pixelWidth() const;
  float pixelHeight() const;

  Vector3 WorldToViewportPoint(Vector3 world) const;
  Vector3 WorldToScreenPoint(Vector3 world) const;
  /// Inverse of WorldToViewportPoint: z is the distance in front of the camera.
  Vector3 ViewportToWorldPoint(Vector3 viewport) const;
  Vector3 ScreenToWorldPoint(Vector3 screen) const;
  Vector3 ScreenToViewportPoint(Vector3 screen) const;
  Vector3 ViewportToScreenPoint(Vector3 viewport) const;
  /// The ray from the near plane through the screen point, into the scene.
  Ray ScreenPointToRay(Vector3 screen) const;
  Ray ViewportPointToRay(Vector3 viewport) const;

  static void Reflect(TypeBuilder<Camera>& t);
};

}  // namespace engine
