#include "dos/cp437.h"

#include <gtest/gtest.h>

namespace talvenor {
namespace {

TEST(CodePage437, EveryByteRoundTripsThroughUtf16AndUtf8) {
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(utf16_to_cp437(cp437_to_utf16(all), '@'), all);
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

}  // namespace
}  // namespace talvenor
