#include "arena/PathRun.h"

void PathRun::Tween(const std::vector<engine::Transform*>&, std::any param, EndCallback endCallback) {
  _param = std::move(param);
  _endCallback = std::move(endCallback);
}
void PathRun::complete() {}
void PathRun::Reflect(engine::TypeBuilder<PathRun>& t) { t.Method("complete", &PathRun::complete); }
TB_REGISTER_COMPONENT(PathRun)
