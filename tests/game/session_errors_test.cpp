// Result codes, the warning and notice panels, the reload path, push dispatch and the
// screen helpers of the session controller.
#include "session_fixture.h"

#include "config/ErrorConfig.h"
#include "engine/Resources.h"
#include "match/Logic.h"

using namespace sessiontest;

namespace {

// Drives the session controller through its failure paths on the virtual clock. A test either
// hands a result code straight to CheckCodeError or has the scripted transport deliver packages
// and closes, runs frames so the controller reacts, then reads the warning panel, the log and the
// static connection state. A reload shows up as Center() returning a different pointer. Start has
// to come first because it creates the world, and LogIn then plays the servers' side on the newest
// transport. Net() also means the newest transport, so after a reload it addresses the new
// controller's connection.
class SessionErrors : public SessionTest {
 protected:
  // Fills both the parsed document and its raw text from one value, so CheckCodeError can be
  // called directly without a package passing through the transport.
  Message Body(const Json& body) { return Message{"r", tb::JsonDocument(body), body.dump()}; }
};

// `passes` and `shown` are separate expectations because a refused code may still be silent: -300
// fails the check and opens no panel.
struct CodeCase {
  const char* name;
  Json body;
  bool passes;
  const char* shown;  ///< panel text, nullptr: the panel stays closed
};

}  // namespace

TEST_F(SessionErrors, CheckCodeErrorPassesOnlyCode200AndShowsTheTableText) {
  Start();
  Frames();  // the tables load before the first frame
  ASSERT_TRUE(ErrorConfig::Instance().HaveItem(-101));
  // The code counts the same as a number or as text: "200" passes like 200, and "-203" still finds
  // its table entry. The expected texts include the blank on either side, since the panel text is
  // compared exactly.
  const CodeCase cases[] = {
      {"number 200", {{"code", 200}}, true, nullptr},
      {"text 200", {{"code", "200"}}, true, nullptr},
      {"no code", {{"gold", 1}}, false, " NO CODE ERROR! "},
      {"code not in the table", {{"code", 777}}, false, " Have no this code 777 "},
      {"table text", {{"code", -101}}, false, " Wrong name or password "},
      {"code as text", {{"code", "-203"}}, false, " Not enough gold "},
      {"silent type 3", {{"code", -300}}, false, nullptr},
      {"match over during a match", {{"code", -402}}, false, " The match is over "},
  };
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Closes the panel a previous case opened; otherwise a silent case such as -300 would find it
    // still showing.
    Center()->HideLog();
    // Emptied so that the silent cases can prove that CheckCodeError wrote no message of its own.
    Center()->_logout.clear();
    EXPECT_EQ(Center()->CheckCodeError(Body(c.body)), c.passes);
    EXPECT_EQ(WarnShown(), c.shown != nullptr);
    if (c.shown) {
      EXPECT_EQ(TextAt("Warn/Di/Text"), c.shown);
      EXPECT_TRUE(log.Contains(c.shown));
    } else {
      EXPECT_EQ(Center()->_logout, "");
    }
  }
}

TEST_F(SessionErrors, MatchOverIsSilentOnceTheMatchHasEnded) {
  Start();
  Frames();
  engine::GameObject* fight = engine::GameObject::Create("Logic");
  Logic* logic = fight->AddComponent<Logic>();
  // The silent half runs first, while the panel is still closed from the start. The same code -402
  // then has to open it once the flag is false, which shows that the flag alone makes the
  // difference.
  logic->_gameEnd = true;
  EXPECT_FALSE(Center()->CheckCodeError(Body({{"code", -402}})));
  EXPECT_FALSE(WarnShown());
  logic->_gameEnd = false;
  EXPECT_FALSE(Center()->CheckCodeError(Body({{"code", -402}})));
  EXPECT_TRUE(WarnShown());
}

TEST_F(SessionErrors, AnErrorResponseStopsItsHandler) {
  Start();
  LogIn();
  // The success callback fails the test if it runs at all, so the refusal below has to stop the
  // handler before it gets there.
  Center()->SendChangeSkin([] { ADD_FAILURE() << "a refused change called its success"; }, nullptr);
  Respond(Expect("city.cityHandler.useSkin"), {{"code", -300}});  // silent
  Frames();
  EXPECT_FALSE(WarnShown());
  // At log-in a refusal stops the chain too, but never silently (the log-in tests).
  EXPECT_FALSE(Center()->_reLink);
}

TEST_F(SessionErrors, LostServersAreRetriedWithADoublingWaitAndOneTerminalLineEach) {
  Start();
  LogIn();
  EXPECT_EQ(ConnectionCenter::OfflineFor(), 0);
  Net()->PeerClose("connection reset by peer");
  Frames();
  EXPECT_TRUE(log.Contains("connection to the game server lost: connection reset by peer; logging in again in 1 s"));
  EXPECT_EQ(ConnectionCenter::OfflineReason(), "connection reset by peer");
  // Each later attempt finds no server: 2, 4 ... then at most 30 s.
  const std::vector<double> waits = {2, 4, 8, 16, 30, 30};
  // Holds the wait announced by the previous loss, so each round sits out the old wait and checks
  // the next one. In the first round 1 s passes, a new controller appears, its connection fails
  // and the log must announce 2 s.
  double waited = 1;
  for (double wait : waits) {
    ConnectionCenter* before = Center();
    // A short step well inside the shortest wait: the old controller must still be there, so the
    // retry is not immediate.
    world->RunFor(0.05);
    EXPECT_EQ(Center(), before);
    world->RunFor(waited);
    // Fatal on purpose: without a new controller, the close below would go to the transport that
    // is already closed.
    ASSERT_NE(Center(), before) << "logs in again after " << waited;
    // The limit of 30 s is announced twice in a row, so without clearing, the count of the second
    // announcement would include the first.
    log.Clear();
    // Comes before any AcceptConnection, so this attempt fails without ever having been connected,
    // unlike the first loss.
    Net()->PeerClose("cannot connect to 10.1.2.3:3014: Connection refused");
    Frames();
    char line[80];
    std::snprintf(line, sizeof line, "; logging in again in %g s", wait);
    EXPECT_EQ(log.Count(line), 1) << wait;
    // The first failure of a kind says what it means; later ones only that it goes on.
    if (wait == 2) {
      EXPECT_TRUE(log.Contains("no game server: cannot connect to 10.1.2.3:3014: Connection refused (nothing listens at the "
                               "gate 10.1.2.3:3014): start the server (scripts/server start) or correct \"IP\" and \"PORT\" in "
                               "Config.json"));
    } else {
      EXPECT_TRUE(log.Contains("still no game server; logging in again in"));
    }
    waited = wait;
  }
  // The time runs from the first loss, not from the latest attempt: 1 + 2 + 4 + 8 + 16 + 30 = 61 s
  // have been waited out by now.
  EXPECT_GT(ConnectionCenter::OfflineFor(), 60);
  // A log-in that gets through says so, resets the wait and ends the time without a server.
  world->RunFor(waited + 0.1);
  log.Clear();
  LogIn();
  EXPECT_TRUE(log.Contains("logged in again after "));
  EXPECT_EQ(ConnectionCenter::OfflineFor(), 0);
  EXPECT_EQ(ConnectionCenter::_reloginBackoff, 0);
  // A fresh loss after the successful log-in must start again at 1 s, not carry on at the 30 s
  // limit.
  Net()->PeerClose("end of stream");
  Frames();
  EXPECT_TRUE(log.Contains("logging in again in 1 s"));
}

TEST_F(SessionErrors, TheRetryButtonIsLabelledAndLogsInAgainAtOnce) {
  Start();
  Frames();
  Center()->Logout("Wrong name or password");
  EXPECT_EQ(TextAt("Warn/Di/Close/Label"), "OK");
  // Closing an ordinary warning does not reload, so the log-in that follows still runs on the
  // first controller and transport.
  Center()->HideLog();
  LogIn();
  Net()->PeerClose("connection reset by peer");
  Frames();
  EXPECT_EQ(TextAt("Warn/Di/Close/Label"), "Retry");
  ConnectionCenter* first = Center();
  Child("Warn/Di/Close")->GetComponent<engine::Button>()->Press();
  Frames(2);
  EXPECT_NE(Center(), first) << "no wait for the back-off";
  EXPECT_TRUE(log.Contains("retry pressed"));
  // The new controller's own warning panel starts closed, and no second retry is due.
  EXPECT_FALSE(WarnShown());
  ConnectionCenter* second = Center();
  // Longer than the 1 s wait announced when the connection was lost. Had that retry survived the
  // button press, it would replace the second controller within this time.
  world->RunFor(1.5);
  EXPECT_EQ(Center(), second);
}

TEST_F(SessionErrors, SessionExpiredReloadsTheLogInSceneWithANewControllerAndClient) {
  Start();
  Frames();
  ConnectionCenter* first = Center();
  EXPECT_FALSE(first->CheckCodeError(Body({{"code", -50}})));
  EXPECT_FALSE(WarnShown()) << "no message";
  Frames(2);
  ASSERT_NE(Center(), nullptr);
  EXPECT_NE(Center(), first);
  // One transport per client: the first controller's and the one made after the reload.
  EXPECT_EQ(transports.size(), 2u);
  EXPECT_TRUE(Net()->IsOpen()) << "the new controller connects again";
  EXPECT_EQ(engine::SceneManager::GetActiveSceneName(), "Login");
  // One session canvas: the older one went with its controller.
  int canvases = 0;
  // Adds 1 for each root object named "Canvas", as the comparison converts to 0 or 1.
  for (engine::GameObject* root : world->roots()) canvases += root->name == "Canvas";
  EXPECT_EQ(canvases, 1);
}

TEST_F(SessionErrors, ANetworkWarningReloadsLogInWhenThePanelCloses) {
  Start();
  LogIn();
  Net()->PeerClose("connection reset by peer");
  Frames();
  EXPECT_TRUE(WarnShown());
  EXPECT_EQ(TextAt("Warn/Di/Text"), " Network error, reason: connection reset by peer ");
  EXPECT_TRUE(log.Contains("Network error, reason: connection reset by peer"));
  EXPECT_TRUE(Center()->_reLink);

  ConnectionCenter* first = Center();
  // The panel's close control, as the player presses it.
  auto* close = Child("Warn/Di/Close")->GetComponent<engine::Button>();
  ASSERT_NE(close, nullptr);
  close->Press();
  Frames(2);
  EXPECT_NE(Center(), first);
  EXPECT_FALSE(Center()->_reLink);
  // The log-in reaches gate and connector through one client, so it accounts for a single
  // transport; the second belongs to the reloaded controller.
  EXPECT_EQ(transports.size(), 2u);
  // The log-in had sent the client on to the connector address from queryEntry; the new controller
  // starts over with the address in Config.json.
  EXPECT_EQ(Net()->Host(), "10.1.2.3") << "back at the gate";
  AcceptAndHandshake();
  Expect("gate.gateHandler.getEntryByDevice");
}

TEST_F(SessionErrors, OtherWarningsOnlyHideThePanel) {
  Start();
  Frames();
  for (const char* text : {"Error, reason: request timeout: x", "Wrong name or password", "!"}) {
    SCOPED_TRACE(text);
    Center()->Logout(text);
    EXPECT_TRUE(WarnShown());
    EXPECT_FALSE(Center()->_reLink);
    ConnectionCenter* same = Center();
    Center()->HideLog();
    Frames(2);
    EXPECT_FALSE(WarnShown());
    EXPECT_EQ(Center(), same);
  }
  // No connection is lost here, so the wording of the message is enough to mark the warning as one
  // that reloads on closing.
  Center()->Logout("Network is down");
  EXPECT_TRUE(Center()->_reLink);
}

TEST_F(SessionErrors, KickAndErrorEventsAreShown) {
  Start();
  LogIn();
  Net()->Deliver(EncodePackage(PackageType::Kick, R"({"reason":"relogin"})"));
  Frames();
  EXPECT_EQ(TextAt("Warn/Di/Text"), " Network error, reason: relogin ");
  EXPECT_TRUE(Center()->_reLink);
  Net()->PeerClose("end of stream");  // the close after a kick is quiet
  Frames();
  EXPECT_EQ(TextAt("Warn/Di/Text"), " Network error, reason: relogin ");

  // A request on the closed link reports through the error event.
  Center()->ExitRoom();
  Frames();
  EXPECT_EQ(TextAt("Warn/Di/Text"), " Error, reason: request room.roomHandler.exitRoom not sent: not connected ");
}

// Two runs of one account would otherwise take it from each other for ever.
TEST_F(SessionErrors, AfterAKickOnlyTheRetryButtonLogsInAgain) {
  Start();
  LogIn();
  Net()->Deliver(EncodePackage(PackageType::Kick, R"({"reason":"relogin"})"));
  Net()->PeerClose("end of stream");
  Frames();
  EXPECT_TRUE(log.Contains("the server took this session away (relogin): the account has signed in elsewhere; press Retry"));
  EXPECT_FALSE(log.Contains("logging in again in"));
  ConnectionCenter* kicked = Center();
  // Outlasts the longest back-off of 30 s, so a retry scheduled at any step would have shown
  // itself.
  world->RunFor(40);
  EXPECT_EQ(Center(), kicked) << "no log-in by itself";
  EXPECT_GT(ConnectionCenter::OfflineFor(), 30) << "the run's give-up time runs";
  Child("Warn/Di/Close")->GetComponent<engine::Button>()->Press();
  Frames(2);
  EXPECT_NE(Center(), kicked);
  LogIn();
  // The kick must not switch off automatic retries for good: after a new log-in, a plain loss is
  // announced with the usual 1 s wait.
  Net()->PeerClose("connection reset by peer");
  Frames();
  EXPECT_TRUE(log.Contains("logging in again in 1 s")) << "a lost server is retried by itself again";
}

TEST_F(SessionErrors, PushesGoToTheirRoutesHandlerOnly) {
  Start();
  LogIn();
  std::vector<std::string> calls;
  Center()->RegServerPushFun("onReady", [&](const Message& m) { calls.push_back("first " + m.body["uid"].get<std::string>()); });
  // Registering a route again replaces its handler, so the push below must produce "second 10002"
  // alone.
  Center()->RegServerPushFun("onReady", [&](const Message& m) { calls.push_back("second " + m.body["uid"].get<std::string>()); });
  Push("onReady", {{"uid", "10002"}});
  Push("onNobodyListens", {{"uid", "10003"}});
  Frames();
  EXPECT_EQ(calls, (std::vector<std::string>{"second 10002"}));
  EXPECT_FALSE(WarnShown()) << "an unregistered route is ignored";

  // A route registered with a null callback differs from an unregistered one: its push raises a
  // warning instead of being ignored.
  Center()->RegServerPushFun("onExitRoom", nullptr);
  Push("onExitRoom", {{"uid", "10002"}});
  Frames();
  EXPECT_EQ(TextAt("Warn/Di/Text"), " result.route callback is null ");

  // "onTick" only runs the code check.
  Center()->HideLog();
  Push("onTick", {{"code", -1}});
  Frames();
  EXPECT_EQ(TextAt("Warn/Di/Text"), " Server busy, try again ");
}

TEST_F(SessionErrors, TheNoticePanelsCloseControlPlaysItsClosing) {
  Start();
  Json info = PlayerInfo();
  // The account body normally has no "info"; adding the text is what makes the notice panel open
  // at log-in.
  info["info"] = "Maintenance at noon";
  LogIn(info);
  ASSERT_TRUE(Child("WarnNew")->activeSelf());
  auto* animator = Child("WarnNew")->GetComponent<engine::Animator>();
  Child("WarnNew/Di/Close")->GetComponent<engine::Button>()->Press();
  EXPECT_EQ(animator->GetInteger("state"), 1);
  world->RunFor(3.0);
  EXPECT_EQ(engine::SceneManager::GetActiveSceneName(), "Login") << "the notice holds the log-in screen";
}

TEST_F(SessionErrors, ThemedImagesTakeTheThemeDigit) {
  Start();
  // Guards the loop below, which would check nothing with an empty list.
  ASSERT_FALSE(Center()->_images.empty());
  for (int theme = 1; theme <= 4; ++theme) {
    ConnectionCenter::_colorType = theme;
    Center()->ChangeColor();
    for (auto& ref : Center()->_images) {
      ASSERT_TRUE(ref);
      const std::string& sprite = ref->spriteName;
      // Searching only at position 0 makes this a "starts with" test.
      EXPECT_EQ(sprite.rfind("DynamicLoad/UIPicture_2.0/", 0), 0u) << sprite;
      // The last character is the theme as a digit, so theme 3 needs a name ending in '3'.
      EXPECT_EQ(sprite.back(), static_cast<char>('0' + theme)) << sprite;
      EXPECT_NE(engine::Resources::LoadSprite(sprite), nullptr) << sprite;
    }
  }
}

TEST_F(SessionErrors, TheCoinCounterShowsPositiveAmountsOnly) {
  Start();
  Center()->ShowCoin(250);
  EXPECT_TRUE(Child("Coin")->activeSelf());
  EXPECT_EQ(TextAt("Coin/Text"), "250");
  // Follows a visible amount, so zero has to hide the counter actively and not just leave it
  // hidden.
  Center()->ShowCoin(0);
  EXPECT_FALSE(Child("Coin")->activeSelf());
  Center()->ShowCoin(-5);
  EXPECT_FALSE(Child("Coin")->activeSelf());
}

TEST_F(SessionErrors, QuittingLeavesTheRoomThenDisconnects) {
  Start();
  LogIn();
  engine::GameObject* roomObject = engine::GameObject::Create("Room", Center()->transform());
  roomObject->AddComponent<Room>();
  Room::_roomId = "31";
  world->RequestQuit();
  // No frame runs after the quit request, so the exit message must already have been written by
  // then. The log-in's own requests were drained by Expect, which leaves this one alone in the
  // list.
  std::vector<Sent> sent = TakeRequests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].route, "room.roomHandler.exitRoom");
  // Compared as text, so the order of the keys counts as well as their values.
  EXPECT_EQ(sent[0].body.dump(), R"({"uid":"10001","roomId":"31"})");
  EXPECT_EQ(ConnectionCenter::Connection()->GetState(), State::Disconnected);
}

TEST_F(SessionErrors, QuittingWithoutARoomOnlyDisconnects) {
  Start();
  LogIn();
  world->RequestQuit();
  EXPECT_TRUE(TakeRequests().empty());
  EXPECT_EQ(ConnectionCenter::Connection()->GetState(), State::Disconnected);
}

TEST_F(SessionErrors, ALogInAnswerThatIsNoObjectShowsANetworkWarningWhoseClosingReloads) {
  Start();
  AcceptAndHandshake();
  Sent entry = Expect("gate.gateHandler.getEntryByDevice");
  // The answer carries the request's id and no route, so the id ties it to the pending request.
  // Its body, null, is valid JSON but not an object.
  Net()->Deliver(EncodePackage(PackageType::Data, EncodeMessage({MessageType::Response, entry.id, false, 0, "", "null"})));
  Frames();
  ASSERT_TRUE(WarnShown());
  EXPECT_EQ(TextAt("Warn/Di/Text"), " Network error, reason: malformed response: gate.gateHandler.getEntryByDevice ");
  ConnectionCenter* first = Center();
  first->HideLog();
  Frames(2);
  EXPECT_NE(Center(), first) << "closing the warning logs in again";
}

TEST_F(SessionErrors, RefusedEntriesLogInAgainWithADoublingWait) {
  Start();
  Frames();
  // The first refusal reloads at once, later ones wait 1, 2, 4 ... seconds, at most 30.
  const std::vector<double> waits = {0, 1, 2, 4, 8, 16, 30, 30};
  for (double wait : waits) {
    ConnectionCenter* before = Center();
    // The 30 s line is expected twice in a row; without clearing, the earlier one would satisfy
    // the second check.
    log.Clear();
    EXPECT_FALSE(before->CheckCodeError(Body({{"code", -50}})));
    char line[64];
    std::snprintf(line, sizeof line, "entry refused (-50): logging in again in %g s", wait);
    EXPECT_TRUE(log.Contains(line)) << wait;
    if (wait > 0) {
      // Brackets the deadline from both sides: for a wait of 4 s the old controller must still be
      // there at 3.9 s and be gone by 4.1 s. The first refusal has no wait, so only the 0.2 s step
      // applies.
      world->RunFor(wait - 0.1);
      EXPECT_EQ(Center(), before) << "still waiting " << wait;
    }
    world->RunFor(0.2);
    EXPECT_NE(Center(), before) << "reloaded after " << wait;
  }
}
