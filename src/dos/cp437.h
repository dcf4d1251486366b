// Code page 437, the character set of the PC's text screen and of every
// text in FILECFG.DAT and the control file.
#pragma once

#include <string>
#include <string_view>

namespace talvenor {

// The Unicode character of a code page 437 byte. Bytes below 80h are
// ASCII and map to themselves (the control characters included).
char32_t cp437_to_unicode(unsigned char byte);

// What a PC text screen shows for the byte: as cp437_to_unicode, but the
// control bytes 01h-1Fh and 7Fh are the screen's symbols (smileys, arrows,
// the house) and 00h is a blank.
char32_t cp437_glyph(unsigned char byte);

// Appends the UTF-8 form of a Unicode character.
void append_utf8(std::string& out, char32_t character);

// The UTF-8 form of a code page 437 text.
std::string cp437_to_utf8(std::string_view text);

// A UTF-16 text in code page 437; every character the code page lacks
// becomes `missing` (one byte for a surrogate pair too).
std::string utf16_to_cp437(std::u16string_view text, char missing);

// UTF-8 and UTF-16 each way; a malformed sequence (a stray or missing
// continuation byte, an overlong form, a surrogate, a value past U+10FFFF;
// in UTF-16 a lone surrogate) becomes U+FFFD, one for each byte or unit
// that starts no valid character.
std::u16string utf8_to_utf16(std::string_view text);
std::string utf16_to_utf8(std::u16string_view text);

}  // namespace talvenor
