/*
 * Shows a text panel of engine counters that Toggle switches on and off. The panel's objects are
 * built on the first showing and afterwards only activated or deactivated. Update rewrites the
 * text about once a second, with Lines turning running totals into rates by comparing them with
 * the totals saved at its previous call.
 */
#include "Overlay.h"

#include <cmath>
#include <cstdio>

#include "engine/Counters.h"
#include "engine/UI.h"
#include "engine/World.h"

namespace tb::app {
namespace {

/// Above every canvas of the game.
constexpr int kSortingOrder = 10000;
/// Seconds over which the rates are counted.
constexpr double kRateSeconds = 1;

double Ms(double seconds) { return seconds * 1000; }

}  // namespace

void Overlay::Toggle() {
  shown_ = !shown_;
  if (shown_ && !root_) Create();
  if (root_) root_->SetActive(shown_);
}

void Overlay::Create() {
  engine::GameObject* root = engine::GameObject::Create("Diagnostics");
  // Keeps the panel, and the references to it, alive across scene changes.
  engine::DontDestroyOnLoad(root);
  root->AddComponent<engine::Canvas>()->sortingOrder = kSortingOrder;
  // A dark panel in the top left corner, the lines on it.
  engine::GameObject* panel = engine::GameObject::Create("Panel", root->transform());
  auto* rt = panel->AddComponent<engine::RectTransform>();
  // Pinned by its top left corner; y points up, so the -20 below moves it down from the screen's
  // edge.
  rt->anchorMin = rt->anchorMax = rt->pivot = {0, 1};
  rt->anchoredPosition = {20, -20};
  rt->sizeDelta = {1250, 560};
  auto* back = panel->AddComponent<engine::Image>();
  back->color = {0, 0, 0, 0.6f};
  // Neither the panel nor its text takes pointer hits, so the UI beneath can still be pressed.
  back->raycastTarget = false;
  engine::GameObject* lines = engine::GameObject::Create("Text", panel->transform());
  auto* lt = lines->AddComponent<engine::RectTransform>();
  lt->anchorMin = {0, 0};
  lt->anchorMax = {1, 1};
  // The anchors stretch over the panel, so this is a difference in size: 1250 - 40 by 560 - 40
  // gives 1210 x 520.
  lt->sizeDelta = {-40, -40};
  auto* text = lines->AddComponent<engine::Text>();
  text->fontSize = 34;
  text->raycastTarget = false;
  root_ = root;
  text_ = text;
}

std::string Overlay::Lines(double seconds) {
  const engine::Counters& c = engine::Counters::Get();
  const int frames = engine::Time::frameCount();
  // Without elapsed time the previous rates stay, which avoids a division by zero. Otherwise 120
  // new frames over 2 seconds give 60 fps.
  if (seconds > 0) {
    fps_ = (frames - lastFrames_) / seconds;
    sentPerSecond_ = static_cast<double>(c.Sent() - lastSent_) / seconds;
    receivedPerSecond_ = static_cast<double>(c.Received() - lastReceived_) / seconds;
  }
  // Saved on every call, so the next difference covers exactly the time since this one.
  lastFrames_ = frames;
  lastSent_ = c.Sent();
  lastReceived_ = c.Received();
  const engine::Counters::FrameSplit& f = c.AverageFrame();
  char line[256];
  std::string out;
  std::snprintf(line, sizeof line, "%.1f fps, frame %.1f ms: update %.1f, physics %.1f, drawing %.1f\n", fps_, Ms(f.frame),
                Ms(f.update), Ms(f.physics), Ms(f.draw));
  out += line;
  // A negative round trip stands for no measurement and is shown as a dash.
  if (c.RoundTrip() < 0) out += "round trip -\n";
  else {
    std::snprintf(line, sizeof line, "round trip %.0f ms (last %.0f ms)\n", Ms(c.RoundTripAverage()), Ms(c.RoundTrip()));
    out += line;
  }
  std::snprintf(line, sizeof line, "relay records %.0f/s out, %.0f/s in; dropped %llu stale, %llu late\n",
                sentPerSecond_, receivedPerSecond_, static_cast<unsigned long long>(c.Stale()),
                static_cast<unsigned long long>(c.Late()));
  out += line;
  for (const engine::Counters::Remote& r : c.Remotes()) {
    if (r.recordAge < 0) std::snprintf(line, sizeof line, "%s: no record yet\n", r.uid.c_str());
    else
      std::snprintf(line, sizeof line, "%s: last record %.0f ms ago, drawn %.2f from it\n", r.uid.c_str(), Ms(r.recordAge),
                    r.distance);
    out += line;
  }
  return out;
}

void Overlay::Update() {
  if (!shown_ || !text_) return;
  const auto now = std::chrono::steady_clock::now();
  const double seconds = std::chrono::duration<double>(now - last_).count();
  // An empty text is filled at once, so the first showing need not wait a second. While hidden,
  // last_ stands still, so the first rates after showing it again average over the hidden time
  // too.
  if (seconds < kRateSeconds && !text_->text.empty()) return;
  last_ = now;
  text_->SetText(Lines(seconds));
}

}  // namespace tb::app
