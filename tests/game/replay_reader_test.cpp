// Reading a match trace for a replay: what makes the room, what the match plays and when, and
// where a damaged trace stops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "match/TracePlayer.h"

namespace {

using Kind = TracePlayer::Event::Kind;

/// A short trace of one match, line by line, as a client writes it.
std::vector<std::string> MatchLines() {
  // The damage test replaces lines by their index in this list (0, 5, 9, 12 and 13), so a line
  // added or moved here shifts its cases and the line numbers in their messages. The two records
  // near 12.6 are out of time order on purpose: 12.62 stands before 12.6.
  return {
      R"({"t":0.0,"w":1,"k":"trace","version":1})",
      R"({"t":0.0,"w":1,"k":"scene","name":"Login"})",
      R"({"t":0.1,"w":1,"k":"res","route":"city.cityHandler.getPlayerInfo","body":{"code":200,"uid":"7"}})",
      R"({"t":3.0,"w":1,"k":"req","route":"room.roomHandler.roomAddPlayer","body":{"uid":"7"}})",
      R"({"t":3.1,"w":1,"k":"res","route":"room.roomHandler.roomAddPlayer","body":{"code":200,"playerList":[]}})",
      R"({"t":4.0,"w":1,"k":"push","route":"onAddRoom","body":{"uid":"8","skinId":101,"roleId":0,"name":"B"}})",
      R"({"t":5.0,"w":1,"k":"push","route":"onGameStart","body":{"mapName":"Map/Map1","time":20}})",
      R"({"t":6.0,"w":1,"k":"scene","name":"FightScene"})",
      R"({"t":9.0,"w":1,"k":"rx","u":"8","x":"early"})",
      R"({"t":12.0,"w":1,"k":"roster","chars":[{"u":"7","role":1,"skin":201,"name":"A","seat":0,"ctl":"self"}]})",
      R"({"t":12.0,"w":1,"k":"req","route":"room.roomHandler.loadOver","body":{}})",
      R"({"t":12.5,"w":1,"k":"snap","chars":[],"tiles":"0","items":0})",
      R"({"t":12.62,"w":1,"k":"rx","u":"8","x":"second"})",
      R"({"t":12.6,"w":1,"k":"tx","u":"7","x":"first"})",
      R"({"t":12.7,"w":1,"k":"newer-kind","anything":1})",
      R"({"t":13.0,"w":1,"k":"snap","chars":[],"tiles":"0","items":0})",
      R"({"t":30.0,"w":1,"k":"push","route":"onGameEnd","body":{"playerList":[]}})",
      R"({"t":30.5,"w":1,"k":"snap","chars":[],"tiles":"0","items":0})",
      R"({"t":35.0,"w":1,"k":"scene","name":"Loading"})",
      R"({"t":36.0,"w":1,"k":"push","route":"onGameStart","body":{}})",
  };
}

// The last line gets its newline too, so a line cut in half still reaches the reader as a line of
// its own, one that does not parse.
std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

// Runs the whole sample through the reader once and checks both lists it yields. Room entries are
// compared by route, match entries by route or by uid and text, so a wrong order shows up as well
// as a missing entry.
TEST(ReplayReader, TheRoomComesBeforeTheStartAndTheMatchPlaysInTimeOrderUntilItsWayBackToTheLobby) {
  const TracePlayer::Script s = TracePlayer::Read(Join(MatchLines()));
  EXPECT_EQ(s.stop, "");
  EXPECT_EQ(s.version, "");
  EXPECT_EQ(s.self, "7") << "the roster's own character";
  EXPECT_DOUBLE_EQ(s.anchor, 12.0) << "the characters were created with the roster";

  std::vector<std::string> room;
  for (const auto& e : s.room) room.push_back(e.route);
  // roomAddPlayer stands in the trace as a request at 3.0 and as its answer at 3.1, but is
  // expected once. The roster line has no route of its own and appears as "(roster)".
  EXPECT_EQ(room, (std::vector<std::string>{"room.roomHandler.roomAddPlayer", "onAddRoom", "onGameStart", "(roster)"}));

  std::vector<std::string> match;
  // The record at 9.0 counts although it precedes the anchor at 12.0, while the second onGameStart
  // at 36.0 must not show up.
  for (const auto& e : s.match) match.push_back(e.kind == Kind::Push ? e.route : e.uid + ":" + e.text);
  EXPECT_EQ(match, (std::vector<std::string>{"8:early", "7:first", "8:second", "onGameEnd"}))
      << "records sent and received, in time order; one match only";
  // The snapshot at 30.5 is left out because onGameEnd came at 30.0.
  EXPECT_EQ(s.snaps, (std::vector<double>{12.5, 13.0})) << "the snapshots of the match until its end";
  EXPECT_TRUE(s.frames.empty()) << "a trace without frames";
  // No line of this sample has an "s", so there is no step count to go with the anchor.
  EXPECT_EQ(s.anchorSteps, -1);
  // The Loading scene is at 35.0, and 35.0 - 0.5 = 34.5.
  EXPECT_DOUBLE_EQ(s.over, 34.5) << "half a second before the trace went back to the lobby";
}

// Lines sharing a step count "s" make one frame, starting with the roster's 600; the counts 0 and
// 250 before it give none. A frame's clock must lie from s * 0.02 up to, but not including, (s +
// 1) * 0.02, and a clock on or past an edge is moved 0.0001 inside it.
TEST(ReplayReader, EachLinesFrameGivesTheRecordedFramesWithClocksInsideTheStepsTheyRan) {
  // Physics steps of 0.02 s: a frame that ran 601 steps ended between 12.02 and 12.04 s.
  const TracePlayer::Script s = TracePlayer::Read(Join({
      R"({"t":0.0,"w":1,"k":"trace","version":1,"s":0})",
      R"({"t":5.0,"w":1,"k":"push","route":"onGameStart","body":{},"s":250})",
      R"({"t":12.0,"w":1,"k":"roster","chars":[],"s":600})",
      R"({"t":12.0,"w":1,"k":"req","route":"room.roomHandler.loadOver","body":{},"s":600})",
      R"({"t":12.02,"w":1,"k":"rx","u":"8","x":"in a step","s":601})",
      R"({"t":12.031,"w":1,"k":"snap","chars":[],"tiles":"0","items":0,"s":601})",
      R"({"t":12.04,"w":1,"k":"rx","u":"8","x":"in the frame's only step","s":602})",
      R"({"t":12.06,"w":1,"k":"tx","u":"7","x":"first of three steps","s":605})",
      R"({"t":12.1,"w":1,"k":"push","route":"onBroadcast","body":{},"s":605})",
      R"({"t":12.119,"w":1,"k":"push","route":"onPickUpGold","body":{},"s":606})",
      R"({"t":12.16,"w":1,"k":"snap","chars":[],"tiles":"0","items":0,"s":607})",
      R"({"t":12.5,"w":1,"k":"snap","chars":[],"tiles":"0","items":0})",
  }));
  EXPECT_EQ(s.stop, "");
  EXPECT_DOUBLE_EQ(s.anchor, 12.0);
  EXPECT_EQ(s.anchorSteps, 600);
  struct Expected {
    long long steps;
    double t;
    const char* why;
  };
  // For 606 the step spans 12.12 to 12.14, so the line's 12.119 becomes 12.1201. For 607 it spans
  // 12.14 to 12.16, so 12.16 becomes 12.1599. Counts 603 and 604 are absent because one frame ran
  // from 602 to 605.
  const std::vector<Expected> frames = {
      {600, 12.0001, "on the step's first moment: just inside"},
      {601, 12.031, "its last line's clock, not its step's"},
      {602, 12.0401, "only a step's line: just after the step"},
      {605, 12.1001, "a clock rounded onto the next step's time"},
      {606, 12.1201, "a clock rounded down into the step before"},
      {607, 12.1599, "a clock rounded up to the next step"},
  };
  // Has to stop the test on a mismatch, since the loop below indexes both lists by the same i.
  ASSERT_EQ(s.frames.size(), frames.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(frames[i].why);
    EXPECT_EQ(s.frames[i].steps, frames[i].steps);
    // 0.02f is slightly less than 0.02, which over some 600 steps adds up to about 3e-7 s; the
    // tolerance leaves room for that.
    EXPECT_NEAR(s.frames[i].t, frames[i].t, 1e-6) << "the step lasts 0.02f";
  }
  ASSERT_EQ(s.snaps.size(), 3u);
  EXPECT_NEAR(s.snaps[0], 12.031, 1e-6);
  EXPECT_NEAR(s.snaps[1], 12.1599, 1e-6) << "a snapshot falls at its frame's clock";
  EXPECT_DOUBLE_EQ(s.snaps[2], 12.5) << "a line without its frame keeps its time";
  std::vector<long long> steps;
  for (const auto& e : s.match) steps.push_back(e.steps);
  // The record at 12.06 and the push at 12.1 share the frame of 605 steps, so that count comes
  // twice.
  EXPECT_EQ(steps, (std::vector<long long>{601, 602, 605, 605, 606}));
}

TEST(ReplayReader, ADamagedTraceIsReadUpToTheDamageAndSaysWhere) {
  struct Case {
    const char* name;
    size_t line;          ///< the line replaced (0-based)
    std::string text;     ///< its new text; empty: the trace ends in the middle of it
    std::string stop;     ///< where reading stopped
    std::string version;  ///< the note on the version
    // Stays -1 when reading stops before anything sets it, as with the push at index 5; damage at
    // index 12 or 13 comes after the roster at index 9 and leaves 12.0.
    double anchor;
  };
  // Two outcomes are kept apart: damage fills stop and ends the reading, while an unexpected or
  // absent version line fills version and the reading goes on.
  const std::vector<Case> cases = {
      {"cut", 12, "", "line 13: not a JSON object (cut off or malformed)", "", 12.0},
      {"no time", 12, R"({"w":1,"k":"rx","u":"8","x":"a"})", "line 13: no game time \"t\" or kind \"k\"", "", 12.0},
      {"record without text", 13, R"({"t":12.6,"w":1,"k":"tx","u":"7"})", "line 14: a \"tx\" without \"u\" or \"x\"", "",
       12.0},
      {"push without route", 5, R"({"t":4.0,"w":1,"k":"push","body":{}})", "line 6: a \"push\" without \"route\" or \"body\"",
       "", -1},
      {"other version", 0, R"({"t":0.0,"w":1,"k":"trace","version":2})", "", "version 2, this client writes 1", 12.0},
      {"older trace", 0, R"({"t":0.0,"w":1,"k":"scene","name":"Login"})", "", "no version line (written before traces had one)",
       12.0},
      {"no roster", 9, R"({"t":12.0,"w":1,"k":"scene","name":"FightScene"})", "", "", 12.0},
      {"step count not a number", 12, R"({"t":12.62,"w":1,"k":"rx","s":"x","u":"8","x":"a"})",
       "line 13: a step count \"s\" that is not a whole number", "", 12.0},
      {"negative step count", 12, R"({"t":12.62,"w":1,"k":"rx","s":-3,"u":"8","x":"a"})",
       "line 13: a step count \"s\" that is not a whole number", "", 12.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines = MatchLines();
    if (c.text.empty()) {
      lines.resize(c.line + 1);
      // With index 12, thirteen lines remain and the last keeps the first half of its characters,
      // like a write broken off midway.
      lines.back().resize(lines.back().size() / 2);
    } else {
      lines[c.line] = c.text;
    }
    const TracePlayer::Script s = TracePlayer::Read(Join(lines));
    EXPECT_EQ(s.stop, c.stop);
    EXPECT_EQ(s.version, c.version);
    EXPECT_DOUBLE_EQ(s.anchor, c.anchor) << "without a roster the first loadOver request tells";
    if (!c.stop.empty()) {
      // The end comes from the Loading scene at index 18, which a reader that stopped earlier has
      // not reached.
      EXPECT_LT(s.over, 0) << "a trace stopped early has no end";
    }
  }
}

}  // namespace
