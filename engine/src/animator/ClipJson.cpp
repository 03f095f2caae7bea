/*
 * Converts animation clips and controllers between JSON and their structs. Parsers return an empty
 * string on success, or else a message to which each level adds its own position, as in
 * "clips[2].events: [0].time: must not be negative". Unknown members are errors, so a misspelt key
 * is reported instead of ignored. On failure the output may be partly filled and should be
 * dropped.
 */
#include "animator/ClipJson.h"

#include <algorithm>

namespace engine::anim {
namespace {

std::string ReadArg(const Json& v, MethodArg& out) {
  if (v.is_null()) return out = {}, std::string{};
  // The JSON number form decides the kind: 3 becomes an Int and 3.0 a Float.
  if (v.is_number_integer()) {
    out = MethodArg::Int(v.get<int>());
  } else if (v.is_number_float()) {
    out = MethodArg::Float(v.get<float>());
  } else if (v.is_string()) {
    out = MethodArg::Text(v.get<std::string>());
  } else {
    return "expected an int, a float or a text";
  }
  return {};
}

Json ArgToJson(const MethodArg& a) {
  switch (a.kind) {
    case MethodArg::Kind::Int: return a.i;
    case MethodArg::Kind::Float: return a.f;
    case MethodArg::Kind::Text: return a.s;
    case MethodArg::Kind::None: break;
  }
  // An argument of kind None becomes null, which ReadArg turns back into an empty argument.
  return nullptr;
}

std::string ParseEvent(const Json& v, AnimationEvent& out) {
  if (!v.is_object()) return "an event must be an object";
  bool hasMethod = false;
  for (auto& [key, value] : v.items()) {
    std::string err;
    if (key == "time") {
      err = ReadNumber(value, out.time);
      if (err.empty() && out.time < 0) err = "must not be negative";
    } else if (key == "method") {
      if (!value.is_string() || value.get<std::string>().empty()) err = "expected a method name";
      else out.method = value.get<std::string>(), hasMethod = true;
    } else if (key == "arg") {
      err = ReadArg(value, out.arg);
    } else {
      err = "unknown member";
    }
    if (!err.empty()) return key + ": " + err;
  }
  // Only the method is required; an absent time or arg keeps the struct's default.
  if (!hasMethod) return "method: missing";
  return {};
}

}  // namespace

void SortEvents(AnimationClip& clip) {
  // Playback ends at the clip's length, so a later event would not fire: one at 1.5 in a clip of
  // length 1 moves to 1.
  for (auto& e : clip.events) e.time = std::min(e.time, std::max(0.0f, clip.length));
  // Stable, so events at the same time fire in list order, including those just moved to the end.
  std::stable_sort(clip.events.begin(), clip.events.end(), [](auto& a, auto& b) { return a.time < b.time; });
}

std::string ParseClip(const Json& v, AnimationClip& out) {
  if (!v.is_object()) return "a clip must be an object";
  // Clears leftovers, so absent members get their defaults even if the caller reuses the struct.
  out = AnimationClip{};
  bool named = false;
  for (auto& [key, value] : v.items()) {
    std::string err;
    if (key == "name") {
      if (!value.is_string() || value.get<std::string>().empty()) err = "expected a clip name";
      else out.name = value.get<std::string>(), named = true;
    } else if (key == "length") {
      err = ReadNumber(value, out.length);
      if (err.empty() && out.length < 0) err = "must not be negative";
    } else if (key == "loop") {
      if (!value.is_boolean()) err = "expected true or false";
      else out.loop = value.get<bool>();
    } else if (key == "value") {
      err = ReadNumber(value, out.value);
      // Records that a value was given, since 0 is itself a value that can be selected.
      out.hasValue = err.empty();
    } else if (key == "trigger" || key == "next") {
      if (!value.is_string()) err = "expected a text";
      else (key == "trigger" ? out.trigger : out.next) = value.get<std::string>();
    } else if (key == "events") {
      if (!value.is_array()) {
        err = "expected a list";
      } else {
        out.events.resize(value.size());
        for (size_t i = 0; i < value.size() && err.empty(); ++i) {
          err = ParseEvent(value[i], out.events[i]);
          if (!err.empty()) err = "[" + std::to_string(i) + "]." + err;
        }
      }
    } else {
      err = "unknown member";
    }
    if (!err.empty()) return key + ": " + err;
  }
  if (!named) return "name: missing";
  // Has to wait for the whole object, because events may be read before the length that limits
  // them.
  SortEvents(out);
  return {};
}

Json ClipToJson(const AnimationClip& clip) {
  Json j;
  j["name"] = clip.name;
  j["length"] = clip.length;
  j["loop"] = clip.loop;
  // Optional members are written only when set, so reading the result back leaves them unset too.
  if (clip.hasValue) j["value"] = clip.value;
  if (!clip.trigger.empty()) j["trigger"] = clip.trigger;
  if (!clip.next.empty()) j["next"] = clip.next;
  // Starts as an array because a default Json is null, which ParseClip would reject for a clip
  // without events.
  Json events = Json::array();
  for (auto& e : clip.events) {
    Json je;
    je["time"] = e.time;
    je["method"] = e.method;
    if (e.arg.kind != MethodArg::Kind::None) je["arg"] = ArgToJson(e.arg);
    events.push_back(std::move(je));
  }
  j["events"] = std::move(events);
  return j;
}

std::string ParseController(const std::string& text, AnimatorController& out) {
  // With exceptions turned off, malformed text gives a discarded value, which the next line
  // reports as an error.
  Json root = Json::parse(text, nullptr, false);
  if (root.is_discarded() || !root.is_object()) return "not a JSON object";
  for (auto& [key, value] : root.items()) {
    if (key == "parameter" || key == "default") {
      if (!value.is_string()) return key + ": expected a text";
      (key == "parameter" ? out.parameter : out.defaultClip) = value.get<std::string>();
    } else if (key == "clips") {
      if (!value.is_array()) return "clips: expected a list";
      for (size_t i = 0; i < value.size(); ++i) {
        AnimationClip clip;
        if (auto err = ParseClip(value[i], clip); !err.empty()) return "clips[" + std::to_string(i) + "]." + err;
        // Names must be unique because Find returns the first match, which would make a second
        // clip unreachable by name.
        if (out.Find(clip.name)) return "clips[" + std::to_string(i) + "]: clip \"" + clip.name + "\" appears twice";
        out.clips.push_back(std::move(clip));
      }
    } else {
      return "unknown member \"" + key + "\"";
    }
  }
  // Checked after the loop, since "default" may be read before "clips".
  if (!out.defaultClip.empty() && !out.Find(out.defaultClip)) return "default: no clip \"" + out.defaultClip + "\"";
  return {};
}

}  // namespace engine::anim
