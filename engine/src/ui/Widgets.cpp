// Graphics, controls and their bindings.
#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/Registry.h"
#include "engine/UI.h"
#include "engine/World.h"

namespace engine {

template <>
struct FieldCodec<UIBinding> {
  // Returns an empty string on success, otherwise the error text. `out` is reset first, so keys
  // absent from the JSON get their defaults and not values from an earlier read.
  static std::string Read(const Json& v, UIBinding& out, LoadContext& ctx) {
    if (!v.is_object()) return "a binding must be an object";
    out = UIBinding{};
    for (auto& [key, value] : v.items()) {
      std::string err;
      if (key == "target") {
        // Tells an absent or null target, which means the control's own object, from a named one.
        // Invoke reports a named target that is gone instead of falling back to the control.
        out.hasTarget = !value.is_null();
        UIBinding* slot = &out;
        err = ReadObjectRef(value, ctx, [slot](GameObject* go) { slot->target = go; });
      } else if (key == "method") {
        if (!value.is_string() || value.get<std::string>().empty()) err = "expected a method name";
        else out.method = value.get<std::string>();
      } else if (key == "component") {
        if (!value.is_string()) err = "expected a component type name";
        else out.component = value.get<std::string>();
      } else if (key == "arg") {
        // The JSON spelling picks the type: 3 becomes an Int and 3.0 a Float. Null leaves the kind
        // at its default.
        if (value.is_number_integer()) out.arg = MethodArg::Int(value.get<int>());
        else if (value.is_number_float()) out.arg = MethodArg::Float(value.get<float>());
        else if (value.is_string()) out.arg = MethodArg::Text(value.get<std::string>());
        else if (!value.is_null()) err = "expected an int, a float or a text";
      } else {
        err = "unknown member";
      }
      // Reading stops at the first bad member, and the key is put in front of the message, as in
      // "arg: expected an int, a float or a text".
      if (!err.empty()) return key + ": " + err;
    }
    if (out.method.empty()) return "method: missing";
    return {};
  }
  static void Write(const UIBinding& b, Json& out, const SaveContext& ctx) {
    out = Json::object();
    // Target, component and argument are left out when unset, so Read restores the same defaults.
    // A target that was set keeps its key even if the object is gone.
    if (b.hasTarget) WriteObjectRef(b.target.get(), out["target"], ctx);
    out["method"] = b.method;
    if (!b.component.empty()) out["component"] = b.component;
    switch (b.arg.kind) {
      case MethodArg::Kind::Int: out["arg"] = b.arg.i; break;
      case MethodArg::Kind::Float: out["arg"] = b.arg.f; break;
      case MethodArg::Kind::Text: out["arg"] = b.arg.s; break;
      case MethodArg::Kind::None: break;
    }
  }
};

template <>
struct FieldCodec<UIEvent> {
  // In JSON an event is just its list of bindings. Listeners added by code are not saved.
  static std::string Read(const Json& v, UIEvent& out, LoadContext& ctx) {
    return FieldCodec<std::vector<UIBinding>>::Read(v, out.bindings, ctx);
  }
  static void Write(const UIEvent& v, Json& out, const SaveContext& ctx) {
    FieldCodec<std::vector<UIBinding>>::Write(v.bindings, out, ctx);
  }
};

// ---------------------------------------------------------------- UIEvent

int UIEvent::AddListener(Listener l) {
  listeners_.emplace_back(nextId_, std::move(l));
  // Removal never lowers the counter, so an old id cannot remove a newer listener.
  return nextId_++;
}

void UIEvent::RemoveListener(int id) {
  listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(), [id](auto& p) { return p.first == id; }),
                   listeners_.end());
}

// Runs the bindings in order, then the code listeners. A binding that fails is logged and the rest
// still run.
void UIEvent::Invoke(Component& source, const MethodArg& value) {
  // Copies and handles: a call may change the bindings or destroy the control.
  Ref<Component> self(&source);
  // Read before any call, because the source may no longer exist when an error has to name it.
  std::string sourceName = source.gameObject() ? source.gameObject()->name : std::string("?");
  std::vector<UIBinding> bindings = this->bindings;
  // Because of the copy, a listener removed during this call still runs once more, and one added
  // now waits for the next Invoke.
  auto listeners = listeners_;
  for (auto& b : bindings) {
    // A binding without a target needs the control itself. If an earlier binding destroyed it,
    // `self` is empty and the error below is logged.
    GameObject* target = b.hasTarget ? b.target.get() : (self ? self->gameObject() : nullptr);
    if (!target) {
      Log::Error("UI binding on " + sourceName + ": the target of \"" + b.method + "\" does not exist");
      continue;
    }
    // The binding's own argument wins over the event's value: when a slider reports 0.7, a binding
    // with "arg": 3 passes 3, and one without passes 0.7.
    const MethodArg& arg = b.arg.kind == MethodArg::Kind::None ? value : b.arg;
    bool handled = false;
    if (b.component.empty()) {
      handled = target->SendMessage(b.method, arg);
    } else {
      std::vector<Ref<Component>> comps;
      for (auto& c : target->components())
        if (c->typeName() == b.component) comps.emplace_back(c.get());
      // `|=` does not short-circuit, so every matching component still alive is called, even after
      // one has handled the method.
      for (auto& c : comps)
        if (c) handled |= c->Invoke(b.method, arg);
    }
    if (!handled)
      Log::Error("UI binding on " + sourceName + ": no method \"" + b.method + "\" on " + target->name +
                 (b.component.empty() ? std::string() : " (" + b.component + ")"));
  }
  for (auto& [id, l] : listeners)
    if (l) l(value);
}

// ---------------------------------------------------------------- graphics

template <class T>
void Graphic::ReflectGraphic(TypeBuilder<T>& t) {
  // `&Graphic::color` is a pointer to a member of Graphic; the cast makes it a member pointer of
  // T, the type this builder describes.
  t.Field("color", static_cast<Color T::*>(&Graphic::color))
      .Field("raycastTarget", static_cast<bool T::*>(&Graphic::raycastTarget));
}

RectTransform* Graphic::rectTransform() const { return GetComponent<RectTransform>(); }

void Graphic::Awake() {
  // A graphic needs a rectangle; an object made by code gets the default one.
  if (gameObject() && !gameObject()->GetComponent<RectTransform>()) gameObject()->AddComponent<RectTransform>();
}

void Image::Reflect(TypeBuilder<Image>& t) {
  ReflectGraphic(t);
  t.Field("sprite", &Image::spriteName).Field("fillAmount", &Image::fillAmount).Field("preserveAspect", &Image::preserveAspect);
}
TB_REGISTER_COMPONENT(Image)

const Sprite* Image::sprite() const { return spriteName.empty() ? nullptr : Resources::LoadSprite(spriteName); }

// Only the name is kept. sprite() looks the sprite up by it on each call, so the pointer passed in
// is not held.
void Image::SetSprite(const Sprite* s) { spriteName = s ? s->name : std::string(); }

Color Image::drawColor() const {
  const Sprite* s = sprite();
  Color base = s ? s->color : Color::white();
  // Multiplied channel by channel: sprite colour (1, 0.5, 0) with tint (0.5, 1, 1) draws as (0.5,
  // 0.5, 0). Without a sprite the white base leaves the tint unchanged.
  return {base.r * color.r, base.g * color.g, base.b * color.b, base.a * color.a};
}

void Text::Reflect(TypeBuilder<Text>& t) {
  ReflectGraphic(t);
  t.Field("text", &Text::text).Field("fontSize", &Text::fontSize).Field("alignment", &Text::alignment);
}
TB_REGISTER_COMPONENT(Text)

// ---------------------------------------------------------------- controls

void Button::Reflect(TypeBuilder<Button>& t) {
  t.Field("interactable", static_cast<bool Button::*>(&Selectable::interactable)).Field("onClick", &Button::onClick);
  t.Method("Press", &Button::Press);
}
TB_REGISTER_COMPONENT(Button)

void Button::OnPointerClick(PointerEventData&) { Press(); }

void Button::Press() {
  // The interactable check sits here and not in OnPointerClick, so a press made by code obeys it
  // too.
  if (IsInteractable()) onClick.Invoke(*this, {});
}

void Toggle::Reflect(TypeBuilder<Toggle>& t) {
  t.Field("interactable", static_cast<bool Toggle::*>(&Selectable::interactable))
      .Field("isOn", &Toggle::isOn)
      .Field("graphic", &Toggle::graphic)
      .Field("onValueChanged", &Toggle::onValueChanged);
}
TB_REGISTER_COMPONENT(Toggle)

void Toggle::SetIsOn(bool on) {
  // Setting the present state raises no event, so a listener that sets the same state again does
  // not start a loop.
  if (on == isOn) return;
  isOn = on;
  // State and graphic are brought up to date before the event, so listeners see the new state.
  // Invoke comes last because a listener may destroy this toggle.
  ShowGraphic();
  onValueChanged.Invoke(*this, MethodArg::Int(on ? 1 : 0));
}

void Toggle::SetIsOnWithoutNotify(bool on) {
  // No early return here: the graphic is refreshed even if the state is unchanged.
  isOn = on;
  ShowGraphic();
}

void Toggle::OnPointerClick(PointerEventData&) {
  if (IsInteractable()) SetIsOn(!isOn);
}

// Loading writes isOn directly, without SetIsOn, so the graphic is matched to it once here.
void Toggle::Start() { ShowGraphic(); }

void Toggle::ShowGraphic() {
  // Switches the graphic component, not its object, and does nothing when no graphic is set.
  if (Graphic* g = graphic.get()) g->SetEnabled(isOn);
}

void Slider::Reflect(TypeBuilder<Slider>& t) {
  t.Field("interactable", static_cast<bool Slider::*>(&Selectable::interactable))
      .Field("value", &Slider::value)
      .Field("minValue", &Slider::minValue)
      .Field("maxValue", &Slider::maxValue)
      .Field("wholeNumbers", &Slider::wholeNumbers)
      .Field("onValueChanged", &Slider::onValueChanged);
}
TB_REGISTER_COMPONENT(Slider)

float Slider::Clamped(float v) const {
  // The bounds may be given in reverse, for a slider running from 10 down to 0.
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  v = Clamp(v, lo, hi);
  return wholeNumbers ? std::round(v) : v;
}

void Slider::SetValue(float v) {
  float nv = Clamped(v);
  // Compared after clamping, so dragging on past an end raises no further events.
  if (nv == value) return;
  value = nv;
  onValueChanged.Invoke(*this, MethodArg::Float(value));
}

void Slider::SetValueWithoutNotify(float v) { value = Clamped(v); }

float Slider::normalizedValue() const {
  if (maxValue == minValue) return 0;
  // Also works for reversed bounds: min 10, max 0 and value 7.5 give -2.5 / -10 = 0.25.
  return Clamp01((value - minValue) / (maxValue - minValue));
}

void Slider::FromPointer(const PointerEventData& e) {
  if (!IsInteractable()) return;
  RectTransform* rt = GetComponent<RectTransform>();
  if (!rt) return;
  Rect r = rt->GetScreenRect();
  if (r.width <= 0) return;
  // Pointer and rectangle are both in screen pixels. With r.x = 100, width 200 and the pointer at
  // 150, the fraction is 0.25; on a range of 0 to 10 that is 2.5, which wholeNumbers rounds to 3.
  // Clamp01 holds the end value when the pointer leaves the track.
  SetValue(Lerp(minValue, maxValue, Clamp01((e.position.x - r.x) / r.width)));
}

// The press already sets the value, without waiting for the drag threshold; OnDrag then follows
// the pointer.
void Slider::OnPointerDown(PointerEventData& e) { FromPointer(e); }
void Slider::OnDrag(PointerEventData& e) { FromPointer(e); }

}  // namespace engine
