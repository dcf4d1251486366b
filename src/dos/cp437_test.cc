#include "dos/cp437.h"

#include <gtest/gtest.h>

namespace talvenor {
namespace {

TEST(CodePage437, EveryByteRoundTripsThroughUtf16AndUtf8) {
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(utf16_to_cp437(utf8_to_utf16(cp437_to_utf8(all)), '@'), all);
  EXPECT_EQ(utf16_to_utf8(utf8_to_utf16(cp437_to_utf8(all))), cp437_to_utf8(all));
}

TEST(CodePage437, KnownCharacters) {
  struct Case {
    const char* cp437;
    const char* utf8;
  } cases[] = {
      {"Caf\x82", "Caf\xc3\xa9"},                                                // é
      {"\xb0\xb1\xb2\xdb", "\xe2\x96\x91\xe2\x96\x92\xe2\x96\x93\xe2\x96\x88"},  // shades, block
      {"\xc9\xcd\xbb", "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97"},                  // box drawing
      {"\xe1\xe3\xf8", "\xc3\x9f\xcf\x80\xc2\xb0"},                              // ß π °
      {"\xff", "\xc2\xa0"},                                                      // no-break space
  };
  for (const Case& c : cases) EXPECT_EQ(cp437_to_utf8(c.cp437), c.utf8) << c.utf8;
}

TEST(CodePage437, CharactersOutsideBecomeTheMissingMark) {
  // Polish l with stroke, a CJK character and an emoji (a surrogate pair).
  std::u16string text = u"a\u0142b\u4e2dc\U0001F600d\u00e9";
  EXPECT_EQ(utf16_to_cp437(text, '@'), "a@b@c@d\x82");
  EXPECT_EQ(utf16_to_utf8(text),
            "a\xc5\x82"
            "b\xe4\xb8\xad"
            "c\xf0\x9f\x98\x80"
            "d\xc3\xa9");
  EXPECT_EQ(utf8_to_utf16("a\xc5\x82"
                          "b\xe4\xb8\xad"
                          "c\xf0\x9f\x98\x80"
                          "d\xc3\xa9"),
            text);
  EXPECT_EQ(utf8_to_utf16("x\xff"
                          "y"),
            u"x\uFFFDy");  // malformed UTF-8
}

// Every malformed form keeps the promise of U+FFFD; none slips through as
// the character it would spell (an overlong '/' must never become '/').
TEST(CodePage437, MalformedUtf8BecomesReplacementCharacters) {
  struct Case {
    const char* utf8;
    std::u16string utf16;
  };
  const Case cases[] = {
      {"\xc0\xaf", u"\uFFFD\uFFFD"},                      // overlong '/'
      {"\xe0\x80\xaf", u"\uFFFD\uFFFD\uFFFD"},            // overlong '/' in three bytes
      {"\xf0\x80\x80\xaf", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // and in four
      {"\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD"},            // a lone high surrogate
      {"\xed\xbf\xbf", u"\uFFFD\uFFFD\uFFFD"},            // a lone low surrogate
      {"\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // U+110000
      {"\xc3", u"\uFFFD"},                                // cut short
      {"\x80"
       "a",
       u"\uFFFDa"},                         // a stray continuation byte
      {"\xf4\x8f\xbf\xbf", u"\U0010FFFF"},  // the last scalar value is fine
      {"\xee\x80\x80", u"\uE000"},          // and the first after the surrogates
  };
  for (const Case& c : cases) EXPECT_EQ(utf8_to_utf16(c.utf8), c.utf16) << c.utf8;
}

}  // namespace
}  // namespace talvenor
