#pragma once
// Match event records: one line of "|"-separated text per event, first field a kind letter.
// Each kind is built either from values (to send) or from the received text (to apply).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Number formats and field parsing shared by the record kinds.
namespace RecordText {
/// Rounds to at most `decimals` places, drops trailing zeros and the point, writes no zero before
/// the point (.5, -.5, 2) and writes zero as the empty text.
std::string FormatFixed(float value, int decimals);
/// At most seven significant digits, trailing zeros dropped, 0 before the point (0.5, 2, 1.25).
std::string FormatGeneral(float value);
/// Base 10 with a leading "-" when negative.
std::string FormatInt(int value);
/// Optional sign and decimal digits; 0 when the text is anything else or out of range.
int ParseInt(std::string_view text);
/// Decimal number (".5" allowed, exponent allowed); 0 when it does not parse or is not finite.
float ParseFloat(std::string_view text);
/// Splits on every "|", keeping empty parts.
std::vector<std::string_view> Split(std::string_view text);
}  // namespace RecordText

/// Status effect kinds carried by `STUBUFF::bufftype`.
enum class STUBUFFENUM : int {
  BlowPerson = 0,
  HidePerson = 1,
  MaskPerson = 2,
  MoveThrowPerson = 3,
  ReboundPerson = 4,
  ReversePerson = 5,
  SlowPerson = 6,
  StopPerson = 7,
  Hit = 8,
  GrassHide = 9,
};

/// "a": a character used an item (type 1, param1 = item id).
struct STUACTION {
  static constexpr char kLetter = 'a';
  static constexpr int kFieldCount = 7;
  std::string name = "a";
  std::string uid;
  int type = 0;
  int param1 = 0;
  int param2 = 0;
  int param3 = 0;
  float time = 0;  ///< writer's game clock, seconds

  STUACTION() = default;
  STUACTION(std::string uid, int type, int param1, int param2, int param3, float time);
  /// Reads a received record; a wrong field count leaves every field empty or 0.
  explicit STUACTION(std::string_view text);
  std::string GetString() const;
};

/// "b": a bomb exploded; the reader removes it.
struct STUBOM {
  static constexpr char kLetter = 'b';
  static constexpr int kFieldCount = 3;
  std::string name = "b";
  std::string bomName;
  float time = 0;

  STUBOM() = default;
  STUBOM(std::string bomName, float time);
  explicit STUBOM(std::string_view text);
  std::string GetString() const;
};

/// "c": control state of the envelope's character.
struct STUCONTROL {
  static constexpr char kLetter = 'c';
  static constexpr int kFieldCount = 9;
  std::string name = "c";
  int state = 0;  ///< animation state
  float dx = 0;   ///< normalized movement direction
  float dz = 0;
  float t = 0;
  float px = 0;  ///< position on the ground plane
  float pz = 0;
  int r = 0;  ///< heading in whole degrees, 0..359
  float time = 0;

  STUCONTROL() = default;
  STUCONTROL(int state, float dx, float dz, float t, float px, float pz, int r, float time);
  explicit STUCONTROL(std::string_view text);
  std::string GetString() const;
};

/// "d": death (0), revival at (rx, rz) (1) or thrown in direction (rx, rz) (2).
struct STUDEAD {
  static constexpr char kLetter = 'd';
  static constexpr int kFieldCount = 5;
  std::string name = "d";
  int state = 0;
  float rx = 0;
  float rz = 0;
  float time = 0;

  STUDEAD() = default;
  STUDEAD(int state, float rx, float rz, float time);
  explicit STUDEAD(std::string_view text);
  std::string GetString() const;
};

/// "e": an item or ground tool changed (direction, gold taken, coin flight).
struct STUITEM {
  static constexpr char kLetter = 'e';
  static constexpr int kFieldCount = 6;
  std::string name = "e";
  std::string uuid;
  int type = 0;
  std::string param1;  ///< a character's uid
  int param2 = 0;      ///< an amount
  float time = 0;

  STUITEM() = default;
  STUITEM(std::string uuid, int type, std::string param1, int param2, float time);
  explicit STUITEM(std::string_view text);
  std::string GetString() const;
};

/// "f": a status effect on the envelope's character; `bufftype` is a `STUBUFFENUM`.
struct STUBUFF {
  static constexpr char kLetter = 'f';
  static constexpr int kFieldCount = 10;
  std::string name = "f";
  int bufftype = 0;
  float param1 = 0;
  float param2 = 0;
  float param3 = 0;
  float param4 = 0;
  std::string param5;
  std::string param6;
  std::string param7;
  float time = 0;

  STUBUFF() = default;
  STUBUFF(int bufftype, float param1, float param2, float param3, float param4, std::string param5,
          std::string param6, std::string param7, float time);
  explicit STUBUFF(std::string_view text);
  std::string GetString() const;
};

/// "i": a character picked up an item box at `posId`.
struct STUPICKITEM {
  static constexpr char kLetter = 'i';
  static constexpr int kFieldCount = 6;
  std::string name = "i";
  int type = 0;
  int itemId = 0;
  std::string uid;
  int posId = 0;
  float time = 0;

  STUPICKITEM() = default;
  STUPICKITEM(int type, int itemId, std::string uid, int posId, float time);
  explicit STUPICKITEM(std::string_view text);
  std::string GetString() const;
};

/// "m": gold dropped by `uid` at (x, z).
struct STUTHROW {
  static constexpr char kLetter = 'm';
  static constexpr int kFieldCount = 7;
  std::string name = "m";
  std::string uid;
  int gold = 0;
  float x = 0;
  float z = 0;
  std::string effect;  ///< effect resource name
  float time = 0;

  STUTHROW() = default;
  STUTHROW(std::string uid, int gold, float x, float z, std::string effect, float time);
  explicit STUTHROW(std::string_view text);
  std::string GetString() const;
};

/// "s": position and rotation (quaternion) of a thrown object.
struct STUSTATE {
  static constexpr char kLetter = 's';
  static constexpr int kFieldCount = 9;
  std::string name = "s";
  std::string uuid;
  float x = 0;
  float z = 0;
  float rx = 0;
  float ry = 0;
  float rz = 0;
  float rw = 0;
  float time = 0;

  STUSTATE() = default;
  STUSTATE(std::string uuid, float x, float z, float rx, float ry, float rz, float rw, float time);
  explicit STUSTATE(std::string_view text);
  std::string GetString() const;
};

/// "t": a time round on character `uid` (eventId 1, 2, 4 start it, 3 stops it).
struct STUTIME {
  static constexpr char kLetter = 't';
  static constexpr int kFieldCount = 6;
  std::string name = "t";
  std::string uid;
  int eventId = 0;
  float x = 0;
  float z = 0;
  float time = 0;

  STUTIME() = default;
  STUTIME(std::string uid, int eventId, float x, float z, float time);
  explicit STUTIME(std::string_view text);
  std::string GetString() const;
};
