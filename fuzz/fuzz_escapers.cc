// Fuzzes the escaping of outside texts (the title, area names and
// directories, the time text, a listing's reason) into the web page and
// the census record, by parsing both back. The input holds, NUL-separated,
// the title, the time text, a reason, then name and directory of up to
// three areas.
// - The record must be JSON that a strict parser (RFC 8259: no raw control
//   character in a string, only its escapes, valid UTF-8, nothing after the
//   value) accepts, and give back each text as its code page 437
//   characters.
// - The page must hold only its own markup: every '<' one of its tags,
//   every '&' one of its four entities, and the texts, their entities
//   decoded, must read as the screen shows the bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "areas/area_table.h"
#include "bulletin/ansi_writer.h"
#include "bulletin/bulletin.h"
#include "bulletin/html_writer.h"
#include "bulletin/json_writer.h"
#include "census/area_tally.h"
#include "control/load_settings.h"
#include "dos/cp437.h"
#include "fuzz_check.h"

using namespace talvenor;

namespace {

// A JSON value, as far as the checks need it.
struct Json {
  enum Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = kNull;
  std::string text;               // a string's UTF-8
  std::vector<Json> items;        // an array's, or an object's values
  std::vector<std::string> keys;  // an object's names, one per value

  const Json* member(std::string_view name) const {
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] == name) return &items[i];
    }
    return nullptr;
  }
};

class JsonParser {
 public:
  explicit JsonParser(std::string_view text) : s_(text) {}

  std::optional<Json> document() {
    std::optional<Json> v = value();
    space();
    if (!v || at_ != s_.size()) return std::nullopt;
    return v;
  }

 private:
  void space() {
    while (at_ < s_.size() &&
           (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\n' || s_[at_] == '\r')) {
      ++at_;
    }
  }
  bool take(char c) {
    space();
    if (at_ < s_.size() && s_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  bool word(std::string_view w) {
    if (s_.substr(at_, w.size()) != w) return false;
    at_ += w.size();
    return true;
  }
  std::optional<Json> value() {
    if (++depth_ > 64) return std::nullopt;
    space();
    std::optional<Json> v;
    if (at_ >= s_.size()) return std::nullopt;
    Json j;
    char c = s_[at_];
    if (c == '{') {
      ++at_;
      j.kind = Json::kObject;
      if (!take('}')) {
        do {
          space();
          std::optional<std::string> key = string();
          if (!key || !take(':')) return std::nullopt;
          std::optional<Json> item = value();
          if (!item) return std::nullopt;
          j.keys.push_back(std::move(*key));
          j.items.push_back(std::move(*item));
        } while (take(','));
        if (!take('}')) return std::nullopt;
      }
      v = std::move(j);
    } else if (c == '[') {
      ++at_;
      j.kind = Json::kArray;
      if (!take(']')) {
        do {
          std::optional<Json> item = value();
          if (!item) return std::nullopt;
          j.items.push_back(std::move(*item));
        } while (take(','));
        if (!take(']')) return std::nullopt;
      }
      v = std::move(j);
    } else if (c == '"') {
      std::optional<std::string> text = string();
      if (!text) return std::nullopt;
      j.kind = Json::kString;
      j.text = std::move(*text);
      v = std::move(j);
    } else if (word("true") || word("false")) {
      j.kind = Json::kBool;
      v = std::move(j);
    } else if (word("null")) {
      v = std::move(j);
    } else if (number()) {
      j.kind = Json::kNumber;
      v = std::move(j);
    }
    --depth_;
    return v;
  }
  bool digits() {
    std::size_t from = at_;
    while (at_ < s_.size() && s_[at_] >= '0' && s_[at_] <= '9') ++at_;
    return at_ > from;
  }
  bool number() {
    if (at_ < s_.size() && s_[at_] == '-') ++at_;
    if (at_ < s_.size() && s_[at_] == '0') {
      ++at_;
    } else if (!digits()) {
      return false;
    }
    if (at_ < s_.size() && s_[at_] == '.') {
      ++at_;
      if (!digits()) return false;
    }
    if (at_ < s_.size() && (s_[at_] == 'e' || s_[at_] == 'E')) {
      ++at_;
      if (at_ < s_.size() && (s_[at_] == '+' || s_[at_] == '-')) ++at_;
      if (!digits()) return false;
    }
    return true;
  }
  std::optional<unsigned> hex4() {
    if (at_ + 4 > s_.size()) return std::nullopt;
    unsigned v = 0;
    for (int i = 0; i < 4; ++i) {
      char c = s_[at_++];
      v <<= 4;
      if (c >= '0' && c <= '9') {
        v |= static_cast<unsigned>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        v |= static_cast<unsigned>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        v |= static_cast<unsigned>(c - 'A' + 10);
      } else {
        return std::nullopt;
      }
    }
    return v;
  }
  std::optional<std::string> string() {
    if (at_ >= s_.size() || s_[at_] != '"') return std::nullopt;
    ++at_;
    std::string out;
    std::string raw;  // the unescaped bytes, checked as UTF-8 below
    for (;;) {
      // A run of plain bytes at once: up to a quote, a backslash or a
      // control character.
      std::size_t plain = at_;
      while (plain < s_.size() && s_[plain] != '"' && s_[plain] != '\\' &&
             static_cast<unsigned char>(s_[plain]) >= 0x20) {
        ++plain;
      }
      out.append(s_, at_, plain - at_);
      raw.append(s_, at_, plain - at_);
      at_ = plain;
      if (at_ >= s_.size()) return std::nullopt;
      unsigned char c = static_cast<unsigned char>(s_[at_++]);
      if (c == '"') break;
      if (c < 0x20) return std::nullopt;
      if (at_ >= s_.size()) return std::nullopt;
      char e = s_[at_++];
      switch (e) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          std::optional<unsigned> u = hex4();
          if (!u || (*u >= 0xD800 && *u <= 0xDFFF)) return std::nullopt;  // none written here
          append_utf8(out, static_cast<char32_t>(*u));
          break;
        }
        default:
          return std::nullopt;
      }
    }
    if (!well_formed_utf8(raw)) return std::nullopt;
    return out;
  }

  // Well-formed UTF-8 (RFC 3629): each character in its shortest form, no
  // surrogate, none above U+10FFFF. Checked here byte by byte rather than
  // by a round trip through the program's own conversions, which took a
  // tenth of each run.
  static bool well_formed_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
      auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
      unsigned char lead = byte(i);
      if (lead < 0x80) {
        ++i;
        continue;
      }
      std::size_t length;
      unsigned char low = 0x80;  // the second byte's bounds
      unsigned char high = 0xBF;
      if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
      } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong form
        if (lead == 0xED) high = 0x9F;  // no surrogate
      } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // no overlong form
        if (lead == 0xF4) high = 0x8F;  // none above U+10FFFF
      } else {
        return false;
      }
      if (i + length > text.size() || byte(i + 1) < low || byte(i + 1) > high) return false;
      for (std::size_t k = 2; k < length; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return false;
      }
      i += length;
    }
    return true;
  }

  std::string_view s_;
  std::size_t at_ = 0;
  int depth_ = 0;
};

// The screen's characters for code page 437 bytes, in UTF-8, appended to
// `out`. They are looked up for every byte of every page: each byte's is
// made once, and the whole text's is written in one piece.
void append_glyphs(std::string& out, std::string_view cp437) {
  struct Glyph {
    char bytes[4];
    std::size_t size;
  };
  static const std::vector<Glyph> kGlyphs = [] {
    std::vector<Glyph> all(256);
    for (unsigned b = 0; b < 256; ++b) {
      std::string utf8;
      append_utf8(utf8, cp437_glyph(static_cast<unsigned char>(b)));
      utf8.copy(all[b].bytes, sizeof all[b].bytes);
      all[b].size = std::min(utf8.size(), sizeof all[b].bytes);
    }
    return all;
  }();
  std::size_t size = 0;
  for (char c : cp437) size += kGlyphs[static_cast<unsigned char>(c)].size;
  std::size_t at = out.size();
  out.resize(at + size);
  for (char c : cp437) {
    const Glyph& glyph = kGlyphs[static_cast<unsigned char>(c)];
    std::memcpy(out.data() + at, glyph.bytes, glyph.size);
    at += glyph.size;
  }
}

std::string glyphs(std::string_view cp437) {
  std::string out;
  append_glyphs(out, cp437);
  return out;
}

// A part of the page with its tags checked and taken out and its entities
// decoded; nullopt for a '<' that is no tag of the
// page's, a '>' outside a tag or an '&' that is no entity of its four.
std::optional<std::string> page_text(std::string_view page) {
  std::string out;
  std::size_t at = 0;
  while (at < page.size()) {
    char c = page[at];
    if (c == '<') {
      std::size_t close = page.find('>', at);
      if (close == std::string_view::npos) return std::nullopt;
      std::string_view tag = page.substr(at, close + 1 - at);
      bool known = tag == "</span>";
      if (tag.starts_with("<span class=\"f")) {
        std::string_view rest = tag.substr(14);
        std::size_t n = 0;
        while (n < rest.size() && rest[n] >= '0' && rest[n] <= '9') ++n;
        rest.remove_prefix(n);
        known = n > 0 && rest.size() >= 4 && rest.substr(0, 2) == " b" && rest[2] >= '0' &&
                rest[2] <= '7' &&
                (rest.substr(3) == "\">" || rest.substr(3) == "\" aria-hidden=\"true\">");
      }
      if (!known) return std::nullopt;
      at = close + 1;
    } else if (c == '>') {
      return std::nullopt;
    } else if (c == '&') {
      static const std::pair<std::string_view, char> kEntities[] = {
          {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}};
      bool found = false;
      for (const auto& [entity, plain] : kEntities) {
        if (page.substr(at, entity.size()) == entity) {
          out += plain;
          at += entity.size();
          found = true;
          break;
        }
      }
      if (!found) return std::nullopt;
    } else {
      std::size_t plain = page.find_first_of("<>&", at);
      if (plain == std::string_view::npos) plain = page.size();
      out.append(page.substr(at, plain - at));
      at = plain;
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> parts;
  while (!input.empty() && parts.size() < 9) {
    std::size_t cut = input.find('\0');
    parts.emplace_back(input.substr(0, cut));
    input.remove_prefix(cut == std::string_view::npos ? input.size() : cut + 1);
  }
  parts.resize(std::max<std::size_t>(parts.size(), 3));
  RunSettings settings = run_settings_from_text("");
  settings.title = parts[0];
  settings.file_specs.specs = {"*.*"};
  AreaTable table;
  AreaTally tally;
  for (std::size_t i = 3; i < parts.size(); i += 2) {
    AreaEntry area;
    area.number = static_cast<std::uint8_t>(i);
    area.description = parts[i].substr(0, AreaEntry::kDescriptionWidth);
    area.description.resize(AreaEntry::kDescriptionWidth, ' ');
    area.path = i + 1 < parts.size() ? parts[i + 1].substr(0, 66) : "C:\\";
    if (area.path.empty() || area.path.back() != '\\') area.path += '\\';
    std::size_t a = table.entries.size();
    tally.area_files[a] = parts[i].size();
    tally.area_bytes[a] = parts[i].size() * 1000;
    tally.total_files += tally.area_files[a];
    tally.total_bytes += tally.area_bytes[a];
    tally.area_unlisted.push_back({UnlistedDirectory{area.path, parts[2]}});
    table.entries.push_back(area);
  }
  BulletinData bulletin{settings, table, tally, parts[1], "2026-12-25T01:02:03Z"};

  std::string record = compose_json_record(bulletin);
  std::optional<Json> json = JsonParser(record).document();
  FUZZ_CHECK(json && json->kind == Json::kObject);
  const Json* title = json->member("title");
  FUZZ_CHECK(title && title->kind == Json::kString && title->text == cp437_to_utf8(parts[0]));
  const Json* time = json->member("timestamp");
  FUZZ_CHECK(time && time->member("text") && time->member("text")->text == cp437_to_utf8(parts[1]));
  const Json* areas = json->member("areas");
  FUZZ_CHECK(areas && areas->items.size() == table.entries.size());
  for (std::size_t a = 0; a < table.entries.size(); ++a) {
    const Json& area = areas->items[a];
    std::string name = table.entries[a].description;
    name.erase(name.find_last_not_of(' ') + 1);
    FUZZ_CHECK(area.member("name") && area.member("name")->text == cp437_to_utf8(name));
    FUZZ_CHECK(area.member("directory") &&
               area.member("directory")->text == cp437_to_utf8(table.entries[a].path));
    const Json* listings = area.member("listings");
    FUZZ_CHECK(listings && !listings->items.empty());
    const Json* reason = listings->items[0].member("reason");
    FUZZ_CHECK(reason && reason->text == cp437_to_utf8(parts[2]));
  }

  std::string page = compose_html_page(bulletin);
  std::size_t title_at = page.find("<title>");
  std::size_t title_end = page.find("</title>");
  FUZZ_CHECK(title_at != std::string::npos && title_end != std::string::npos);
  std::string shown_title = parts[0].empty() ? std::string("File Areas Statistics") : parts[0];
  std::optional<std::string> page_title =
      page_text(std::string_view(page).substr(title_at + 7, title_end - title_at - 7));
  FUZZ_CHECK(page_title == glyphs(shown_title));
  std::size_t pre = page.find("<pre>");
  std::size_t pre_end = page.rfind("</pre>");
  FUZZ_CHECK(pre != std::string::npos && pre_end != std::string::npos && pre < pre_end);
  // One title, and one block of cells ending the page.
  FUZZ_CHECK(page.find("</title>", title_end + 1) == std::string::npos);
  FUZZ_CHECK(page.find("<pre>", pre + 1) == std::string::npos);
  std::string cells;
  for (const ColouredLine& line : coloured_bulletin_lines(bulletin)) {
    for (const ColouredSegment& segment : line.segments) append_glyphs(cells, segment.text);
    cells += '\n';
  }
  FUZZ_CHECK(page_text(std::string_view(page).substr(pre + 5, pre_end - pre - 5)) == cells);
  FUZZ_CHECK(page.substr(pre_end) == "</pre>\n</body>\n</html>\n");
  return 0;
}
