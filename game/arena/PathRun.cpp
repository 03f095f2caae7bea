/*
 * Starts an engine path tween on this object and keeps the parameter and callback until the
 * tween's completion message, sent by name to the method registered in Reflect, hands them back.
 */
#include "arena/PathRun.h"

#include "engine/Tween.h"

void PathRun::Tween(const std::vector<engine::Transform*>& path, std::any param, EndCallback endCallback) {
  _path.assign(path.begin(), path.end());
  _param = std::move(param);
  _endCallback = std::move(endCallback);
  engine::PathTweenOptions o;
  // Null transforms add no point, though _path still keeps an empty handle for them.
  for (engine::Transform* t : path)
    if (t) o.points.push_back(t->position());
  o.duration = kTime;
  o.ease = engine::Ease::InOutSine;
  o.orientToPath = true;
  o.lookTime = kLookTime;
  o.onCompleteMessage = "complete";
  engine::Tweens::MovePath(transform(), std::move(o));
}

void PathRun::complete() {
  // Once per flight: the callback may remove this component.
  EndCallback fun = std::move(_endCallback);
  _endCallback = nullptr;
  if (fun) fun(_param);
}

void PathRun::Reflect(engine::TypeBuilder<PathRun>& t) { t.Method("complete", &PathRun::complete); }
TB_REGISTER_COMPONENT(PathRun)
