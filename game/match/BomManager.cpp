/*
 * Builds a bomb salvo from a template, launches each child through BomScript and registers it by a
 * numbered name. A bomb that ends runs the shared callback, which destroys the whole salvo, and
 * then calls Remove with its name.
 */
#include "match/BomManager.h"

#include "arena/GroundManager.h"
#include "engine/Log.h"
#include "engine/Template.h"
#include "match/BomScript.h"
#include "resources/IOCom.h"

TB_REGISTER_COMPONENT(BomManager)

BomManager* BomManager::_instance = nullptr;

void BomManager::Awake() { _instance = this; }

void BomManager::OnDestroy() {
  if (_instance == this) _instance = nullptr;
}

void BomManager::CreateBom(int, float speed, float dis, const std::string& name) {
  GroundManager* gm = GroundManager::Instance();
  std::string path = "Scene_Object/" + (gm ? gm->GetGroundName() : std::string()) + "_" + name;
  const engine::Template* tpl = IOCom::Instace().LoadResource(path);
  engine::GameObject* salvo = tpl ? engine::Instantiate(*tpl) : nullptr;
  if (!salvo) {
    engine::Log::Error("res " + path + " is null");
    return;
  }
  salvo->name = name + "_" + std::to_string(_bomIndex);
  engine::Ref<engine::GameObject> whole = salvo;
  auto destroySalvo = [whole] {
    if (whole) engine::Destroy(whole.get());
  };
  for (int i = 0; i < salvo->transform()->childCount(); ++i) {
    engine::GameObject* bomb = salvo->transform()->GetChild(i)->gameObject();
    ++_bomIndex;
    BomScript* script = bomb->GetComponent<BomScript>();
    if (!script) script = bomb->AddComponent<BomScript>();
    // The child's plain name is its flight style, so Fly must get it before the number is added:
    // the child "2" flies in style "2" and is then registered as, say, "2_7".
    script->Fly(speed, dis, bomb->name, destroySalvo);
    bomb->name += "_" + std::to_string(_bomIndex);
    _bomDic[bomb->name] = bomb;
  }
}

void BomManager::Remove(const std::string& bomName) {
  auto it = _bomDic.find(bomName);
  if (it == _bomDic.end()) return;
  // The bomb may already have gone with its salvo; its entry is erased all the same.
  if (engine::GameObject* bomb = it->second.get()) engine::Destroy(bomb);
  _bomDic.erase(it);
}
