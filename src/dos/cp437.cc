/*
 * Converts text between code page 437, UTF-8 and UTF-16. Going out, each byte is looked up in a
 * table and its character appended as UTF-8. Coming back takes two steps, utf8_to_utf16 and then
 * utf16_to_cp437, which searches a copy of the upper-half table sorted by character. The functions
 * keep no state and report no errors: malformed input turns into U+FFFD, and characters the code
 * page lacks turn into the caller's mark.
 */
#include "dos/cp437.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace talvenor {
namespace {

// Bytes 80h to FFh: accented letters, box drawing, Greek and mathematics.
constexpr char16_t kUpperHalf[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// Bytes 01h to 1Fh on the screen.
constexpr char16_t kLowSymbols[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
};

// The upper half by character, for the way back: a binary search in place
// of a walk through all 128 entries for every character converted.
struct ByteOf {
  char16_t unicode;
  unsigned char byte;
};

constexpr bool by_character(const ByteOf& a, const ByteOf& b) { return a.unicode < b.unicode; }

constexpr std::array<ByteOf, 128> upper_half_by_character() {
  std::array<ByteOf, 128> table{};
  for (std::size_t i = 0; i < 128; ++i) {
    table[i].unicode = kUpperHalf[i];
    table[i].byte = static_cast<unsigned char>(0x80 + i);
  }
  // The binary search in utf16_to_cp437 relies on this order. The 128 characters are all
  // different, so each leads back to exactly one byte.
  std::sort(table.begin(), table.end(), by_character);
  return table;
}

// Being constexpr, the table is filled and sorted at compile time, so there is no start-up cost
// and no initialisation order to mind.
constexpr std::array<ByteOf, 128> kUpperHalfByCharacter = upper_half_by_character();

}  // namespace

char32_t cp437_glyph(unsigned char byte) {
  if (byte < 0x20) return kLowSymbols[byte];
  // 7Fh needs its own case: it lies in the ASCII half, where cp437_to_unicode would return the
  // control character itself.
  if (byte == 0x7F) return 0x2302;
  return cp437_to_unicode(byte);
}

char32_t cp437_to_unicode(unsigned char byte) {
  return byte < 0x80 ? byte : kUpperHalf[byte - 0x80];
}

// The caller must pass a Unicode scalar value, as nothing is checked here; utf16_to_utf8 replaces
// lone surrogates before it calls this.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // For U+2591 the three bytes are E0|2 = E2, 80|16h = 96 and 80|11h = 91.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string cp437_to_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) append_utf8(out, cp437_to_unicode(static_cast<unsigned char>(c)));
  return out;
}

std::string utf16_to_cp437(std::u16string_view text, char missing) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c < 0x80) {
      out += static_cast<char>(c);
      continue;
    }
    // A lone surrogate fails this test and goes on to the search, which finds no entry, so it too
    // becomes one `missing`.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      ++i;  // a surrogate pair is one character, outside the code page
      out += missing;
      continue;
    }
    // lower_bound gives the first entry not below `c`, which may be a different character: U+0142
    // lands on U+0192. Hence the check for equality below, after the check for the end.
    const ByteOf* found = std::lower_bound(
        kUpperHalfByCharacter.begin(), kUpperHalfByCharacter.end(), c,
        [](const ByteOf& entry, char16_t wanted) { return entry.unicode < wanted; });
    out += found == kUpperHalfByCharacter.end() || found->unicode != c
               ? missing
               : static_cast<char>(found->byte);
  }
  return out;
}

std::u16string utf8_to_utf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    char32_t c = 0xFFFD;
    // The lead byte's top bits give the length. Continuation bytes (80h to BFh) and F8h to FFh
    // cannot start a character and get 0.
    std::size_t length = b < 0x80         ? 1
                         : (b >> 5) == 6  ? 2
                         : (b >> 4) == 14 ? 3
                         : (b >> 3) == 30 ? 4
                                          : 0;
    // Keeps the loop below from reading past the end when the last sequence is cut short.
    bool ok = length != 0 && i + length <= text.size();
    if (ok) {
      c = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
      for (std::size_t k = 1; k < length; ++k) {
        unsigned char n = static_cast<unsigned char>(text[i + k]);
        if ((n & 0xC0) != 0x80) ok = false;
        c = (c << 6) | (n & 0x3F);
      }
    }
    // The shortest form only, and only Unicode scalar values.
    static constexpr char32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    // `ok` is tested first, so a length of 0 never gets as far as kLeast. The bytes C0 AF decode
    // to 2Fh, below the 80h that two bytes must reach, and are refused.
    if (ok && (c < kLeast[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) ok = false;
    if (!ok) {
      c = 0xFFFD;
      // Only the first byte is given up; the next one is tried as a start of its own. So FF
      // followed by "y" keeps the "y", and C0 AF gives two U+FFFD.
      length = 1;
    }
    if (c >= 0x10000) {
      // U+1F600 leaves F600h; its upper ten bits, 3Dh, give D83D and its lower ten, 200h, give
      // DE00.
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
    i += length;
  }
  return out;
}

std::string utf16_to_utf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // The ++i also consumes the low surrogate, so the loop does not meet it again as a lone one.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    append_utf8(out, c);
  }
  return out;
}

}  // namespace talvenor
