#pragma once
// The loading cover on the session canvas. Its animation raises four events; each is passed to
// the handler that the owning subsystem registered (the session controller, the lobby, the match
// controller), so this layer needs none of them.
#include <functional>
#include <string>

#include "engine/GameObject.h"
#include "engine/Registry.h"

class LoadingUI : public engine::Component {
 public:
  enum class Event { OnUpenUpOver, OnCloseUpOver, UI_CloseDown, UI_EndLoadingOpen };

  /// Registers the handler of an event for as long as `owner` lives (a newer one replaces it);
  /// a null handler removes it.
  static void SetHandler(Event event, engine::Component* owner, std::function<void()> handler);

  /// The cover has closed over the log-in screen: the session's handler, when the active scene
  /// is "Login".
  void OnUpenUpOver();
  /// The cover has closed in the lobby: the lobby's handler, when the active scene is "MainUI".
  void OnCloseUpOver();
  /// The room window closes: the lobby's handler.
  void UI_CloseDown();
  /// The cover has closed over the end of a match: the match controller's handler.
  void UI_EndLoadingOpen();

  static void Reflect(engine::TypeBuilder<LoadingUI>& t) {
    t.Method("OnUpenUpOver", &LoadingUI::OnUpenUpOver)
        .Method("OnCloseUpOver", &LoadingUI::OnCloseUpOver)
        .Method("UI_CloseDown", &LoadingUI::UI_CloseDown)
        .Method("UI_EndLoadingOpen", &LoadingUI::UI_EndLoadingOpen);
  }

 private:
  static void Raise(Event event);
};
