/*
 * Checks the text form of the match records: a kind letter and the fields behind it, separated by
 * bars. Most tests build a record from values and compare GetString with a literal, or feed a
 * literal to the text constructor and look at the fields; the last test joins both directions. The
 * number helpers in RecordText come first, because the records' number fields show the same rules.
 * Two failure levels are kept apart: a wrong number of parts empties the whole record, while an
 * unreadable number turns only its own field to zero. The tests share no state and can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <string>

#include "session/Records.h"

namespace {

// `decimals` is the most that is kept, not a fixed width: 12.5 with 3 decimals stays "12.5".
struct FixedCase {
  float value;
  int decimals;
  const char* text;
};

// Zeros go at both ends, so 0.5 is ".5" and zero is the empty text. A value that rounds to zero
// loses its sign as well: -0.04 with one decimal is "", not "-". Halves round away from zero,
// judged by the decimal value: 2.675f is stored slightly below 2.675 and still gives "2.68".
TEST(RecordNumbers, FixedFormatsRoundAndDropZeros) {
  const FixedCase cases[] = {
      {0.5f, 1, ".5"},        {-0.5f, 1, "-.5"},     {2.0f, 1, "2"},         {12.3456f, 2, "12.35"},
      {0.0f, 1, ""},          {-0.0f, 3, ""},        {0.7071f, 1, ".7"},     {-0.7071f, 1, "-.7"},
      {1.5f, 1, "1.5"},       {12.5f, 3, "12.5"},    {3.25f, 3, "3.25"},     {0.04f, 1, ""},
      {-0.04f, 1, ""},        {0.05f, 1, ".1"},      {0.25f, 1, ".3"},       {-0.25f, 1, "-.3"},
      {9.96f, 1, "10"},       {99.999f, 2, "100"},   {2.675f, 2, "2.68"},    {1.0005f, 3, "1.001"},
      {123456.f, 3, "123456"}, {0.001f, 3, ".001"},  {0.0004f, 3, ""},       {-1.95f, 1, "-2"},
      {1e20f, 1, "100000000000000000000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RecordText::FormatFixed(c.value, c.decimals), c.text) << c.value << " with " << c.decimals;
  }
}

// Beyond seven digits the exponent form takes over: 1234567 is written plainly, 12345678 becomes
// "1.234568E+07". On the small side 0.0001 is still plain and 0.00001 is "1E-05". Negative zero is
// written without its sign.
TEST(RecordNumbers, GeneralFormatKeepsSevenDigitsAndLeadingZero) {
  const std::pair<float, const char*> cases[] = {
      {0.5f, "0.5"},     {2.0f, "2"},       {1.25f, "1.25"},        {0.0f, "0"},
      {-0.0f, "0"},      {-0.5f, "-0.5"},   {0.1f, "0.1"},          {1234567.f, "1234567"},
      {3.1415926f, "3.141593"}, {12345678.f, "1.234568E+07"}, {0.00001f, "1E-05"}, {0.0001f, "0.0001"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(RecordText::FormatGeneral(value), text) << value;
}

// The whole text has to be a number. There is no reading up to the first bad character, so "1.2.3"
// and "1 " give 0, not 1. Values out of range, such as "1e50", also give 0 rather than infinity or
// the nearest limit.
TEST(RecordNumbers, ParsingAcceptsDecimalsAndYieldsZeroForGarbage) {
  const std::pair<const char*, float> floats[] = {
      {".5", 0.5f}, {"-.5", -0.5f}, {"+2", 2.0f}, {"12.35", 12.35f}, {"", 0}, {"abc", 0}, {"1.2.3", 0},
      {"-", 0}, {".", 0}, {"nan", 0}, {"inf", 0}, {"1e50", 0}, {"1E-05", 0.00001f}, {"5.", 5.0f},
      {" 1", 0}, {"1 ", 0}, {"0x10", 0}, {"--1", 0}, {"+-1", 0}, {"1e", 0},
  };
  for (const auto& [text, value] : floats) EXPECT_FLOAT_EQ(RecordText::ParseFloat(text), value) << text;

  // Both ends of the int range are still read, while one digit string beyond it gives 0. The
  // smallest value is spelled as a subtraction because 2147483648 does not fit an int literal.
  const std::pair<const char*, int> ints[] = {
      {"90", 90}, {"-7", -7}, {"+3", 3}, {"", 0}, {"1.5", 0}, {"x", 0}, {"99999999999", 0},
      {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1}, {"++1", 0}, {"+", 0}, {"-", 0},
  };
  for (const auto& [text, value] : ints) EXPECT_EQ(RecordText::ParseInt(text), value) << text;
}

TEST(Records, ControlRecordWritesZerosAsEmptyFieldsAndReadsBack) {
  STUCONTROL c(3, 0.7071f, -0.7071f, 0, 1.5f, 0, 90, 12.5f);
  EXPECT_EQ(c.name, "c");
  // An ASSERT, since the reading below starts from this text. The two empty parts are t and pz.
  ASSERT_EQ(c.GetString(), "c|3|.7|-.7||1.5||90|12.5");

  STUCONTROL back(c.GetString());
  EXPECT_EQ(back.name, "c");
  EXPECT_EQ(back.state, 3);
  // Reading returns what was written, not what was put in: 0.7071 was cut to ".7", so 0.7 comes
  // back.
  EXPECT_FLOAT_EQ(back.dx, 0.7f);
  EXPECT_FLOAT_EQ(back.dz, -0.7f);
  EXPECT_FLOAT_EQ(back.t, 0);
  EXPECT_FLOAT_EQ(back.px, 1.5f);
  EXPECT_FLOAT_EQ(back.pz, 0);
  EXPECT_EQ(back.r, 90);
  EXPECT_FLOAT_EQ(back.time, 12.5f);
}

// One written example per kind, each in its own number formats.
TEST(Records, EveryKindWritesItsFieldsInOrder) {
  // Number formats differ by field: a death position keeps one decimal (-3.46 becomes "-3.5"), a
  // throw position two (1.005 becomes "1.01") and most times three. Whole-number fields write zero
  // as "0", as the control record shows, while fixed-format floats leave the part empty. Text
  // fields are not escaped: the "7|3" of the buff record adds a bar, and with it one part.
  const std::pair<std::string, const char*> cases[] = {
      {STUACTION("12", 1, 1003, 0, 0, 7.1234f).GetString(), "a|12|1|1003|0|0|7.123"},
      {STUBOM("bom1", 3.25f).GetString(), "b|bom1|3.25"},
      {STUCONTROL(0, 0, 0, 0, 0, 0, 0, 0).GetString(), "c|0||||||0|"},
      {STUDEAD(1, -3.46f, 2.04f, 100.0f).GetString(), "d|1|-3.5|2|100"},
      {STUITEM("45", 1, "12", 30, 0.5f).GetString(), "e|45|1|12|30|.5"},
      {STUBUFF(8, 0.5f, 2, -0.25f, 1.25f, "7", "hit", "7|3", 0.5f).GetString(), "f|8|0.5|2|-0.25|1.25|7|hit|7|3|.5"},
      {STUBUFF(9, 0, 0, 0, 0, "grass_1", "", "", 2).GetString(), "f|9|0|0|0|0|grass_1|||2"},
      {STUPICKITEM(0, 1005, "12", -1, 61.0001f).GetString(), "i|0|1005|12|-1|61"},
      {STUTHROW("12", 40, 1.005f, -2.499f, "Item/gold", 9.9999f).GetString(), "m|12|40|1.01|-2.5|Item/gold|10"},
      {STUSTATE("123", 1.234f, -5.678f, 0, 0.7071f, 0, 0.7071f, 3.14159f).GetString(), "s|123|1.23|-5.68||.71||.71|3.14"},
      {STUTIME("12", 4, 0, 0, 33.3333f).GetString(), "t|12|4|||33.333"},
  };
  for (const auto& [written, expected] : cases) EXPECT_EQ(written, expected);
}

TEST(Records, TextConstructorReadsEveryField) {
  STUACTION a("a|12|1|1003|-2|5|7.123");
  EXPECT_EQ(a.uid, "12");
  EXPECT_EQ(a.type, 1);
  EXPECT_EQ(a.param1, 1003);
  EXPECT_EQ(a.param2, -2);
  EXPECT_EQ(a.param3, 5);
  EXPECT_FLOAT_EQ(a.time, 7.123f);

  STUITEM e("e|45|3|12|20|.5");
  EXPECT_EQ(e.uuid, "45");
  EXPECT_EQ(e.type, 3);
  EXPECT_EQ(e.param1, "12");
  EXPECT_EQ(e.param2, 20);
  EXPECT_FLOAT_EQ(e.time, 0.5f);

  // The third number is written here as "-.25", although the writer would produce "-0.25"; reading
  // takes both forms.
  STUBUFF f("f|8|0.5|2|-.25|1.25|7|hit|99|.5");
  EXPECT_EQ(f.bufftype, static_cast<int>(STUBUFFENUM::Hit));
  EXPECT_FLOAT_EQ(f.param1, 0.5f);
  EXPECT_FLOAT_EQ(f.param2, 2);
  EXPECT_FLOAT_EQ(f.param3, -0.25f);
  EXPECT_FLOAT_EQ(f.param4, 1.25f);
  EXPECT_EQ(f.param5, "7");
  EXPECT_EQ(f.param6, "hit");
  EXPECT_EQ(f.param7, "99");
  EXPECT_FLOAT_EQ(f.time, 0.5f);

  STUPICKITEM i("i|0|1005|12|4|61");
  EXPECT_EQ(i.type, 0);
  EXPECT_EQ(i.itemId, 1005);
  EXPECT_EQ(i.uid, "12");
  EXPECT_EQ(i.posId, 4);
  EXPECT_FLOAT_EQ(i.time, 61);

  STUTHROW m("m|12|40|1.01|-2.5|Item/gold|10");
  EXPECT_EQ(m.uid, "12");
  EXPECT_EQ(m.gold, 40);
  EXPECT_FLOAT_EQ(m.x, 1.01f);
  EXPECT_FLOAT_EQ(m.z, -2.5f);
  EXPECT_EQ(m.effect, "Item/gold");
  EXPECT_FLOAT_EQ(m.time, 10);

  // The empty part between -5.68 and .71 is a real field, rx, and reads as 0. Dropping empty parts
  // would shift everything behind it.
  STUSTATE s("s|123|1.23|-5.68||.71|-1|.71|3.14");
  EXPECT_EQ(s.uuid, "123");
  EXPECT_FLOAT_EQ(s.x, 1.23f);
  EXPECT_FLOAT_EQ(s.z, -5.68f);
  EXPECT_FLOAT_EQ(s.rx, 0);
  EXPECT_FLOAT_EQ(s.ry, 0.71f);
  EXPECT_FLOAT_EQ(s.rz, -1);
  EXPECT_FLOAT_EQ(s.rw, 0.71f);
  EXPECT_FLOAT_EQ(s.time, 3.14f);

  STUTIME t("t|12|3|||33.333");
  EXPECT_EQ(t.uid, "12");
  EXPECT_EQ(t.eventId, 3);
  EXPECT_FLOAT_EQ(t.x, 0);
  EXPECT_FLOAT_EQ(t.time, 33.333f);

  STUBOM b("b|bom1|3.25");
  EXPECT_EQ(b.bomName, "bom1");
  EXPECT_FLOAT_EQ(b.time, 3.25f);

  STUDEAD d("d|2|-3.5|2|100");
  EXPECT_EQ(d.state, 2);
  EXPECT_FLOAT_EQ(d.rx, -3.5f);
  EXPECT_FLOAT_EQ(d.rz, 2);
  EXPECT_FLOAT_EQ(d.time, 100);
}

TEST(Records, RecordBuiltFromTextTakesItsOwnLetter) {
  // The kind's letter comes from the type being built, not from the text, and it is set even when
  // the text is empty or unusable.
  EXPECT_EQ(STUDEAD("x|1|2|3|4").name, "d");
  EXPECT_EQ(STUDEAD("x|1|2|3|4").state, 1);  // the first part is not compared
  EXPECT_EQ(STUDEAD("").name, "d");
  EXPECT_EQ(STUSTATE("garbage").name, "s");
  EXPECT_EQ(STUBUFF("f").name, "f");
}

// Wrong field counts, including a "|" inside a text field, empty the whole record.
TEST(Records, WrongFieldCountGivesTheEmptyRecord) {
  // Seven parts where the letter and eight fields make nine. Even the uuid, which could be read,
  // is dropped.
  STUSTATE seven("s|123|1|2|3|4|5");
  EXPECT_EQ(seven.uuid, "");
  EXPECT_FLOAT_EQ(seven.x + seven.z + seven.rx + seven.ry + seven.rz + seven.rw + seven.time, 0);

  // The bar in the effect makes eight parts out of seven, so uid and gold, which stand before it,
  // are lost too.
  STUTHROW pipeInEffect(STUTHROW("12", 40, 1, 2, "a|b", 3).GetString());
  EXPECT_EQ(pipeInEffect.uid, "");
  EXPECT_EQ(pipeInEffect.gold, 0);
  EXPECT_EQ(pipeInEffect.effect, "");
  EXPECT_FLOAT_EQ(pipeInEffect.time, 0);

  // The trailing bar alone adds an empty tenth part to a control record of nine.
  STUCONTROL tooMany("c|3|.7|-.7||1.5||90|12.5|");
  EXPECT_EQ(tooMany.state, 0);
  EXPECT_EQ(tooMany.r, 0);
  EXPECT_FLOAT_EQ(tooMany.time, 0);

  STUACTION empty("");
  EXPECT_EQ(empty.uid, "");
  EXPECT_EQ(empty.type, 0);
  STUBOM justBars("||");
  EXPECT_EQ(justBars.bomName, "");  // right count: empty text field, time 0
  EXPECT_FLOAT_EQ(justBars.time, 0);
}

TEST(Records, UnreadableNumbersReadAsZeroAndTheRestStays) {
  // The count is right, so each field stands for itself: x, oops, 1e99, --2 and 90.5 give 0 while
  // their neighbours keep their values.
  STUCONTROL c("c|x|.7|oops|1e99|1.5|--2|90.5|12.5");
  EXPECT_EQ(c.state, 0);
  EXPECT_FLOAT_EQ(c.dx, 0.7f);
  EXPECT_FLOAT_EQ(c.dz, 0);
  EXPECT_FLOAT_EQ(c.t, 0);
  EXPECT_FLOAT_EQ(c.px, 1.5f);
  EXPECT_FLOAT_EQ(c.pz, 0);
  EXPECT_EQ(c.r, 0);  // not a whole number
  EXPECT_FLOAT_EQ(c.time, 12.5f);

  // "4x" is not read as 4, and the empty last part is an accepted zero time.
  STUPICKITEM i("i|zero|1005||4x|");
  EXPECT_EQ(i.type, 0);
  EXPECT_EQ(i.itemId, 1005);
  EXPECT_EQ(i.uid, "");
  EXPECT_EQ(i.posId, 0);
}

TEST(Records, BuffGeneralFormatAndTimeFormatDiffer) {
  // The same 0.5 is given as the first parameter and as the time: it is written "0.5" in the one
  // and ".5" in the other. The four bars in a row enclose the three empty texts.
  STUBUFF f(1, 0.5f, 0, 0, 0, "", "", "", 0.5f);
  EXPECT_EQ(f.GetString(), "f|1|0.5|0|0|0||||.5");
}

// Written text read back gives the written text again (values already in the writer's precision).
TEST(Records, RoundTripIsStable) {
  // One text per kind; the position in this list decides which constructor reads it below, so a
  // new entry belongs at the end.
  const std::string texts[] = {
      STUACTION("9", 1, 1, 0, 0, 1.5f).GetString(),
      STUBOM("bom_3", 0.001f).GetString(),
      STUCONTROL(5, -1, 0.3f, 0, -12.7f, 8.2f, 359, 1234.567f).GetString(),
      STUDEAD(2, 0.1f, -0.1f, 2).GetString(),
      STUITEM("9_17", 2, "", 0, 0).GetString(),
      STUBUFF(6, 0.8f, 3, 0, 0, "x", "slow", "x", 40.25f).GetString(),
      STUPICKITEM(1, 30, "10001", 2, 5).GetString(),
      STUTHROW("10001", 20, 3.33f, -4.44f, "DynamicLoad/Fx/drop", 6.125f).GetString(),
      STUSTATE("10001_3", 1, 2, 0.5f, -0.5f, 0.25f, 0.75f, 99.99f).GetString(),
      STUTIME("10001", 1, 0, 0, 71.5f).GetString(),
  };
  // Texts are compared rather than fields, so one check per kind covers its whole record,
  // including empty parts such as the zeros of the action record's neighbours in the list.
  EXPECT_EQ(STUACTION(texts[0]).GetString(), texts[0]);
  EXPECT_EQ(STUBOM(texts[1]).GetString(), texts[1]);
  EXPECT_EQ(STUCONTROL(texts[2]).GetString(), texts[2]);
  EXPECT_EQ(STUDEAD(texts[3]).GetString(), texts[3]);
  EXPECT_EQ(STUITEM(texts[4]).GetString(), texts[4]);
  EXPECT_EQ(STUBUFF(texts[5]).GetString(), texts[5]);
  EXPECT_EQ(STUPICKITEM(texts[6]).GetString(), texts[6]);
  EXPECT_EQ(STUTHROW(texts[7]).GetString(), texts[7]);
  EXPECT_EQ(STUSTATE(texts[8]).GetString(), texts[8]);
  EXPECT_EQ(STUTIME(texts[9]).GetString(), texts[9]);
}

}  // namespace
