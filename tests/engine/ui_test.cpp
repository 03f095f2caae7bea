// UI model: layout, hit testing, pointer delivery and data bindings.
#include <gtest/gtest.h>

#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/Registry.h"
#include "engine/Resources.h"
#include "engine/Template.h"
#include "engine/UI.h"
#include "engine/World.h"
#include "support/EngineTest.h"

using namespace engine;

namespace {

// Builds canvases in code or loads them from test content, queues pointer and keyboard input on
// world->events(), and steps a frame to have it delivered. Results come back through recording
// components: this one is called by method name from bindings, while PointerLog receives the
// pointer interfaces directly. UiTest sets a screen size at which offsets from Center() are both
// pixels and canvas units. Layout and hit tests can be read straight after a change, but posted
// input needs world->Frame() first.
class UiProbe : public Component {
 public:
  std::vector<std::string> calls;
  void Record(const std::string& s) { calls.push_back(s); }
  // std::to_string writes six decimals, so four characters keep two of them for values from 0 up
  // to 10: 0.2 becomes "0.200000" and is recorded as "f0.20". Digits are cut, not rounded.
  void RecordFloat(float f) { calls.push_back("f" + std::to_string(f).substr(0, 4)); }
  void RecordInt(int i) { calls.push_back("i" + std::to_string(i)); }
  static void Reflect(TypeBuilder<UiProbe>& t) {
    // Bindings look methods up by these strings, so renaming one here breaks the content that
    // refers to it.
    t.Method("Record", &UiProbe::Record).Method("RecordFloat", &UiProbe::RecordFloat).Method("RecordInt", &UiProbe::RecordInt);
  }
};
TB_REGISTER_COMPONENT(UiProbe)

/// Records the pointer calls it gets, as a joystick knob would take them.
class PointerLog : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerClickHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
 public:
  std::vector<std::string> calls;
  Vector2 lastPosition;
  void OnPointerDown(PointerEventData& e) override { Add("down", e); }
  void OnPointerUp(PointerEventData& e) override { Add("up", e); }
  void OnPointerClick(PointerEventData& e) override { Add("click", e); }
  void OnBeginDrag(PointerEventData& e) override { Add("begin", e); }
  void OnDrag(PointerEventData& e) override { Add("drag", e); }
  void OnEndDrag(PointerEventData& e) override { Add("end", e); }
  // A vertical delta of zero would be recorded as "scroll-".
  void OnScroll(PointerEventData& e) override { Add(e.scrollDelta.y > 0 ? "scroll+" : "scroll-", e); }

 private:
  void Add(const char* what, const PointerEventData& e) {
    calls.push_back(what);
    // Overwritten by each event, so it holds the position of the latest one.
    lastPosition = e.position;
  }
};

class UiTest : public tbtest::EngineContentTest {
 protected:
  void SetUp() override {
    EngineContentTest::SetUp();
    // One canvas unit per pixel, so the cases read in canvas units.
    Screen::SetSize(2730, 1536);
  }

  GameObject* MakeCanvas() {
    GameObject* c = GameObject::Create("Canvas");
    c->AddComponent<Canvas>();
    return c;
  }
  /// A centre-anchored image of `size` at `pos` (canvas units from the parent's centre).
  Image* MakeImage(const char* name, Transform* parent, Vector2 pos, Vector2 size) {
    GameObject* go = GameObject::Create(name, parent);
    auto* rt = go->AddComponent<RectTransform>();
    // Anchors and pivot keep their centred defaults; a test that needs others changes them on the
    // returned image.
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    return go->AddComponent<Image>();
  }
  static Vector2 Center() { return {1365, 768}; }
  std::string HitName(Vector2 p) {
    GameObject* g = world->events().Raycast(p);
    // A miss becomes "-", so the case tables can expect it like a name.
    return g ? g->name : "-";
  }
};

TEST_F(UiTest, CanvasScalesToTheReferenceSize) {
  struct Case {
    int w, h;
    float scale;
    Vector2 size;
  };
  // The canvas size is the screen size divided by the scale, as in 5460 / 1.41421 = 3860.8. For
  // 1920x1080 the width ratio is 0.7033 and the height ratio 0.7031; the blend lies between them,
  // and the tolerances cover the difference.
  const Case cases[] = {
      {2730, 1536, 1.0f, {2730, 1536}},
      {1365, 768, 0.5f, {2730, 1536}},
      {1920, 1080, 1920.0f / 2730.0f, {2730, 1535.6f}},
      // Twice as wide, same height: the log blend scales by sqrt(2).
      {5460, 1536, 1.41421f, {3860.8f, 1086.1f}},
  };
  // One canvas serves every row, so its scale has to follow the current screen size without a
  // frame in between.
  GameObject* c = MakeCanvas();
  for (const Case& k : cases) {
    Screen::SetSize(k.w, k.h);
    SCOPED_TRACE(std::to_string(k.w) + "x" + std::to_string(k.h));
    EXPECT_NEAR(c->GetComponent<Canvas>()->scaleFactor(), k.scale, 1e-3);
    EXPECT_NEAR(c->GetComponent<Canvas>()->size().x, k.size.x, 0.5);
    EXPECT_NEAR(c->GetComponent<Canvas>()->size().y, k.size.y, 0.5);
  }
}

TEST_F(UiTest, RectTransformPlacesElementsByAnchorsPivotAndScale) {
  GameObject* c = MakeCanvas();
  Image* panel = MakeImage("Panel", c->transform(), {100, 50}, {1000, 600});
  auto* prt = panel->rectTransform();
  // The rectangle starts at its bottom-left corner: the screen centre plus the anchored position
  // minus half the size, which gives (965, 518).
  EXPECT_EQ(prt->GetScreenRect(), (Rect{1365 + 100 - 500, 768 + 50 - 300, 1000, 600}));

  struct Case {
    const char* name;
    Vector2 anchorMin, anchorMax, pivot, pos, size;
    Vector3 scale;
    Rect expected;  // relative to the panel's bottom-left corner
  };
  // When the anchors are apart, the size is added to the span between them: stretching over the
  // 1000 x 600 panel with (-40, -20) gives 960 x 580, centred with margins of 20 and 10. When they
  // coincide, it is the size itself. Scale works about the pivot: 100 x 100 scaled by (2, 0.5)
  // becomes 200 x 50 around the panel centre (500, 300), so its corner is at (400, 275).
  const Case cases[] = {
      {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100}, {1, 1, 1}, {450, 250, 100, 100}},
      {"bottom-left pivot", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, {1, 1, 1}, {10, 20, 100, 50}},
      {"stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -20}, {1, 1, 1}, {20, 10, 960, 580}},
      {"top-right corner", {1, 1}, {1, 1}, {1, 1}, {0, 0}, {200, 100}, {1, 1, 1}, {800, 500, 200, 100}},
      {"scaled about the pivot", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100}, {2, 0.5f, 1}, {400, 275, 200, 50}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Image* img = MakeImage("Child", panel->transform(), k.pos, k.size);
    auto* rt = img->rectTransform();
    // These are set after the image exists and are read back without a frame, so GetScreenRect has
    // to work from the current values.
    rt->anchorMin = k.anchorMin;
    rt->anchorMax = k.anchorMax;
    rt->pivot = k.pivot;
    img->transform()->SetLocalScale(k.scale);
    Rect r = rt->GetScreenRect();
    Rect base = prt->GetScreenRect();
    EXPECT_NEAR(r.x - base.x, k.expected.x, 1e-3);
    EXPECT_NEAR(r.y - base.y, k.expected.y, 1e-3);
    EXPECT_NEAR(r.width, k.expected.width, 1e-3);
    EXPECT_NEAR(r.height, k.expected.height, 1e-3);
    // The anchored position found for a screen point puts the pivot there.
    Vector2 target{base.x + 300, base.y + 200};
    rt->anchoredPosition = rt->AnchoredPositionForScreenPoint(target);
    Rect moved = rt->GetScreenRect();
    // The pivot's screen position is the corner plus the pivot's share of the scaled size. With
    // pivot 0 that is the left edge; with pivot 1 and a width of 200 it is moved.x + 200.
    EXPECT_NEAR(moved.x + moved.width * k.pivot.x, target.x, 1e-2);
    EXPECT_NEAR(moved.y + moved.height * k.pivot.y, target.y, 1e-2);
    Destroy(img->gameObject());
    world->Frame();
  }
}

TEST_F(UiTest, HitTestFindsTheTopmostLiveTouchableGraphic) {
  GameObject* c = MakeCanvas();
  MakeImage("Back", c->transform(), {0, 0}, {1000, 1000});
  MakeImage("Front", c->transform(), {200, 0}, {200, 200});
  // The next three images each lie over Back and drop out in a different way: inactive object,
  // raycastTarget off, disabled component. A hit at their centres has to fall through to Back.
  MakeImage("Hidden", c->transform(), {-200, 0}, {200, 200})->gameObject()->SetActive(false);
  MakeImage("NoRay", c->transform(), {0, 200}, {200, 200})->raycastTarget = false;
  MakeImage("Off", c->transform(), {0, -200}, {200, 200})->SetEnabled(false);
  // Holder covers -350 to -250 on both axes and its child -325 to -275, so the point (-340, -340)
  // hits the parent alone.
  Image* child = MakeImage("FrontChild", MakeImage("Holder", c->transform(), {-300, -300}, {100, 100})->transform(), {0, 0}, {50, 50});
  Text* label = GameObject::Create("Label", c->transform())->AddComponent<Text>();
  world->Frame();  // the label gets its rectangle when it wakes
  label->rectTransform()->anchoredPosition = {400, 400};

  struct Case {
    Vector2 offset;
    const char* expected;
  };
  // Among siblings the later one is on top, which is why Front and Label win over Back. Back
  // reaches 500 units from the centre, so (900, 0) misses everything.
  const Case cases[] = {
      {{200, 0}, "Front"},     {{-200, 0}, "Back"},       {{0, 200}, "Back"}, {{0, -200}, "Back"},
      {{-300, -300}, "FrontChild"}, {{-340, -340}, "Holder"}, {{400, 400}, "Label"}, {{900, 0}, "-"},
  };
  for (const Case& k : cases) EXPECT_EQ(HitName(Center() + k.offset), k.expected) << k.offset.x << "," << k.offset.y;

  // The list runs from the topmost down: the child, then its parent Holder, then Back.
  auto all = world->events().RaycastAll(Center() + Vector2{-300, -300});
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0], child->gameObject());
  EXPECT_EQ(all[2]->name, "Back");

  // A later canvas with a higher sorting order is hit first; a disabled canvas not at all.
  GameObject* top = MakeCanvas();
  top->name = "Top";
  top->GetComponent<Canvas>()->sortingOrder = 5;
  MakeImage("Overlay", top->transform(), {200, 0}, {50, 50});
  // Overlay sits right above Front, so disabling its canvas has to bring Front back at the same
  // point.
  EXPECT_EQ(HitName(Center() + Vector2{200, 0}), "Overlay");
  top->GetComponent<Canvas>()->SetEnabled(false);
  EXPECT_EQ(HitName(Center() + Vector2{200, 0}), "Front");
  // With this canvas inactive and the other one disabled, no graphic is left to hit.
  c->SetActive(false);
  EXPECT_EQ(HitName(Center()), "-");
}

TEST_F(UiTest, PointerPressDragAndReleaseReachTheHandlerTheyStartedOn) {
  GameObject* c = MakeCanvas();
  Image* knob = MakeImage("Knob", c->transform(), {0, 0}, {200, 200});
  auto* log = knob->gameObject()->AddComponent<PointerLog>();
  EventSystem& es = world->events();

  es.PostPointerDown(Center());
  EXPECT_TRUE(log->calls.empty()) << "events wait for the next frame";
  world->Frame();
  EXPECT_TRUE(es.IsPointerDown());
  es.PostPointerMove(Center() + Vector2{4, 0});  // below the drag threshold
  es.PostPointerMove(Center() + Vector2{60, 0});
  es.PostPointerMove(Center() + Vector2{500, 0});  // off the knob: still its drag
  es.PostPointerUp(Center() + Vector2{500, 0});
  world->Frame();
  // The 4 unit move produces no call. The move to 60 passes the threshold and gives both "begin"
  // and "drag", and the one to 500 gives another "drag". The release sends "up" before "end", and
  // no click follows.
  EXPECT_EQ(log->calls, (std::vector<std::string>{"down", "begin", "drag", "drag", "up", "end"}));
  EXPECT_EQ(log->lastPosition, (Center() + Vector2{500, 0}));

  log->calls.clear();
  // One posted click arrives as three calls: down, up and click.
  es.PostClick(Center() + Vector2{10, 10});
  es.PostScroll(Center(), {0, 1});
  // The knob reaches 100 units from the centre, so this scroll must leave no entry in the log.
  es.PostScroll(Center() + Vector2{900, 0}, {0, 1});  // over nothing
  world->Frame();
  EXPECT_EQ(log->calls, (std::vector<std::string>{"down", "up", "click", "scroll+"}));

  // Handlers on a disabled component are skipped.
  log->calls.clear();
  log->SetEnabled(false);
  es.PostClick(Center());
  world->Frame();
  EXPECT_TRUE(log->calls.empty());
}

TEST_F(UiTest, ButtonClicksBubbleFromChildrenAndRespectInteractable) {
  GameObject* c = MakeCanvas();
  Image* img = MakeImage("Btn", c->transform(), {0, 0}, {300, 100});
  auto* button = img->gameObject()->AddComponent<Button>();
  // The icon covers the middle of the button and takes the hit there, so a click at the centre has
  // to travel up to the parent.
  MakeImage("Icon", img->transform(), {0, 0}, {50, 50});
  int clicks = 0;
  int id = button->onClick.AddListener([&](const MethodArg&) { ++clicks; });

  struct Case {
    bool interactable;
    Vector2 down, up;
    int expected;
  };
  // The button reaches 150 units to each side. The second row moves 280 units between press and
  // release, far more than the 60 that began a drag on the knob, and still counts as a click
  // because both ends are on the button. The third is released at 400, outside it.
  const Case cases[] = {
      {true, {0, 0}, {0, 0}, 1},       // on the icon: bubbles to the button
      {true, {140, 0}, {-140, 0}, 1},  // moved within the button
      {true, {0, 0}, {400, 0}, 0},     // released elsewhere
      {false, {0, 0}, {0, 0}, 0},
  };
  for (const Case& k : cases) {
    clicks = 0;
    button->interactable = k.interactable;
    world->events().PostPointerDown(Center() + k.down);
    world->events().PostPointerUp(Center() + k.up);
    world->Frame();
    EXPECT_EQ(clicks, k.expected) << k.interactable << " " << k.up.x;
  }
  // Made interactable again first, so that zero clicks can be put down to the removed listener.
  button->interactable = true;
  button->onClick.RemoveListener(id);
  world->events().PostClick(Center());
  world->Frame();
  EXPECT_EQ(clicks, 0);
}

TEST_F(UiTest, SceneBindingsCallNamedMethodsWithTheirArguments) {
  LogCapture log;
  ASSERT_TRUE(world->LoadSceneNow("UiBindings"));
  auto* receiver = GameObject::Find("Canvas/Receiver")->GetComponent<UiProbe>();
  auto* own = GameObject::Find("Canvas/Own")->GetComponent<UiProbe>();
  EventSystem& es = world->events();

  es.PostClick(Center() + Vector2{-800, 0});    // the "OK" label inside the button
  es.PostClick(Center() + Vector2{-800, 300});  // not interactable
  es.PostClick(Center() + Vector2{0, 400});     // bound to its own object, and to a missing Image method
  world->Frame();
  // A single "ok" also shows that the click on the non-interactable button called nothing.
  EXPECT_EQ(receiver->calls, std::vector<std::string>{"ok"});
  EXPECT_EQ(own->calls, std::vector<std::string>{"own"});
  // A binding whose method is missing is logged, and the other binding on the same button still
  // runs, as "own" shows.
  EXPECT_TRUE(log.Contains("no method \"Record\" on Receiver (Image)"));

  // The slider passes its value; pressing it at three quarters of its width sets 0.75.
  receiver->calls.clear();
  auto* slider = GameObject::Find("Canvas/Volume")->GetComponent<Slider>();
  slider->SetValue(0.2f);
  slider->SetValue(0.2f);  // unchanged: no call
  slider->SetValue(7);     // clamped
  es.PostPointerDown(Center() + Vector2{100, 0});
  es.PostPointerUp(Center() + Vector2{100, 0});
  world->Frame();
  // The three calls come from 0.2, from 7 clamped to 1, and from the press. Repeating 0.2 and
  // releasing at the pressed point add none.
  EXPECT_EQ(receiver->calls, (std::vector<std::string>{"f0.20", "f1.00", "f0.75"}));

  // The toggle passes its state unless the binding has its own argument; its graphic follows.
  receiver->calls.clear();
  auto* toggle = GameObject::Find("Canvas/Mute")->GetComponent<Toggle>();
  auto* check = GameObject::Find("Canvas/Mute/Check")->GetComponent<Image>();
  EXPECT_TRUE(check->enabled());
  es.PostClick(Center() + Vector2{600, 0});
  world->Frame();
  EXPECT_FALSE(toggle->isOn);
  EXPECT_FALSE(check->enabled());
  // This switches the state and the check graphic back on. The call list is compared afterwards,
  // so it would show a notification sent by mistake.
  toggle->SetIsOnWithoutNotify(true);
  // The click turned the toggle off, so one binding receives 0, while the other passes its own
  // argument 42 in place of the state.
  EXPECT_EQ(receiver->calls, (std::vector<std::string>{"i0", "i42"}));
  EXPECT_TRUE(check->enabled());

  // The image took its sprite's colour from the catalogue.
  auto* ok = GameObject::Find("Canvas/Ok")->GetComponent<Image>();
  ASSERT_NE(ok->sprite(), nullptr);
  EXPECT_EQ(ok->drawColor(), (Color{0.2f, 0.4f, 0.6f, 1}));
  EXPECT_EQ(GameObject::Find("Canvas/Ok/Label")->GetComponent<Text>()->text, "OK");
}

TEST_F(UiTest, TemplateBindingsPointIntoEachCopy) {
  GameObject* c = MakeCanvas();
  const Template* dialog = Resources::LoadTemplate("Test/Dialog");
  ASSERT_NE(dialog, nullptr);
  GameObject* a = Instantiate(*dialog, c->transform());
  GameObject* b = Instantiate(*dialog, c->transform());
  ASSERT_TRUE(a && b);
  // The copies are moved 500 units down and up while the first stays put, so that each click lands
  // on the intended Close button.
  b->GetComponent<RectTransform>()->anchoredPosition = {0, -500};
  // Copied from a live object and not from the template, so its bindings have to be redirected
  // from b to the new copy.
  GameObject* copy = Instantiate(*b, c->transform());
  copy->GetComponent<RectTransform>()->anchoredPosition = {0, 500};

  world->events().PostClick(Center() + Vector2{250, 150 - 500});
  world->events().PostClick(Center() + Vector2{250, 150 + 500});
  world->Frame();
  EXPECT_TRUE(a->GetComponent<UiProbe>()->calls.empty());
  EXPECT_EQ(b->GetComponent<UiProbe>()->calls, std::vector<std::string>{"close"});
  // Had the copy kept pointing at its source, b would hold two "close" entries and this list would
  // be empty.
  EXPECT_EQ(copy->GetComponent<UiProbe>()->calls, std::vector<std::string>{"close"});

  // A destroyed target is reported, not called.
  LogCapture log;
  GameObject* outsider = GameObject::Create("Outsider");
  outsider->AddComponent<UiProbe>();
  auto* btn = a->transform()->Find("Close")->gameObject()->GetComponent<Button>();
  // The added binding joins the one from the template, so a single press has to deal with both a
  // live and a dead target.
  btn->onClick.bindings.push_back({outsider, true, "", "Record", MethodArg::Text("x")});
  Destroy(outsider);
  // The frame lets the destruction take effect before the button is pressed.
  world->Frame();
  btn->Press();
  // The dead target does not stop the button's own binding, which still records its "close".
  EXPECT_EQ(a->GetComponent<UiProbe>()->calls, std::vector<std::string>{"close"});
  EXPECT_TRUE(log.Contains("does not exist"));
}

TEST_F(UiTest, MalformedBindingIsALoadErrorNamingTheFile) {
  LogCapture log;
  // The template pointer is dereferenced here, so the failure is expected from Instantiate, which
  // returns null instead of a half-built object.
  EXPECT_EQ(Instantiate(*Resources::LoadTemplate("Test/BadBinding")), nullptr);
  EXPECT_TRUE(log.Contains("BadBinding.json"));
  // The message has to quote the faulty word as well as the file, so that it can be found in the
  // content.
  EXPECT_TRUE(log.Contains("methd"));
}

TEST_F(UiTest, KeyboardAxisChangesAtTheNextFrame) {
  world->events().PostKeyboardAxis({1, 0});
  // Posting alone changes nothing: the axis follows the same rule as pointer events and takes its
  // new value when the frame runs.
  EXPECT_EQ(world->events().keyboardAxis(), (Vector2{0, 0}));
  world->Frame();
  EXPECT_EQ(world->events().keyboardAxis(), (Vector2{1, 0}));
}

}  // namespace
