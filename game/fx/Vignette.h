#pragma once
// A pulsing coloured vignette on the camera it sits on: fades in when enabled, cycles its colour
// over 90 frames, fades out after Close and then switches itself off.
#include <string>

#include "engine/GameObject.h"
#include "engine/Registry.h"

class Vignette : public engine::Component {
 public:
  static constexpr float kStep = 0.05f;  ///< power change per frame
  static constexpr float kOpen = 1.2f;   ///< power at the end of the fade-in
  static constexpr float kMaxPower = 6;

  void Start() override;
  void OnEnable() override;
  void Update() override;
  void OnDisable() override;
  /// Starts the fade-out.
  void Close();
  static void Reflect(engine::TypeBuilder<Vignette>& t);

  /// Name of the vignette shader; empty draws the image unchanged.
  std::string curShader = "Vignette";
  float VignettePower = 5;
  engine::Color _color = engine::Color::black(), _color1 = engine::Color::black(), _color2 = engine::Color::black();
  engine::Color _colorCurrent = engine::Color::black();
  bool _start = false, _end = false;
  int _frame = 0;
};
