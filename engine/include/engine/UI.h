#pragma once
// The user interface model: rectangles on canvases, graphics, controls with bindings, and the
// event system that hit-tests pointer events against touchable graphics.
//
// Coordinates: screen positions are pixels with the origin at the bottom left, y up (Screen
// width x height). A root Canvas covers the screen; its units are screen pixels divided by the
// canvas scale factor, so a 16:9 screen is 2730 x 1536 canvas units. An element is placed by its
// RectTransform relative to its parent's rectangle; the Transform's local position adds to the
// anchored position and its local scale scales the element (and its children) about the pivot.
//
// Bindings are data in scenes and templates: {"target": "Canvas/Warn", "method": "HideLog",
// "component": "ConnectionCenter" (optional), "arg": 1 (optional int, float or text)}. A missing
// target means the control's own object. Without "arg", a slider passes its value (float) and a
// toggle its state (int 1 or 0).
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Resources.h"

namespace engine {

template <class T>
class TypeBuilder;
class Canvas;
class Graphic;

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;  ///< x, y: the bottom-left corner
  Vector2 min() const { return {x, y}; }
  Vector2 max() const { return {x + width, y + height}; }
  Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  bool Contains(Vector2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
  constexpr bool operator==(const Rect&) const = default;
};

/// Placement of a UI element in its parent's rectangle (canvas units).
class RectTransform : public Component {
 public:
  Vector2 anchoredPosition{};      ///< pivot relative to the anchor reference point
  Vector2 sizeDelta{100, 100};     ///< size beyond the anchors' span ("size" in data)
  Vector2 anchorMin{0.5f, 0.5f};   ///< fractions of the parent rectangle
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};       ///< fraction of the own rectangle

  void SetAnchoredPosition(Vector2 p) { anchoredPosition = p; }
  void SetSizeDelta(Vector2 s) { sizeDelta = s; }
  /// The own rectangle relative to the pivot, unscaled (canvas units).
  Rect rect() const;
  /// The rectangle in root canvas units (origin at the canvas' bottom left), scales applied.
  Rect GetCanvasRect() const;
  /// The rectangle in screen pixels.
  Rect GetScreenRect() const;
  /// The root canvas this element belongs to, or null.
  Canvas* rootCanvas() const;
  /// The anchored position that puts the pivot under `screenPoint`.
  Vector2 AnchoredPositionForScreenPoint(Vector2 screenPoint) const;

  static void Reflect(TypeBuilder<RectTransform>& t);

 private:
  friend struct RectMath;
};

/// Root of a UI tree: a screen-space canvas scaled to the reference size.
class Canvas : public Component {
 public:
  Vector2 referenceResolution{2730, 1536};
  float matchWidthOrHeight = 0.5f;  ///< 0 = scale by width, 1 = by height, between = blend
  int sortingOrder = 0;             ///< higher draws on top and is hit first

  /// Screen pixels per canvas unit for the current screen size.
  float scaleFactor() const;
  /// The canvas size in canvas units (the screen size divided by the scale factor).
  Vector2 size() const;
  Vector2 ScreenToCanvasPoint(Vector2 screen) const;
  Vector2 CanvasToScreenPoint(Vector2 canvas) const;
  /// True when no enabled Canvas is above this one.
  bool isRootCanvas() const;

  static void Reflect(TypeBuilder<Canvas>& t);
};

/// Something drawn on a canvas; raycastTarget graphics take touches.
class Graphic : public Component {
 public:
  Color color = Color::white();
  bool raycastTarget = true;

  RectTransform* rectTransform() const;
  /// Adds the default RectTransform when the object has none; subclasses overriding Awake call it.
  void Awake() override;

 protected:
  template <class T>
  static void ReflectGraphic(TypeBuilder<T>& t);
};

class Image : public Graphic {
 public:
  std::string spriteName;  ///< "sprite" in data: a name of the sprite catalogue
  float fillAmount = 1;    ///< 0..1
  bool preserveAspect = false;

  /// The sprite of `spriteName`, or null when it is empty or not in the catalogue.
  const Sprite* sprite() const;
  /// Null clears the sprite.
  void SetSprite(const Sprite* sprite);
  void SetSpriteName(std::string name) { spriteName = std::move(name); }
  void SetFillAmount(float f) { fillAmount = Clamp01(f); }
  /// The colour drawn: the sprite's colour tinted by `color`.
  Color drawColor() const;

  static void Reflect(TypeBuilder<Image>& t);
};

class Text : public Graphic {
 public:
  std::string text;
  int fontSize = 14;
  std::string alignment = "UpperLeft";  ///< UpperLeft ... LowerRight, as the nine anchors read

  void SetText(std::string t) { text = std::move(t); }

  static void Reflect(TypeBuilder<Text>& t);
};

/// A call of a named method, configured in data or added by code.
struct UIBinding {
  Ref<GameObject> target;   ///< null with `hasTarget` false: the control's own object
  bool hasTarget = false;
  std::string component;    ///< "" = every component of the target that has the method
  std::string method;
  MethodArg arg;            ///< Kind::None: the control's own value
};

/// The bindings of one control event plus listeners added by code. Owned by its control.
class UIEvent {
 public:
  using Listener = std::function<void(const MethodArg&)>;
  /// Adds a listener; returns an id for RemoveListener.
  int AddListener(Listener l);
  void RemoveListener(int id);
  void RemoveAllListeners() { listeners_.clear(); }
  std::vector<UIBinding> bindings;
  /// Calls every binding and listener; `value` stands in for bindings without an argument.
  void Invoke(Component& source, const MethodArg& value);

 private:
  std::vector<std::pair<int, Listener>> listeners_;
  int nextId_ = 1;
};

/// Pointer data delivered to handlers. Positions in screen pixels.
struct PointerEventData {
  int pointerId = 0;
  Vector2 position{};
  Vector2 delta{};          ///< since the previous event of this pointer
  Vector2 pressPosition{};
  Vector2 scrollDelta{};
  Ref<GameObject> pointerEnter;  ///< the topmost touchable element under the pointer
  Ref<GameObject> pointerPress;  ///< the object that took the press
  bool dragging = false;
};

struct IPointerDownHandler { virtual ~IPointerDownHandler() = default; virtual void OnPointerDown(PointerEventData& e) = 0; };
struct IPointerUpHandler { virtual ~IPointerUpHandler() = default; virtual void OnPointerUp(PointerEventData& e) = 0; };
struct IPointerClickHandler { virtual ~IPointerClickHandler() = default; virtual void OnPointerClick(PointerEventData& e) = 0; };
struct IBeginDragHandler { virtual ~IBeginDragHandler() = default; virtual void OnBeginDrag(PointerEventData& e) = 0; };
struct IDragHandler { virtual ~IDragHandler() = default; virtual void OnDrag(PointerEventData& e) = 0; };
struct IEndDragHandler { virtual ~IEndDragHandler() = default; virtual void OnEndDrag(PointerEventData& e) = 0; };
struct IScrollHandler { virtual ~IScrollHandler() = default; virtual void OnScroll(PointerEventData& e) = 0; };

/// Base of interactive controls.
class Selectable : public Component {
 public:
  bool interactable = true;
  void SetInteractable(bool v) { interactable = v; }
  /// Interactable, enabled and active.
  bool IsInteractable() const { return interactable && isActiveAndEnabled(); }
};

class Button : public Selectable, public IPointerClickHandler {
 public:
  UIEvent onClick;
  void OnPointerClick(PointerEventData& e) override;
  /// What a click does, for code and tests that press the button without a pointer.
  void Press();
  static void Reflect(TypeBuilder<Button>& t);
};

class Toggle : public Selectable, public IPointerClickHandler {
 public:
  bool isOn = true;
  Ref<Graphic> graphic;  ///< shown while on (optional)
  UIEvent onValueChanged;
  /// Changes the state and calls onValueChanged when it changed.
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);
  void OnPointerClick(PointerEventData& e) override;
  void Start() override;
  static void Reflect(TypeBuilder<Toggle>& t);

 private:
  void ShowGraphic();
};

class Slider : public Selectable, public IPointerDownHandler, public IDragHandler {
 public:
  float value = 0;
  float minValue = 0;
  float maxValue = 1;
  bool wholeNumbers = false;
  UIEvent onValueChanged;
  /// Clamps (and rounds with wholeNumbers), then calls onValueChanged when it changed.
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  /// value mapped to 0..1.
  float normalizedValue() const;
  void OnPointerDown(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  static void Reflect(TypeBuilder<Slider>& t);

 private:
  float Clamped(float v) const;
  void FromPointer(const PointerEventData& e);
};

/// Pointer events posted by the window front end or tests, delivered at the start of the next
/// frame (World::Frame calls DispatchPending). Owned by the World.
class EventSystem {
 public:
  EventSystem();
  ~EventSystem();
  /// The world's event system; aborts without a world.
  static EventSystem& current();

  /// Screen pixels, origin bottom left.
  void PostPointerDown(Vector2 screen, int pointerId = 0);
  /// Movement; a pressed pointer drags.
  void PostPointerMove(Vector2 screen, int pointerId = 0);
  void PostPointerUp(Vector2 screen, int pointerId = 0);
  /// Down and up at one point.
  void PostClick(Vector2 screen, int pointerId = 0);
  void PostScroll(Vector2 screen, Vector2 delta);
  /// The virtual stick of the keyboard (arrows/WASD): x right, y up, each -1..1.
  void PostKeyboardAxis(Vector2 axis);
  Vector2 keyboardAxis() const { return keyboardAxis_; }

  /// Delivers every event posted since the last frame.
  void DispatchPending();
  /// Touchable graphics under `screen`, topmost first (active, enabled, raycastTarget).
  std::vector<GameObject*> RaycastAll(Vector2 screen) const;
  GameObject* Raycast(Vector2 screen) const;
  /// True while `pointerId` is pressed.
  bool IsPointerDown(int pointerId = 0) const;

 private:
  struct Posted {
    enum class Kind { Down, Move, Up, Scroll, Axis } kind;
    Vector2 position, delta;
    int pointerId;
  };
  struct Pointer {
    PointerEventData data;
    Ref<GameObject> press, click, drag;
    bool down = false;
  };
  void Deliver(const Posted& p);
  std::vector<Posted> pending_;
  std::map<int, Pointer> pointers_;
  Vector2 keyboardAxis_{};
};

namespace UI {
/// Root canvases in draw order (lowest sortingOrder first, then scene order).
std::vector<Canvas*> RootCanvases();
/// Active, enabled graphics of a root canvas in draw order (later ones on top).
std::vector<Graphic*> GraphicsInDrawOrder(const Canvas& root);
}  // namespace UI

}  // namespace engine
