#pragma once
// Replays a recorded match trace (--record) with no server: the trace is the transport. The
// room is made from the trace's room answers, pushes and roster; then every recorded push goes
// to the session's push dispatch and every recorded relay record (sent and received) to the
// relay channel's queue at its recorded game time, and the match code that plays a live match
// plays it, with every character a remote one. A trace that tells each line's frame (its
// physics steps) has its received records played in the frames that played them, and on the
// virtual clock at full speed a replayed frame ends wherever a recorded one did, so pushes and
// snapshots fall in the recorded frames too. Pause, speed, seek and the followed character are
// the window's controls. A trace that is cut off, malformed or of another version is played as
// far as it reads, and the log says where it stopped.
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Registry.h"

class TracePlayer : public engine::Component {
 public:
  /// One line of the trace that the replay acts on.
  struct Event {
    enum class Kind { Push, Record } kind = Kind::Push;
    double t = 0;       ///< recorded game clock, seconds
    long long steps = -1;  ///< physics steps run by the recorded frame's update ("s"); -1: not in the trace
    std::string route;  ///< push route
    std::string uid;    ///< record sender
    std::string text;   ///< push body (JSON text) or the record
    bool received = false;  ///< a record the recording client received ("rx"), not one it sent
  };

  /// A recorded frame: the physics steps run by its update and its game clock then.
  struct Frame {
    long long steps = 0;
    double t = 0;
  };

  /// What the reader found in a trace: the match to play and where reading stopped.
  struct Script {
    std::vector<Event> room;     ///< before the start push: room answers and pushes, in order
    std::vector<Event> match;    ///< from the start push on, in time order
    std::vector<double> snaps;   ///< recorded snapshot times (the time of their frame, when the trace has frames)
    std::vector<Frame> frames;   ///< the frames of the match's lines, by steps (those that ran none merged); empty without "s"
    double anchor = -1;          ///< recorded time the characters were created; -1: never
    long long anchorSteps = -1;  ///< physics steps run by then; -1: not in the trace
    double over = -1;            ///< recorded time the replay ends, just before the way back to the lobby; -1: not in the trace
    std::string self;            ///< the uid the trace was recorded as
    std::string stop;            ///< why reading stopped early ("line N: ..."); empty when the whole trace read
    std::string version;         ///< a note on the trace's version when it is not this client's
  };

  /// Reads the trace text (JSON lines) into the match it holds.
  static Script Read(const std::string& text);

  /// Starts replaying the trace at `path` (read now); false with a log line when it holds no match.
  bool Open(const std::string& path);

  /// Recorded game time being shown, seconds; the time the characters were created until they exist.
  double TraceTime() const;
  /// The recorded match clock: seconds since the characters were created in the trace.
  double MatchTime() const { return TraceTime() - (_script.anchor < 0 ? 0 : _script.anchor); }
  void TogglePause();
  /// Replay speeds, doubling steps between them.
  static constexpr double kSlowest = 0.25, kFastest = 4;
  void Faster();
  void Slower();
  /// Moves the replay by `seconds` of match time: forward at full speed, backward by playing
  /// again from the start at full speed.
  void Seek(double seconds);
  /// The camera follows the next participant.
  void FollowNext();
  /// Set: the run ends when the replay is over (headless); otherwise it holds still there.
  bool quitAtEnd = true;

  void Awake() override;
  void FixedUpdate() override;
  void Update() override;
  void OnDestroy() override;
  static void Reflect(engine::TypeBuilder<TracePlayer>&) {}

  /// Full speed while seeking, in game seconds per real second.
  static constexpr double kSeekSpeed = 8;

 private:
  enum class Phase { Room, Loading, Playing, Over };

  void Restart();
  /// Recorded time the replay ends: the match over, or the trace's last event.
  double EndTime() const;
  void MakeRoom();
  void Anchor();
  /// Plays the events of the match up to recorded time `until` of the kind a step or a frame
  /// takes; a push recorded with its frame waits for the frame's steps.
  void Feed(double until, Event::Kind kind);
  /// Physics steps run, on the recorded count, once anchored.
  long long Steps() const;
  /// Game seconds until the next recorded frame ends, on the replay's clock; -1: none known.
  double UntilNextFrame();
  /// Recorded time a record goes to the relay channel: a received one in the last step of the
  /// frame that played it (so it is played in that frame, however the replay's frames fall
  /// inside it), a sent one when it was sent.
  static double Due(const Event& e);
  void Follow();
  void ApplySpeed();
  void SetSpeed(double speed);
  /// "match time S s", for the log lines of the controls.
  std::string At() const;

  Script _script;
  std::string _path;
  Phase _phase = Phase::Room;
  double _offset = 0;        ///< recorded time = game clock + _offset, once anchored
  long long _offsetSteps = 0;  ///< recorded steps = steps run + _offsetSteps, once anchored
  size_t _nextPush = 0, _nextRecord = 0, _nextFrame = 0;
  std::vector<size_t> _pushes, _records;  ///< indices into _script.match by kind
  bool _paused = false;
  double _speed = 1;
  double _seekTo = -1;       ///< recorded time a seek runs to; -1: none
  bool _seekBack = false;    ///< the seek plays the match again from its start
  std::string _follow;
};
