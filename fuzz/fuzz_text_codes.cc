// Fuzzes the conversions between code page 437, UTF-8 and UTF-16. The
// input is read three ways: as code page 437 text, which must come back
// byte for byte through UTF-8 and UTF-16; as UTF-8 bytes, decoded against
// a plain decoder that takes the longest valid character at each place
// and gives U+FFFD for a byte that starts none; and as UTF-16 units, whose
// lone surrogates alone become U+FFFD.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/cp437.h"
#include "fuzz_check.h"

using namespace talvenor;

namespace {

// The character a valid UTF-8 sequence at `at` encodes, with its length.
std::optional<std::pair<char32_t, std::size_t>> utf8_at(std::string_view s, std::size_t at) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char b = byte(at);
  if (b < 0x80) return std::pair<char32_t, std::size_t>{b, 1};
  std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
  if (length == 0 || b > 0xF4 || at + length > s.size()) return std::nullopt;
  char32_t c = b & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (byte(at + i) & 0x3F);
  }
  static const char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kLeast[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  return std::pair<char32_t, std::size_t>{c, length};
}

std::u16string utf16_of(char32_t c) {
  if (c < 0x10000) return std::u16string(1, static_cast<char16_t>(c));
  c -= 0x10000;
  return {static_cast<char16_t>(0xD800 + (c >> 10)), static_cast<char16_t>(0xDC00 + (c & 0x3FF))};
}

// The code page's byte for a character, '?' where it has none.
char cp437_byte_of(char16_t u) {
  static const std::vector<char> table = [] {
    std::vector<char> t(0x10000, '?');
    for (unsigned b = 0; b < 256; ++b) {
      t[cp437_to_unicode(static_cast<unsigned char>(b))] = static_cast<char>(b);
    }
    return t;
  }();
  return table[u];
}

bool is_high(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // Code page 437 there and back: one UTF-16 unit per byte, none missing.
  std::string utf8 = cp437_to_utf8(bytes);
  std::u16string units = utf8_to_utf16(utf8);
  FUZZ_CHECK(units.size() == bytes.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    FUZZ_CHECK(units[i] == cp437_to_unicode(static_cast<unsigned char>(bytes[i])));
  }
  FUZZ_CHECK(utf16_to_cp437(units, '\x01') == bytes);
  FUZZ_CHECK(utf16_to_utf8(units) == utf8);

  // The bytes as UTF-8.
  std::u16string decoded;
  bool valid = true;
  for (std::size_t at = 0; at < bytes.size();) {
    if (auto c = utf8_at(bytes, at)) {
      decoded += utf16_of(c->first);
      at += c->second;
    } else {
      decoded += u'\uFFFD';
      valid = false;
      ++at;
    }
  }
  FUZZ_CHECK(utf8_to_utf16(bytes) == decoded);
  std::string again = utf16_to_utf8(decoded);
  if (valid) FUZZ_CHECK(again == bytes);
  FUZZ_CHECK(utf8_to_utf16(again) == decoded);

  // The bytes as UTF-16 units (little-endian pairs).
  std::u16string raw;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    raw += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
  }
  std::u16string mended;
  std::string in_cp437;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (is_high(raw[i]) && i + 1 < raw.size() && is_low(raw[i + 1])) {
      mended += raw.substr(i, 2);
      in_cp437 += '?';
      ++i;
    } else if (is_high(raw[i]) || is_low(raw[i])) {
      mended += u'\uFFFD';
      in_cp437 += '?';
    } else {
      mended += raw[i];
      in_cp437 += cp437_byte_of(raw[i]);
    }
  }
  FUZZ_CHECK(utf8_to_utf16(utf16_to_utf8(raw)) == mended);
  FUZZ_CHECK(utf16_to_cp437(raw, '?') == in_cp437);
  return 0;
}
