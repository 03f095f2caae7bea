// The session controller in this process on the real clock with the real TCP client against
// the real local server, where the test has to read or press the session canvas: the notice
// panel, and the warning panel of a lost server whose closing logs in again.
#include <gtest/gtest.h>

#include "config/ConfigManager.h"
#include "engine/Animator.h"
#include "engine/Log.h"
#include "engine/UI.h"
#include "engine/World.h"
#include "integration/support/InProcessClient.h"
#include "resources/Load.h"
#include "resources/LoadingUI.h"
#include "session/ConnectionCenter.h"
#include "session/UserInfo.h"
#include "session/VertionConfig.h"

using namespace tbit;

namespace {

/// Reading and pressing the session canvas of the client in this process.
template <class Suite>
class SessionCanvas : public InProcessClient<Suite> {
 protected:
  void StartClient(const std::string& device) { InProcessClient<Suite>::StartClient(device, 7); }

  bool RunUntil(const std::function<bool()>& done, double seconds) { return this->world->RunUntil(done, seconds); }
  std::string Scene() const { return engine::SceneManager::GetActiveSceneName(); }
  engine::GameObject* Canvas(const std::string& path) const {
    engine::Transform* t = ConnectionCenter::Instance()->transform()->Find(path);
    return t ? t->gameObject() : nullptr;
  }
  std::string TextAt(const std::string& path) const {
    engine::GameObject* go = Canvas(path);
    return go && go->GetComponent<engine::Text>() ? go->GetComponent<engine::Text>()->text : "";
  }
  /// The log-in screen has started to leave for the lobby.
  bool LeavingLogin() const { return ConnectionCenter::Instance()->_loginHide->enabled(); }
};

/// A server whose log-in answer carries a notice.
class SessionNotice : public SessionCanvas<SessionNotice> {
 public:
  static std::vector<std::string> ServerSettings() { return {"TB_NOTICE=Servers restart at 04:00 for maintenance"}; }
};

class SessionLive : public SessionCanvas<SessionLive> {};

}  // namespace

TEST_F(SessionNotice, ANoticeShowsInItsPanelAndHoldsTheLogInScreen) {
  StartClient("it-live-notice");
  ASSERT_TRUE(RunUntil([&] { return !UserInfo::Instance().NAME.empty(); }, 5.0)) << ReadFile(logPath);
  EXPECT_TRUE(Canvas("WarnNew")->activeSelf());
  EXPECT_EQ(TextAt("WarnNew/Di/Text"), "Servers restart at 04:00 for maintenance");
  EXPECT_FALSE(ConnectionCenter::Instance()->_loginLogicOver);

  // The end of the intro is when a log-in without a notice leaves for the lobby.
  EXPECT_TRUE(RunUntil([] { return ConnectionCenter::Instance()->_loginAniOver; }, 10.0));
  EXPECT_FALSE(LeavingLogin());
  EXPECT_EQ(Scene(), "Login");
  EXPECT_EQ(CountOf(ReadFile(logPath), "OnUpenUpOver"), 0);
  Canvas("WarnNew/Di/Close")->GetComponent<engine::Button>()->Press();
  engine::Animator* panel = Canvas("WarnNew")->GetComponent<engine::Animator>();
  EXPECT_TRUE(RunUntil([&] { return panel->GetInteger("state") == 1; }, 2.0));
  world->RunFrames(2);
  EXPECT_FALSE(LeavingLogin());
  EXPECT_EQ(Scene(), "Login");
}

TEST_F(SessionLive, ALostServerIsANetworkErrorAndClosingThePanelLogsInAgainOnceItIsBack) {
  StartClient("it-live-reconnect");
  ASSERT_TRUE(RunUntil([&] { return Scene() == "MainUI"; }, 6.0)) << ReadFile(logPath);
  std::string uid = UserInfo::Instance().UID;
  ASSERT_FALSE(uid.empty());

  server->Kill();
  ASSERT_TRUE(RunUntil([&] { return Canvas("Warn")->activeSelf(); }, 5.0));
  EXPECT_EQ(TextAt("Warn/Di/Text").rfind(" Network error, reason: ", 0), 0u) << TextAt("Warn/Di/Text");
  EXPECT_TRUE(ConnectionCenter::Instance()->_reLink);

  ASSERT_TRUE(server->Start()) << "restart on the same ports";
  UserInfo::Instance().UID.clear();
  Canvas("Warn/Di/Close")->GetComponent<engine::Button>()->Press();
  ASSERT_TRUE(RunUntil([&] { return Scene() == "Login"; }, 1.0));
  ASSERT_TRUE(RunUntil([&] { return Scene() == "MainUI"; }, 6.0)) << ReadFile(logPath);
  EXPECT_EQ(UserInfo::Instance().UID, uid) << "the same account";
  std::string log = ReadFile(logPath);
  EXPECT_EQ(CountOf(log, " _connection connect "), 2);
  EXPECT_EQ(CountOf(log, "Scene loaded: MainUI"), 2);
  EXPECT_FALSE(Canvas("Warn")->activeSelf());
}
