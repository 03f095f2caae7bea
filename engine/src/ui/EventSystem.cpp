#include "ui/EventSystem.h"

namespace engine {
EventSystem::EventSystem() = default;
EventSystem::~EventSystem() = default;
void EventSystem::DispatchPending() {}
}  // namespace engine
