/*
 * Passes the loading cover's events to handlers kept in one table shared by all covers. SetHandler
 * fills a slot and Raise calls it; two of the events are dropped unless the expected scene is
 * active.
 */
#include "resources/LoadingUI.h"

#include <array>

#include "engine/World.h"

TB_REGISTER_COMPONENT(LoadingUI)

namespace {
struct Slot {
  engine::Ref<engine::Component> owner;
  std::function<void()> handler;
};
// Indexed by the Event value, so the size must match the enum. The table is built on first use,
// whatever the order of static initialisation.
std::array<Slot, 4>& Slots() {
  static std::array<Slot, 4> slots;
  return slots;
}
}  // namespace

void LoadingUI::SetHandler(Event event, engine::Component* owner, std::function<void()> handler) {
  Slots()[static_cast<size_t>(event)] = {owner, std::move(handler)};
}

void LoadingUI::Raise(Event event) {
  Slot& slot = Slots()[static_cast<size_t>(event)];
  // A handler whose owner has been destroyed counts as absent.
  if (!slot.handler || !slot.owner) return;
  auto handler = slot.handler;  // the handler may replace itself
  handler();
}

void LoadingUI::OnUpenUpOver() {
  if (engine::SceneManager::GetActiveSceneName() == "Login") Raise(Event::OnUpenUpOver);
}

void LoadingUI::OnCloseUpOver() {
  if (engine::SceneManager::GetActiveSceneName() == "MainUI") Raise(Event::OnCloseUpOver);
}

void LoadingUI::UI_CloseDown() { Raise(Event::UI_CloseDown); }

void LoadingUI::UI_EndLoadingOpen() { Raise(Event::UI_EndLoadingOpen); }
