/*
 * Animates a camera's vignette power and colour. OnEnable and Close only set the `_start` and
 * `_end` flags; Update does the fading, advances the colour cycle and copies the results to the
 * camera. When the fade-out reaches 0, Update disables the component.
 */
#include "fx/Vignette.h"

#include <algorithm>

#include "engine/Camera.h"
#include "fx/ColorCycle.h"

void Vignette::Reflect(engine::TypeBuilder<Vignette>& t) {
  t.Field("curShader", &Vignette::curShader)
      .Field("VignettePower", &Vignette::VignettePower)
      .Field("_color", &Vignette::_color)
      .Field("_color1", &Vignette::_color1)
      .Field("_color2", &Vignette::_color2)
      .Method("Close", &Vignette::Close);
}
TB_REGISTER_COMPONENT(Vignette)

void Vignette::Start() { _colorCurrent = _color; }

void Vignette::OnEnable() {
  VignettePower = 0;
  _start = true;
  _end = false;
}

void Vignette::Close() {
  // Clearing `_start` stops a running fade-in from cancelling the fade-out, which then begins at
  // the power reached so far.
  _start = false;
  _end = true;
}

void Vignette::Update() {
  if (_start) {
    VignettePower += kStep;
    if (VignettePower >= kOpen) VignettePower = kOpen, _start = false;
  }
  if (_end) {
    VignettePower -= kStep;
    if (VignettePower <= 0) {
      VignettePower = 0;
      _end = false;
      SetEnabled(false);
    }
  }
  VignettePower = std::clamp(VignettePower, 0.0f, kMaxPower);
  // `_frame` is not reset on enabling, so the colour cycle resumes where it stopped.
  _colorCurrent = fx::CycleColor(_frame, _color, _color1, _color2, _colorCurrent);
  // This also runs in the update that disables the component; the isActiveAndEnabled test then
  // keeps the vignette off.
  if (engine::Camera* cam = GetComponent<engine::Camera>()) {
    // Without a shader the image passes unchanged.
    cam->vignette = !curShader.empty() && isActiveAndEnabled();
    cam->vignettePower = VignettePower;
    cam->vignetteColor = _colorCurrent;
  }
}

void Vignette::OnDisable() {
  if (engine::Camera* cam = GetComponent<engine::Camera>()) {
    cam->vignette = false;
    cam->vignettePower = 0;
  }
}
