#include "arena/Ground.h"

float Ground::ParamNumber(const GroundParams& params, size_t index) {
  if (index >= params.size()) return 0;
  if (auto* i = std::get_if<int>(&params[index])) return static_cast<float>(*i);
  if (auto* f = std::get_if<float>(&params[index])) return *f;
  return 0;
}

void Ground::SetInfo(int type, float speed, float modtime, const std::vector<std::string>& poslist, int fixNum) {
  _state = _stateSaved = type;
  _nextposIndex = 0;
  _paramArray = {speed, modtime, poslist, fixNum};
}
void Ground::SetInfo(int type, const GroundParams& paramArray) {
  _state = type;
  _paramArray = paramArray;
}
void Ground::MathParam() {}
void Ground::SetPersonOn(Person*) {}
void Ground::SetPersonOut(Person*) {}
void Ground::InitPos(engine::Vector3 pos, engine::Quaternion rotation, engine::Vector3 scale) {
  _oldPos = pos;
  _oldRotation = rotation;
  _oldScare = scale;
}
void Ground::Awake() {}
void Ground::FixedUpdate() {}
void Ground::MoveStep(float) {}
void Ground::ConveyorStep(float) {}
void Ground::Restore() {}
void Ground::Drop() {}
void Ground::Reflect(engine::TypeBuilder<Ground>& t) {
  t.Field("_state", &Ground::_state).Field("_heroSpeed", &Ground::_heroSpeed).Field("_face", &Ground::_face)
      .Field("_faceProfab", &Ground::_faceProfab);
}
TB_REGISTER_COMPONENT(Ground)
