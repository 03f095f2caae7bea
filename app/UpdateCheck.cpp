#include "UpdateCheck.h"

#include <iostream>

#include "engine/Log.h"
#include "resources/Download.h"
#include "session/UserInfo.h"

namespace tb::app {

void UpdateCheck::Update() {
  if (_started) return;
  const UserInfo::ResourceServer& server = UserInfo::Instance().resourceServer;
  if (server.host.empty()) return;
  _started = true;
  // Its own object, kept across scenes: the lobby may load while files are still coming.
  engine::GameObject* holder = engine::GameObject::Create("Download");
  engine::DontDestroyOnLoad(holder);
  Download* download = holder->AddComponent<Download>();
  download->_report = [this](const std::string& line) {
    engine::Log::Info("update: " + line);
    if (terminal) (out ? *out : std::cout) << "update: " << line << std::endl;
  };
  download->CheckDownload(server.host, server.port, server.resPath, server.versionPaht, [] {});
}

}  // namespace tb::app
