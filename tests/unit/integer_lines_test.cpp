// The run-time's text-to-integer conversion and the line reader that every list-file reader
// uses for its integer lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "platform/vcl/vcl_classes.h"

namespace {

constexpr std::int64_t kMin64 = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();

TEST(TryStrToInt64, SignsBlanksHexOverflowAndEmpty) {
  struct Case {
    const char* text;
    bool ok;
    std::int64_t value;
  } cases[] = {
      // decimal and signs
      {"0", true, 0}, {"42", true, 42}, {"007", true, 7}, {"+5", true, 5}, {"-5", true, -5}, {"-0", true, 0},
      {"+-5", false, 0}, {"-+5", false, 0}, {"--5", false, 0}, {"+", false, 0}, {"-", false, 0}, {"5-", false, 0},
      // blanks: skipped before the number only, and only blanks (no tab)
      {"  7", true, 7}, {" -7", true, -7}, {"7 ", false, 0}, {" 7 ", false, 0}, {"- 7", false, 0},
      {"\t7", false, 0}, {"1 2", false, 0},
      // empty
      {"", false, 0}, {" ", false, 0},
      // no fractions, exponents or other characters
      {"1.0", false, 0}, {"1e3", false, 0}, {"12a", false, 0}, {"1,000", false, 0},
      // hexadecimal after "$", "0x" or "x", either case, with a sign in front
      {"$1F", true, 31}, {"$1f", true, 31}, {"0x1F", true, 31}, {"0X1f", true, 31}, {"x1F", true, 31},
      {"X10", true, 16}, {"-$1F", true, -31}, {"+0x10", true, 16}, {" $FF", true, 255}, {"$0", true, 0},
      {"$", false, 0}, {"0x", false, 0}, {"x", false, 0}, {"$G", false, 0}, {"$ 1", false, 0},
      {"0x-1", false, 0}, {"$-1", false, 0}, {"$1F ", false, 0}, {"1F", false, 0},
      // beyond 32 bits is still a 64-bit number (the range check is the reader's)
      {"2147483647", true, 2147483647}, {"2147483648", true, 2147483648LL}, {"-2147483649", true, -2147483649LL},
      {"4294967295", true, 4294967295LL}, {"$FFFFFFFF", true, 4294967295LL},
      // the edges of 64 bits
      {"9223372036854775807", true, kMax64}, {"9223372036854775808", false, 0},
      {"-9223372036854775808", true, kMin64}, {"-9223372036854775809", false, 0},
      {"99999999999999999999", false, 0}, {"$7FFFFFFFFFFFFFFF", true, kMax64}, {"$8000000000000000", false, 0},
      {"-$8000000000000000", true, kMin64}, {"$10000000000000000", false, 0},
  };
  for (const Case& c : cases) {
    std::int64_t v = 1234;
    EXPECT_EQ(TryStrToInt64(c.text, v), c.ok) << "\"" << c.text << "\"";
    EXPECT_EQ(v, c.ok ? c.value : 1234) << "\"" << c.text << "\"";  // a failure leaves the value
  }
}

TStringList List(std::initializer_list<const char*> lines) {
  TStringList l;
  for (const char* s : lines) l.Add(s);
  return l;
}

TEST(IntegerLines, RangesMissingLinesAndTheFirstFailure) {
  const TStringList lines = List({"12", "300", "abc", "2147483648", "-2147483648", "$7F"});
  TIntegerLines in(lines, "A\\B.TXT");
  std::int64_t v = 0;
  EXPECT_TRUE(in.Read(0, 0, 255, v));
  EXPECT_EQ(v, 12);
  EXPECT_TRUE(in.Read(5, -128, 127, v));
  EXPECT_EQ(v, 127);
  EXPECT_TRUE(in.Read(4, INT32_MIN, INT32_MAX, v));
  EXPECT_EQ(v, INT32_MIN);
  EXPECT_TRUE(in.Ok());
  EXPECT_EQ(in.Error(), "");
  EXPECT_EQ(in.FailedLine(), 0);

  // The first failure is kept with its 1-based line; later ones change nothing.
  v = 99;
  EXPECT_FALSE(in.Read(1, 0, 255, v));
  EXPECT_EQ(v, 99);
  EXPECT_FALSE(in.Read(2, 0, 255, v));
  EXPECT_FALSE(in.Read(6, 0, 255, v));
  EXPECT_FALSE(in.Ok());
  EXPECT_EQ(in.FailedLine(), 2);
  EXPECT_EQ(in.Error(), "A\\B.TXT, line 2: 300 is outside the range 0 to 255");
  // Reading goes on after a failure: a good line still gives its value.
  EXPECT_EQ(in.Get(0, 0, 255, -1), 12);

  struct Case {
    std::int64_t line, lo, hi;
    const char* error;
  } cases[] = {
      {2, 0, 255, "A\\B.TXT, line 3: \"abc\" is not an integer"},
      {3, INT32_MIN, INT32_MAX, "A\\B.TXT, line 4: 2147483648 is outside the range -2147483648 to 2147483647"},
      {6, 0, 255, "A\\B.TXT, line 7: the file ends before this line"},
      {1000000000000LL, 0, 255, "A\\B.TXT, line 1000000000001: the file ends before this line"},
  };
  for (const Case& c : cases) {
    TIntegerLines r(lines, "A\\B.TXT");
    EXPECT_EQ(r.Get(c.line, c.lo, c.hi, 77), 77) << c.error;  // the fallback
    EXPECT_EQ(r.Error(), c.error);
  }

  // A problem the caller names, and a value the caller found, count the same way.
  TIntegerLines r(lines, "C.CFG");
  EXPECT_FALSE(r.Has(9));
  EXPECT_EQ(r.Text(9), "");
  EXPECT_FALSE(r.Fail(0, "later"));
  EXPECT_EQ(r.Error(), "C.CFG, line 10: the file ends before this line");
  TIntegerLines q(lines, "C.CFG");
  EXPECT_FALSE(q.InRange(2, 70000, 0, 65535));
  EXPECT_EQ(q.Error(), "C.CFG, line 3: 70000 is outside the range 0 to 65535");
}

}  // namespace
