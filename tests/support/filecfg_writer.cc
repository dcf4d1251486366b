/*
 * Turns a readable list of areas into the bytes of a board's area file. The list is taken line by
 * line: a plain line is parsed into an AreaSpec, which is then laid out as one record over a
 * background of its fill byte, while directives repeat such a line or append raw bytes. Records
 * follow each other in list order with nothing between them, and no state is kept from one call to
 * the next. Malformed lines end in std::invalid_argument, so the caller gets either the whole file
 * or none of it.
 */
#include "filecfg_writer.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "areas/area_record.h"

namespace talvenor::testing {

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  // A carriage return is dropped at the end too, so a list with CR LF line ends, split at the line
  // feed alone, reads the same.
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// Keeps empty parts and returns at least one part, even for empty text. The parts are views into
// s, which must outlive them.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    size_t end = s.find(sep, start);
    parts.push_back(s.substr(start, end == std::string_view::npos ? s.npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// The whole text must be a number: for 10x, stoul stops with used at 2 of 3 characters, and
// control falls through to the throw. Errors of stoul itself, for missing digits or a value out of
// range, are caught so that they end in the same message naming the line.
unsigned long number(std::string_view text, int base, std::string_view line) {
  try {
    size_t used = 0;
    unsigned long v = std::stoul(std::string(text), &used, base);
    if (used == text.size()) return v;
  } catch (const std::exception&) {
  }
  throw std::invalid_argument("bad number '" + std::string(text) + "' in: " + std::string(line));
}

// Low byte first: level 300, which is 0x012C, is written as 2C 01.
void put_level(std::string& rec, size_t offset, std::uint16_t level) {
  rec[offset] = static_cast<char>(level & 0xFF);
  rec[offset + 1] = static_cast<char>(level >> 8);
}

void put_flags(std::string& rec, size_t offset, const std::array<std::uint8_t, 4>& flags) {
  for (size_t i = 0; i < 4; ++i) rec[offset + i] = static_cast<char>(flags[i]);
}

// A zero-ended text in a field of `room` bytes: without a zero when the
// text fills the field.
void put_zero_ended(std::string& rec, size_t offset, std::string_view text, size_t room) {
  for (size_t i = 0; i < room; ++i) rec[offset + i] = i < text.size() ? text[i] : '\0';
}

// The length byte is the forced one or the full text size, even when only `room` characters are
// stored; bytes after the text keep the fill. The default room of 66 plus the length byte makes
// 67, the step between the starts of the texts in the 234-byte record.
void put_text(std::string& rec, size_t length_offset, std::string_view text,
              std::optional<std::uint8_t> length, size_t room = 66) {
  rec[length_offset] = static_cast<char>(length ? *length : text.size());
  for (size_t i = 0; i < text.size() && i < room; ++i) rec[length_offset + 1 + i] = text[i];
}

AreaSpec parse_area(std::string_view line) {
  std::vector<std::string_view> fields = split(line, '|');
  if (fields.size() < 2)
    throw std::invalid_argument("expected 'name | path': " + std::string(line));
  AreaSpec area;
  area.name = std::string(trim(fields[0]));
  area.path = std::string(trim(fields[1]));
  for (size_t f = 2; f < fields.size(); ++f) {
    for (std::string_view item : split(trim(fields[f]), ' ')) {
      // Two spaces in a row give an empty item. As items are cut at spaces, no value can hold one,
      // not even a list path.
      if (item.empty()) continue;
      size_t eq = item.find('=');
      if (eq == std::string_view::npos)
        throw std::invalid_argument("expected key=value: " + std::string(line));
      std::string_view key = item.substr(0, eq), value = item.substr(eq + 1);
      if (key == "dl")
        area.download_level = static_cast<std::uint16_t>(number(value, 10, line));
      else if (key == "sl")
        area.search_level = static_cast<std::uint16_t>(number(value, 10, line));
      else if (key == "tl")
        area.template_level = static_cast<std::uint16_t>(number(value, 10, line));
      else if (key == "df")
        area.download_flags = parse_flag_sets(value);
      else if (key == "sf")
        area.search_flags = parse_flag_sets(value);
      else if (key == "tf")
        area.template_flags = parse_flag_sets(value);
      else if (key == "namelen")
        area.name_length = static_cast<std::uint8_t>(number(value, 10, line));
      else if (key == "pathlen")
        area.path_length = static_cast<std::uint8_t>(number(value, 10, line));
      else if (key == "list")
        area.list_path = std::string(value);
      else if (key == "fill")
        area.fill = static_cast<std::uint8_t>(number(value, 16, line));
      else
        throw std::invalid_argument("unknown key '" + std::string(key) + "': " + std::string(line));
    }
  }
  return area;
}

// The search goes on after the inserted text, so a replacement is not itself searched. `from` must
// not be empty: it would match at every position and the loop would not end.
std::string replace_all(std::string text, std::string_view from, const std::string& to) {
  for (size_t pos = 0; (pos = text.find(from, pos)) != std::string::npos; pos += to.size()) {
    text.replace(pos, from.size(), to);
  }
  return text;
}

}  // namespace

std::array<std::uint8_t, 4> parse_flag_sets(std::string_view text) {
  std::array<std::uint8_t, 4> bytes{};
  std::vector<std::string_view> sets = split(text, ',');
  for (size_t s = 0; s < sets.size() && s < 4; ++s) {
    // The first character is bit 0, so XX------ gives 0x03. Characters other than X leave their
    // bit clear but still take up a position; sets after the fourth and characters after the
    // eighth are ignored.
    for (size_t i = 0; i < sets[s].size() && i < 8; ++i) {
      if (sets[s][i] == 'X' || sets[s][i] == 'x')
        bytes[s] = static_cast<std::uint8_t>(bytes[s] | (1u << i));
    }
  }
  return bytes;
}

std::string encode_area(const AreaSpec& area, FixtureBoard board) {
  if (board == FixtureBoard::kRemoteAccess) {
    // FILES.RA: 168 bytes; texts of up to 40 characters behind a length
    // byte; the upload, download and list pairs; no description list.
    std::string rec(168, static_cast<char>(area.fill));
    put_text(rec, 4, area.name, area.name_length, 40);
    put_text(rec, 46, area.path, area.path_length, 40);
    put_level(rec, 118, area.template_level);
    put_flags(rec, 120, area.template_flags);
    put_level(rec, 128, area.download_level);
    put_flags(rec, 130, area.download_flags);
    put_level(rec, 138, area.search_level);
    put_flags(rec, 140, area.search_flags);
    return rec;
  }
  if (board == FixtureBoard::kProboard) {
    // FILECFG.PRO: 266 bytes; zero-ended texts of 80 bytes; one level and
    // one flag field (the download pair here), its 32 bits numbered from
    // the top: flag set s, flag i is bit 31 - (8 s + i).
    std::string rec(266, static_cast<char>(area.fill));
    // The three texts are padded with zeros to their full 80 bytes, so in this format the fill
    // byte shows only from byte 246 on.
    put_zero_ended(rec, 0, area.name, 80);
    put_zero_ended(rec, 80, area.list_path, 80);
    put_zero_ended(rec, 160, area.path, 80);
    put_level(rec, 240, area.download_level);
    std::uint32_t flags = 0;
    for (size_t s = 0; s < 4; ++s) {
      for (size_t i = 0; i < 8; ++i) {
        if ((area.download_flags[s] >> i) & 1u) flags |= 1u << (31 - (8 * s + i));
      }
    }
    // Low byte first: flag 0 of set 0 is bit 31 and lands as 0x80 in byte 245, while flag 7 of set
    // 3 is bit 0 and lands as 0x01 in byte 242.
    for (size_t b = 0; b < 4; ++b) rec[242 + b] = static_cast<char>((flags >> (8 * b)) & 0xFF);
    return rec;
  }
  // The offsets of the format itself, written out here rather than taken
  // from the reader, so that a wrong offset in either shows.
  std::string rec(234, static_cast<char>(area.fill));
  put_text(rec, 0, area.name, area.name_length);
  put_text(rec, 67, area.path, area.path_length);
  put_text(rec, 134, area.list_path, std::nullopt);
  put_level(rec, 204, area.download_level);
  put_flags(rec, 206, area.download_flags);
  put_level(rec, 210, area.search_level);
  put_flags(rec, 212, area.search_flags);
  put_level(rec, 216, area.template_level);
  put_flags(rec, 218, area.template_flags);
  return rec;
}

// Must agree with the record sizes in encode_area, since an !empty record is made from this number
// alone.
std::size_t record_size(FixtureBoard board) {
  switch (board) {
    case FixtureBoard::kRemoteAccess:
      return 168;
    case FixtureBoard::kProboard:
      return 266;
    case FixtureBoard::kQuickbbs:
      break;
  }
  return 234;
}

FixtureBoard board_of_file(std::string_view out_path) {
  // Without a separator find_last_of gives npos, and adding 1 wraps it to 0, so the whole path is
  // taken as the name.
  std::string name(out_path.substr(out_path.find_last_of("/\\") + 1));
  for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  if (name == "FILES.RA") return FixtureBoard::kRemoteAccess;
  if (name == "FILECFG.PRO") return FixtureBoard::kProboard;
  return FixtureBoard::kQuickbbs;
}

std::string encode_area_list(std::string_view list, FixtureBoard board) {
  std::string out;
  for (std::string_view raw : split(list, '\n')) {
    std::string_view line = trim(raw);
    if (line.empty() || line[0] == '#') continue;
    if (line == "!empty") {
      out.append(record_size(board), '\0');
    } else if (line.starts_with("!repeat ")) {
      std::string_view rest = trim(line.substr(8));
      size_t space = rest.find(' ');
      if (space == std::string_view::npos) throw std::invalid_argument("expected '!repeat N line'");
      unsigned long count = number(rest.substr(0, space), 10, line);
      std::string pattern(trim(rest.substr(space + 1)));
      for (unsigned long i = 1; i <= count; ++i) {
        // The number goes in before the line is parsed, so %d may also stand in a value: !repeat 2
        // A%d | C:\A%d | dl=%d gives A1 with level 1 and A2 with level 2.
        out += encode_area(parse_area(replace_all(pattern, "%d", std::to_string(i))), board);
      }
    } else if (line.starts_with("!bytes ")) {
      std::vector<std::string_view> parts = split(trim(line.substr(7)), ' ');
      // The value and the count must be one space apart, as a second space would make a third,
      // empty part. The value is hexadecimal and the count decimal: !bytes 1A 3 appends three
      // bytes of 0x1A.
      if (parts.size() != 2) throw std::invalid_argument("expected '!bytes HH N'");
      out.append(number(parts[1], 10, line), static_cast<char>(number(parts[0], 16, line)));
    } else {
      out += encode_area(parse_area(line), board);
    }
  }
  return out;
}

// Goes through the encoded QuickBBS bytes instead of copying fields, so a forced length byte
// reaches the decoder as it would from a file.
FileAreaRecord record_of(const AreaSpec& area) {
  std::string bytes = encode_area(area);
  FileAreaRecord record;
  kQuickbbsLayout.decode({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()},
                         record);
  return record;
}

}  // namespace talvenor::testing
