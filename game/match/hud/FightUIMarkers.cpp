// Screen-edge markers of off-screen characters and time rounds over characters.
#include <algorithm>

#include "character/Person.h"
#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/Log.h"
#include "engine/Template.h"
#include "engine/World.h"
#include "match/hud/FightUI.h"
#include "resources/IOCom.h"
#include "room/Room.h"

using engine::GameObject;
using engine::Transform;
using engine::Vector3;

namespace {

// Null without a room, and also when the room's Self() is no Person. CheckVisibility then skips
// nobody, and UpdateMarkers parks its markers.
Person* LocalPerson() {
  Room* room = Room::Instance();
  return room ? dynamic_cast<Person*>(room->Self()) : nullptr;
}

/// A marker that must not be seen: parked far outside the canvas, and hidden too, so that it is
/// no element of the window while parked. The next placement shows it again.
void Park(GameObject& mark) {
  mark.transform()->SetLocalPosition({FightUI::kPark, 0, 0});
  mark.SetActive(false);
}

// Only scales and never shifts, so it suits offsets measured from the screen centre: on a screen
// twice as wide as the canvas, an x of 300 becomes 150.
Vector3 ToCanvas(Vector3 p) {
  const float w = static_cast<float>(engine::Screen::width()), h = static_cast<float>(engine::Screen::height());
  return {p.x * FightUI::kCanvasWidth / w, p.y * FightUI::kCanvasHeight / h, 0};
}

}  // namespace

// Sets two rectangles in pixels from the screen centre: the Check corners lie on the screen edge,
// the others are drawn in by a and b. At 1820 x 1024 both insets are about 100, so _pruCheck is
// (910, 512) and _pru about (810, 412). The corners keep fitting that screen size until the next
// call.
void FightUI::InitCorners() {
  const int w = engine::Screen::width(), h = engine::Screen::height();
  // The halves are cut to whole pixels as in FromCentre, so corners and projected points share one
  // origin; a width of 1365 gives 682 in both.
  const float hw = static_cast<float>(w / 2), hh = static_cast<float>(h / 2);
  const float a = 0.054945055f * w, b = 0.09765625f * h;
  _pld = {a - hw, b - hh, 0};
  _plu = {a - hw, hh - b, 0};
  _prd = {hw - a, b - hh, 0};
  _pru = {hw - a, hh - b, 0};
  _pldCheck = {-hw, -hh, 0};
  _pluCheck = {-hw, hh, 0};
  _prdCheck = {hw, -hh, 0};
  _pruCheck = {hw, hh, 0};
}

// Depth is dropped because the crossing tests use x and y alone. Without a camera the result is a
// default vector.
Vector3 FightUI::FromCentre(Vector3 world) const {
  engine::Camera* cam = CAMERA();
  if (!cam) return {};
  Vector3 p = cam->WorldToScreenPoint(world);
  return {p.x - static_cast<float>(engine::Screen::width() / 2), p.y - static_cast<float>(engine::Screen::height() / 2), 0};
}

// ------------------------------------------------------------------ markers

void FightUI::FixedUpdate() {
  _currentTime += engine::Time::fixedDeltaTime();
  // The timer is not reset while there is no room. It keeps growing, so once the interval has
  // passed the check runs on the first fixed step that finds a room.
  if (_currentTime <= _checkPosTime || !Room::Instance()) return;
  _currentTime = 0;
  CheckVisibility();
}

// Someone who is not ISLOOKED loses the marker wherever they stand. The two handlers change
// _sighDic and not the dictionary walked here, and repeating the same answer for a person has no
// further effect.
void FightUI::CheckVisibility() {
  Room* room = Room::Instance();
  engine::Camera* cam = CAMERA();
  if (!room || !cam) return;
  Person* self = LocalPerson();
  const float w = static_cast<float>(engine::Screen::width()), h = static_cast<float>(engine::Screen::height());
  for (auto& [uid, record] : room->_personDic) {
    Person* person = dynamic_cast<Person*>(record.script.get());
    if (!person || person == self) continue;
    if (!person->ISLOOKED()) {
      OnVisible(person);
      continue;
    }
    Vector3 p = cam->WorldToScreenPoint(person->transform()->position() + Vector3{0, kHeadRaise, 0});
    // The bounds are inclusive: a raised point exactly at x = w still counts as visible.
    if (p.x >= 0 && p.x <= w && p.y >= 0 && p.y <= h) OnVisible(person);
    else OnInvisible(person);
  }
}

void FightUI::OnInvisible(Person* person) {
  if (_destroying || !person) return;
  // Each check comes here again for a person who is still off screen; without this test every
  // check would add another marker.
  for (auto& m : _sighDic)
    if (m.person.get() == person) return;
  GameObject* mark = engine::Instantiate(person->ISGHOST() ? _ghostBase : _peopleBase, transform());
  if (!mark) {
    engine::Log::Error("FightUI: the marker template cannot be loaded");
    return;
  }
  if (!person->ISGHOST() && mark->transform()->childCount() > 0)
    if (auto* head = mark->transform()->GetChild(0)->gameObject()->GetComponent<engine::Image>())
      head->SetSprite(IOCom::Instace().LoadSprite(person->SKIN().head2));
  mark->transform()->SetLocalRotation(engine::Quaternion::identity());
  mark->transform()->SetLocalScale(Vector3::one());
  // Parked until the next placement puts it on the border.
  Park(*mark);
  // The entry can outlast the person or the mark it refers to, which is why UpdateMarkers tests
  // both for null.
  _sighDic.push_back({person, mark->GetComponent<engine::RectTransform>()});
}

void FightUI::OnVisible(Person* person) {
  auto it = std::find_if(_sighDic.begin(), _sighDic.end(), [&](const Marker& m) { return m.person.get() == person; });
  if (it == _sighDic.end()) return;
  // The mark may be gone already; the entry is erased either way, so none is left over for this
  // person.
  if (engine::RectTransform* mark = it->mark.get()) engine::Destroy(mark->gameObject());
  _sighDic.erase(it);
}

// Returns false at the first marked person whose line from the local person crosses no screen
// edge; the entries after it keep their place until a later pass.
bool FightUI::UpdateMarkers() {
  if (_sighDic.empty()) return true;
  // Lets every second call through while there are markers: after a pass the counter is 1, the
  // next call makes it 0 and returns, the one after makes it -1 and places them.
  if (--_fixedNum >= 0) return true;
  _fixedNum = 1;
  Person* self = LocalPerson();
  for (auto& m : _sighDic) {
    engine::RectTransform* mark = m.mark.get();
    if (!mark) continue;
    Transform* t = mark->transform();
    Person* person = m.person.get();
    // The entry is kept and only its mark is parked, so it can be placed again without a new
    // instance.
    if (!person || person->DEAD() || !self || self->DEAD()) {
      Park(*mark->gameObject());
      continue;
    }
    const Vector3 s = FromCentre(self->transform()->position());
    const Vector3 e = FromCentre(person->transform()->position());
    bool crossed = false;
    Vector3 point;
    // Each row pairs a screen edge with the inner edge parallel to it, in the order left, top,
    // right, bottom. The first edge crossed wins. The fields refer to the members and copy
    // nothing.
    const struct {
      const Vector3 &checkA, &checkB, &innerA, &innerB;
    } borders[] = {{_pldCheck, _pluCheck, _pld, _plu},
                   {_pluCheck, _pruCheck, _plu, _pru},
                   {_prdCheck, _pruCheck, _prd, _pru},
                   {_pldCheck, _prdCheck, _pld, _prd}};
    for (auto& b : borders)
      if (LineCrossXY(s, e, b.checkA, b.checkB)) {
        // The outer edge decides which side is crossed, the inner one where the mark sits. At 1820
        // x 1024, a line from (0, 0) to (1820, 364) leaves through the right edge at (910, 182),
        // and the mark goes to about (810, 162).
        point = Intersection(s, e, b.innerA, b.innerB);
        crossed = true;
        break;
      }
    if (!crossed) {
      // Back on screen: the next visibility check removes the marker.
      mark->gameObject()->SetActive(false);
      return false;
    }
    if (!mark->gameObject()->activeSelf()) mark->gameObject()->SetActive(true);
    t->SetLocalPosition(ToCanvas(point));
  }
  return true;
}

// First rejects segments whose bounding boxes do not overlap, then asks whether each segment's
// ends lie on both sides of the other. The box test is strict, so a person exactly on an edge has
// not crossed it.
bool FightUI::LineCrossXY(Vector3 p1, Vector3 p2, Vector3 q1, Vector3 q2) {
  if (!(std::max(p1.x, p2.x) > std::min(q1.x, q2.x) && std::max(q1.x, q2.x) > std::min(p1.x, p2.x))) return false;
  if (!(std::max(p1.y, p2.y) > std::min(q1.y, q2.y) && std::max(q1.y, q2.y) > std::min(p1.y, p2.y))) return false;
  // The second factor is written with its sign turned round, so the product is positive when q1
  // and q2 lie on opposite sides of p and zero when one lies on its line.
  const float qSides = ((p2.y - p1.y) * (q1.x - p1.x) - (p2.x - p1.x) * (q1.y - p1.y)) *
                       ((p2.x - p1.x) * (q2.y - p1.y) - (p2.y - p1.y) * (q2.x - p1.x));
  const float pSides = ((p1.x - q1.x) * (q2.y - q1.y) - (p1.y - q1.y) * (q2.x - q1.x)) *
                       ((p2.y - q1.y) * (q2.x - q1.x) - (p2.x - q1.x) * (q2.y - q1.y));
  return qSides >= 0 && pSides >= 0;
}

// Works on endless lines, so the point may lie beyond c or d: near a corner the mark can sit past
// the end of the inner edge. The divisor is zero for parallel lines; UpdateMarkers asks only after
// the line has crossed an edge parallel to c-d, which rules that out.
Vector3 FightUI::Intersection(Vector3 a, Vector3 b, Vector3 c, Vector3 d) {
  const float t = (a.x * (d.y - c.y) + a.y * (c.x - d.x) - c.x * (d.y - c.y) - c.y * (c.x - d.x)) /
                  ((b.y - a.y) * (c.x - d.x) - (a.x - b.x) * (d.y - c.y));
  return {a.x + (a.x - b.x) * t, a.y - (b.y - a.y) * t, 0};
}

// ------------------------------------------------------------------ time rounds

int FightUI::ShowTimeRound(GameObject* obj, float max, const std::string& uid, std::function<void(const std::string&)> callback) {
  const float now = static_cast<float>(engine::Time::time());
  for (size_t i = 0; i < _sliderList.size(); ++i) {
    STUINFO& round = _sliderList[i];
    if (round.obj.get() != obj) continue;
    // A second call for the same object replaces its round in place, so the bar and the returned
    // index stay the same.
    round = STUINFO{round.obj, max, false, round.slider, uid, std::move(callback), now};
    return static_cast<int>(i);
  }
  GameObject* bar = engine::Instantiate(_sliderBase, transform());
  engine::Slider* slider = bar ? bar->GetComponent<engine::Slider>() : nullptr;
  if (!slider) {
    engine::Log::Error("FightUI: the time-round template cannot be loaded");
    if (bar) engine::Destroy(bar);
    return -1;
  }
  bar->transform()->SetLocalPosition({});
  bar->transform()->SetLocalScale(Vector3::one());
  bar->transform()->SetLocalRotation(engine::Quaternion::identity());
  slider->SetValueWithoutNotify(0);
  _sliderList.push_back(STUINFO{obj, max, false, slider, uid, std::move(callback), now});
  // The index holds only until an earlier round is erased, which moves the later ones down.
  return static_cast<int>(_sliderList.size()) - 1;
}

void FightUI::StopTimeRound(GameObject* obj) {
  for (STUINFO& round : _sliderList)
    if (round.obj.get() == obj) {
      // The bar stops filling but stays for about a second more; UpdateTimeRounds then removes it
      // without running the callback.
      round.stop = true;
      round.leavetime = static_cast<float>(engine::Time::time());
      return;
    }
}

void FightUI::RemoveTimeRound(GameObject* obj) {
  auto it = std::find_if(_sliderList.begin(), _sliderList.end(), [&](const STUINFO& r) { return r.obj.get() == obj; });
  if (it == _sliderList.end()) return;
  if (engine::Slider* slider = it->slider.get()) engine::Destroy(slider->gameObject());
  _sliderList.erase(it);
}

void FightUI::UpdateTimeRounds() {
  engine::Camera* cam = CAMERA();
  const float w = static_cast<float>(engine::Screen::width()), h = static_cast<float>(engine::Screen::height());
  const float now = static_cast<float>(engine::Time::time());
  const float dt = engine::Time::deltaTime();
  // Callbacks may start or remove rounds: walk by index and keep no reference across a call.
  for (size_t i = 0; i < _sliderList.size(); ++i) {
    GameObject* obj = _sliderList[i].obj.get();
    engine::Slider* slider = _sliderList[i].slider.get();
    // Both are looked up afresh on each pass, as the object or the bar may have been destroyed
    // since.
    if (!obj || !slider) continue;
    auto* rect = slider->GetComponent<engine::RectTransform>();
    Person* person = obj->GetComponent<Person>();
    // Skipping the rest also pauses the round: the bar does not fill while its person is hidden or
    // dead.
    if (person && (!person->ISLOOKED() || person->DEAD())) {
      if (rect) rect->SetAnchoredPosition({kPark, 0});
      continue;
    }
    if (rect && cam) {
      Vector3 v = cam->WorldToViewportPoint(obj->transform()->position() + Vector3{0, kHeadRaise, 0});
      const float hw = static_cast<float>(engine::Screen::width() / 2), hh = static_cast<float>(engine::Screen::height() / 2);
      Vector3 c = ToCanvas({v.x * w - hw, v.y * h - hh, 0});
      rect->SetAnchoredPosition({c.x, c.y});
    }
    STUINFO& round = _sliderList[i];
    if (round.stop) {
      if (now - round.leavetime > 1) _delList.push_back(round);
    } else {
      // max is the length in seconds: with max 5 and a frame of 0.02 s the bar gains 0.004, so it
      // is full after about 250 frames.
      slider->SetValueWithoutNotify(slider->value + dt / round.max);
    }
    if (slider->value >= 1) {
      // The copy is needed because the callback may grow or shrink the list, which would leave
      // round dangling.
      STUINFO done = round;
      _delList.push_back(done);
      if (done.callback) done.callback(done.param);
    }
  }
  // Erasing waits until the walk is over, so no index shifts under it. Entries are matched by
  // slider because callbacks may have moved them; one that its callback already removed is simply
  // not found.
  for (const STUINFO& gone : _delList) {
    auto it = std::find_if(_sliderList.begin(), _sliderList.end(), [&](const STUINFO& r) { return r.slider == gone.slider; });
    if (it == _sliderList.end()) continue;
    if (engine::Slider* slider = it->slider.get()) engine::Destroy(slider->gameObject());
    _sliderList.erase(it);
  }
  _delList.clear();
}

// Drops markers and rounds together; rounds still running end without their callbacks.
void FightUI::ClearMarkers() {
  for (auto& m : _sighDic)
    if (engine::RectTransform* mark = m.mark.get()) engine::Destroy(mark->gameObject());
  _sighDic.clear();
  for (auto& round : _sliderList)
    if (engine::Slider* slider = round.slider.get()) engine::Destroy(slider->gameObject());
  _sliderList.clear();
  _delList.clear();
}
