#pragma once
// Small services the arena's components share: one-shot delays on the room's timer service,
// the object a trigger was touched by, and the fatal map errors that end the session.
#include <functional>
#include <string>

#include "engine/GameObject.h"

namespace engine {
class Collider;
}

namespace arena {

/// Calls `fn` once after `seconds` of the game clock through the room's timer service; the
/// timer's id, or 0 (with a log line) when there is no timer service. Callbacks must test their
/// handles: the objects they touch may be gone.
int After(float seconds, std::function<void()> fn);
/// Stops a timer started by After (0 is ignored).
void Cancel(int id);
/// The object that touched a trigger: the one carrying the collider's rigid body (the moving
/// object), else the collider's own object.
engine::GameObject* Toucher(engine::Collider& other);
/// A map or content fault that stops the match: the session controller's warning and log-out
/// when it exists, otherwise an error line.
void Fatal(const std::string& info);
/// "(x, y, z)" with two decimals.
std::string Format(engine::Vector3 v);

}  // namespace arena
