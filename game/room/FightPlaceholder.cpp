/*
 * Ties the fight scene to the room and the loading cover. Start registers the cover and server
 * push handlers before it calls LoadOver on the room, so a push that follows finds them in place.
 * BackToLobby runs once the cover reports its event.
 */
#include "room/FightPlaceholder.h"

#include "engine/Animator.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "resources/Load.h"
#include "resources/LoadingUI.h"
#include "room/Room.h"
#include "session/ConnectionCenter.h"

TB_REGISTER_COMPONENT(FightPlaceholder)

void FightPlaceholder::Start() {
  ConnectionCenter* center = ConnectionCenter::Instance();
  engine::Ref<FightPlaceholder> self(this);
  LoadingUI::SetHandler(LoadingUI::Event::UI_EndLoadingOpen, this, [self] {
    if (self) self->BackToLobby();
  });
  if (center) {
    center->RegServerPushFun("onTimeStart", [](const tb::pomelo::Message&) {
      if (Room* room = Room::Instance()) room->GameStart();
    });
    center->RegServerPushFun("onGameEnd", [](const tb::pomelo::Message&) {
      engine::Log::Info("onGameEnd");
      if (Room* room = Room::Instance()) room->EndRoom();
      if (ConnectionCenter* c = ConnectionCenter::Instance())
        if (engine::Animator* cover = c->GetLoadAni()) cover->SetInteger("state", 3);
    });
    if (engine::Animator* cover = center->GetLoadAni()) cover->SetInteger("state", 2);
  }
  engine::Log::Info("FightScene placeholder: loaded");
  if (Room* room = Room::Instance()) room->LoadOver();
}

void FightPlaceholder::BackToLobby() {
  // The target's name is handed over first, because the scene loaded here is the intermediate
  // Loading and not the lobby itself.
  Load::LOADNAME("MainUI");
  engine::SceneManager::LoadScene("Loading");
}
