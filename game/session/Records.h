#pragma once
// Match event records: one line of "|"-separated text per event, first field a kind letter.
// Each kind is built either from values (to send) or from the received text (to apply). A kind
// lists its fields once, in `Fields()`: the order and number format there serve the positional
// constructor, the text constructor and the writer alike.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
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
/// FormatFixed and FormatInt appending to `dst`.
void AppendFixed(std::string& dst, float value, int decimals);
void AppendInt(std::string& dst, int value);
/// Optional sign and decimal digits; 0 when the text is anything else or out of range.
int ParseInt(std::string_view text);
/// Decimal number (".5" allowed, exponent allowed); 0 when it does not parse or is not finite.
float ParseFloat(std::string_view text);
/// Splits on every "|", keeping empty parts.
std::vector<std::string_view> Split(std::string_view text);
}  // namespace RecordText

/// One field of a record kind: its member and, for decimals, the number format.
template <class R, class M>
struct RecordField {
  M R::*member;
  int decimals = 0;      ///< places of the fixed format
  bool general = false;  ///< the general format instead
};
/// A text or whole-number field, written as it is.
template <class R, class M>
constexpr RecordField<R, M> Plain(M R::*member) { return {member}; }
/// A decimal written with at most `decimals` places (RecordText::FormatFixed).
template <class R>
constexpr RecordField<R, float> Fixed(float R::*member, int decimals) { return {member, decimals}; }
/// A decimal written with seven significant digits (RecordText::FormatGeneral).
template <class R>
constexpr RecordField<R, float> General(float R::*member) { return {member, 0, true}; }

/// What every record kind shares, driven by the kind's `Fields()` table.
template <class R>
struct RecordKind {
  /// Pieces of the written text: the letter and one per field.
  static constexpr int FieldCount() { return static_cast<int>(std::tuple_size_v<decltype(R::Fields())>) + 1; }

  /// The record as sent: the letter, then each field in its format, joined by "|".
  std::string GetString() const {
    const R& r = static_cast<const R&>(*this);
    std::string out;
    out.reserve(64);
    out.push_back(R::kLetter);
    std::apply([&](auto... f) { (Append(out, r.*(f.member), f), ...); }, R::Fields());
    return out;
  }

 protected:
  /// Reads a received record; a wrong field count leaves every field empty or 0.
  void Read(std::string_view text) {
    std::vector<std::string_view> parts = RecordText::Split(text);
    if (static_cast<int>(parts.size()) != FieldCount()) return;
    R& r = static_cast<R&>(*this);
    size_t i = 1;
    std::apply([&](auto... f) { ((Parse(parts[i++], r.*(f.member))), ...); }, R::Fields());
  }
  /// Sets the fields in table order.
  template <class... V>
  void Assign(V&&... values) {
    R& r = static_cast<R&>(*this);
    std::apply([&](auto... f) { ((r.*(f.member) = std::forward<V>(values)), ...); }, R::Fields());
  }

 private:
  template <class M>
  static void Append(std::string& out, const M& value, const RecordField<R, M>& f) {
    out.push_back('|');
    if constexpr (std::is_same_v<M, std::string>) out += value;
    else if constexpr (std::is_same_v<M, int>) RecordText::AppendInt(out, value);
    else if (f.general) out += RecordText::FormatGeneral(value);
    else RecordText::AppendFixed(out, value, f.decimals);
  }
  static void Parse(std::string_view part, std::string& out) { out = std::string(part); }
  static void Parse(std::string_view part, int& out) { out = RecordText::ParseInt(part); }
  static void Parse(std::string_view part, float& out) { out = RecordText::ParseFloat(part); }
};

/// The constructors of a record kind: empty, from the fields' values in table order, from text.
#define TB_RECORD_CONSTRUCTORS(Kind)                                                  \
  Kind() = default;                                                                   \
  explicit Kind(std::string_view text) { Read(text); }                                \
  template <class... V>                                                               \
    requires(sizeof...(V) + 1 == static_cast<size_t>(FieldCount()) && sizeof...(V) > 1) \
  Kind(V&&... values) {                                                               \
    Assign(std::forward<V>(values)...);                                               \
  }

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
struct STUACTION : RecordKind<STUACTION> {
  static constexpr char kLetter = 'a';
  std::string name = "a";
  std::string uid;
  int type = 0;
  int param1 = 0;
  int param2 = 0;
  int param3 = 0;
  float time = 0;  ///< writer's game clock, seconds

  static constexpr auto Fields() {
    return std::tuple(Plain(&STUACTION::uid), Plain(&STUACTION::type), Plain(&STUACTION::param1),
                      Plain(&STUACTION::param2), Plain(&STUACTION::param3), Fixed(&STUACTION::time, 3));
  }
  TB_RECORD_CONSTRUCTORS(STUACTION)
};

/// "b": a bomb exploded; the reader removes it.
struct STUBOM : RecordKind<STUBOM> {
  static constexpr char kLetter = 'b';
  std::string name = "b";
  std::string bomName;
  float time = 0;

  static constexpr auto Fields() {
    return std::tuple(Plain(&STUBOM::bomName), Fixed(&STUBOM::time, 3));
  }
  TB_RECORD_CONSTRUCTORS(STUBOM)
};

/// "c": control state of the envelope's character.
struct STUCONTROL : RecordKind<STUCONTROL> {
  static constexpr char kLetter = 'c';
  std::string name = "c";
  int state = 0;  ///< animation state
  float dx = 0;   ///< normalized movement direction
  float dz = 0;
  float t = 0;
  float px = 0;  ///< position on the ground plane
  float pz = 0;
  int r = 0;  ///< heading in whole degrees, 0..359
  float time = 0;

  static constexpr auto Fields() {
    return std::tuple(Plain(&STUCONTROL::state), Fixed(&STUCONTROL::dx, 1), Fixed(&STUCONTROL::dz, 1),
                      Fixed(&STUCONTROL::t, 1), Fixed(&STUCONTROL::px, 1), Fixed(&STUCONTROL::pz, 1),
                      Plain(&STUCONTROL::r), Fixed(&STUCONTROL::time, 3));
  }
  TB_RECORD_CONSTRUCTORS(STUCONTROL)
};

/// "d": death (0), revival at (rx, rz) (1) or thrown in direction (rx, rz) (2).
struct STUDEAD : RecordKind<STUDEAD> {
  static constexpr char kLetter = 'd';
  std::string name = "d";
  int state = 0;
  float rx = 0;
  float rz = 0;
  float time = 0;

  static constexpr auto Fields() {
    return std::tuple(Plain(&STUDEAD::state), Fixed(&STUDEAD::rx, 1), Fixed(&STUDEAD::rz, 1),
                      Fixed(&STUDEAD::time, 3));
  }
  TB_RECORD_CONSTRUCTORS(STUDEAD)
};

/// "e": an item or ground tool changed (direction, gold taken, coin flight).
struct STUITEM : RecordKind<STUITEM> {
  static constexpr char kLetter = 'e';
  std::string name = "e";
  std::string uuid;
  int type = 0;
  std::string param1;  ///< a character's uid
  int param2 = 0;      ///< an amount
  float time = 0;

  static constexpr auto Fields() {
    return std::tuple(Plain(&STUITEM::uuid), Plain(&STUITEM::type), Plain(&STUITEM::param1),
                      Plain(&STUITEM::param2), Fixed(&STUITEM::time, 3));
  }
  TB_RECORD_CONSTRUCTORS(STUITEM)
};

/// "f": a status effect on the envelope's character; `bufftype` is a `STUBUFFENUM`.
struct STUBUFF : RecordKind<STUBUFF> {
  static constexpr char kLetter = 'f';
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

  static constexpr auto Fields() {
    return std::tuple(Plain(&STUBUFF::bufftype), General(&STUBUFF::param1), General(&STUBUFF::param2),
                      General(&STUBUFF::param3), General(&STUBUFF::param4), Plain(&STUBUFF::param5),
                      Plain(&STUBUFF::param6), Plain(&STUBUFF::param7), Fixed(&STUBUFF::time, 3));
  }
  TB_RECORD_CONSTRUCTORS(STUBUFF)
};

/// "i": a character picked up an item box at `posId`.
struct STUPICKITEM : RecordKind<STUPICKITEM> {
  static constexpr char kLetter = 'i';
  std::string name = "i";
  int type = 0;
  int itemId = 0;
  std::string uid;
  int posId = 0;
  float time = 0;

  static constexpr auto Fields() {
    return std::tuple(Plain(&STUPICKITEM::type), Plain(&STUPICKITEM::itemId), Plain(&STUPICKITEM::uid),
                      Plain(&STUPICKITEM::posId), Fixed(&STUPICKITEM::time, 3));
  }
  TB_RECORD_CONSTRUCTORS(STUPICKITEM)
};

/// "m": gold dropped by `uid` at (x, z).
struct STUTHROW : RecordKind<STUTHROW> {
  static constexpr char kLetter = 'm';
  std::string name = "m";
  std::string uid;
  int gold = 0;
  float x = 0;
  float z = 0;
  std::string effect;  ///< effect resource name
  float time = 0;

  static constexpr auto Fields() {
    return std::tuple(Plain(&STUTHROW::uid), Plain(&STUTHROW::gold), Fixed(&STUTHROW::x, 2),
                      Fixed(&STUTHROW::z, 2), Plain(&STUTHROW::effect), Fixed(&STUTHROW::time, 3));
  }
  TB_RECORD_CONSTRUCTORS(STUTHROW)
};

/// "s": position and rotation (quaternion) of a thrown object.
struct STUSTATE : RecordKind<STUSTATE> {
  static constexpr char kLetter = 's';
  std::string name = "s";
  std::string uuid;
  float x = 0;
  float z = 0;
  float rx = 0;
  float ry = 0;
  float rz = 0;
  float rw = 0;
  float time = 0;

  static constexpr auto Fields() {
    return std::tuple(Plain(&STUSTATE::uuid), Fixed(&STUSTATE::x, 2), Fixed(&STUSTATE::z, 2),
                      Fixed(&STUSTATE::rx, 2), Fixed(&STUSTATE::ry, 2), Fixed(&STUSTATE::rz, 2),
                      Fixed(&STUSTATE::rw, 2), Fixed(&STUSTATE::time, 2));
  }
  TB_RECORD_CONSTRUCTORS(STUSTATE)
};

/// "t": a time round on character `uid` (eventId 1, 2, 4 start it, 3 stops it).
struct STUTIME : RecordKind<STUTIME> {
  static constexpr char kLetter = 't';
  std::string name = "t";
  std::string uid;
  int eventId = 0;
  float x = 0;
  float z = 0;
  float time = 0;

  static constexpr auto Fields() {
    return std::tuple(Plain(&STUTIME::uid), Plain(&STUTIME::eventId), Fixed(&STUTIME::x, 1),
                      Fixed(&STUTIME::z, 1), Fixed(&STUTIME::time, 3));
  }
  TB_RECORD_CONSTRUCTORS(STUTIME)
};
