#pragma once
// Reading and writing animator controllers and clips in their JSON form.
#include <string>
#include <nlohmann/json.hpp>

#include "engine/Animator.h"
#include "engine/Registry.h"

namespace engine::anim {

/// Reads one clip; returns an error text naming the member, empty on success.
std::string ParseClip(const Json& v, AnimationClip& out);
Json ClipToJson(const AnimationClip& clip);
/// Reads a controller file's text.
std::string ParseController(const std::string& text, AnimatorController& out);
/// Orders events by time (stable, so events at one time keep their file order).
void SortEvents(AnimationClip& clip);

}  // namespace engine::anim
