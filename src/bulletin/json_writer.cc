// The census record: what the bulletins show, as JSON.
#include "bulletin/json_writer.h"

#include <cstdio>

#include "bulletin/bulletin_parts.h"
#include "bulletin/timestamp.h"
#include "census/census.h"
#include "common/run_instant.h"
#include "dos/cp437.h"
#include "host/clock.h"
#include "host/files.h"

namespace talvenor {

namespace {

// A JSON string of a code page 437 text, in UTF-8.
std::string json_string(std::string_view cp437) {
  std::string out = "\"";
  for (char c : cp437) {
    char32_t u = cp437_to_unicode(static_cast<unsigned char>(c));
    if (u == '"' || u == '\\') {
      out += '\\';
      out += static_cast<char>(u);
    } else if (u < 0x20 || u == 0x7F) {
      // The escape takes six characters and the terminating zero, so eight bytes are enough.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(u));
      out += escape;
    } else {
      append_utf8(out, u);
    }
  }
  return out + "\"";
}

// A JSON string of a UTF-8 text.
std::string json_utf8_string(std::string_view utf8) {
  // Works byte by byte without decoding: the bytes of a multi-byte UTF-8 character are all 0x80 or
  // above, so they match no escape and are copied unchanged. The input has to be valid UTF-8
  // already.
  std::string out = "\"";
  for (char c : utf8) {
    // Compared as a signed char, such a byte would be negative and be taken for a control
    // character.
    auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(byte));
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Removes trailing blanks only, such as the padding of an area's description; a text of nothing
// but blanks becomes empty.
std::string trimmed(std::string_view text) {
  std::size_t end = text.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1));
}

// "new_files": what the new-files bulletin shows.
std::string new_files_json(const BulletinData& data) {
  const AreaTally& t = data.tally;
  std::string out =
      "  \"new_files\": {\"days\": " + std::to_string(data.settings.new_files_days.value_or(0)) +
      ", \"total_files\": " + std::to_string(t.total_new_files) +
      ", \"total_bytes\": " + std::to_string(t.total_new_bytes) + ", \"areas\": [";
  // A flag rather than the index decides on the comma, because areas without new files are
  // skipped: if area 0 has none, area 1 is the first one written.
  bool first_area = true;
  // The tally may hold fewer or more slots than the table has areas, so both bounds are needed.
  for (std::size_t a = 0; a < t.area_new_files.size() && a < data.table.area_count(); ++a) {
    const AreaNewFiles& area = t.area_new_files[a];
    if (area.count == 0) continue;
    out += first_area ? "\n" : ",\n";
    first_area = false;
    // count covers all the area's new files, while files holds those kept for showing: a count of
    // 12 with 10 kept gives 2 more_files. The subtraction is unsigned, so count must not be below
    // the number kept.
    out += "    {\"number\": " + std::to_string(data.table.entries[a].number) +
           ", \"name\": " + json_string(trimmed(data.table.entries[a].description)) +
           ", \"count\": " + std::to_string(area.count) +
           ", \"bytes\": " + std::to_string(area.bytes) +
           ", \"more_files\": " + std::to_string(area.count - area.files.size()) +
           ",\n     \"files\": [";
    for (std::size_t f = 0; f < area.files.size(); ++f) {
      ShownFile file = area.files[f];
      // A file dated after the run's instant is given the instant itself, so no entry lies in the
      // future of the record.
      std::time_t shown =
          file.modified > data.instant ? data.instant : static_cast<std::time_t>(file.modified);
      std::tm local = local_breakdown(shown).value_or(std::tm{});
      std::string description;
      for (std::size_t l = 0; l < file.description.size(); ++l) {
        // The lines become one string; json_string escapes the line feed between them, so the
        // record's own line is not broken.
        if (l > 0) description += '\n';
        description += file.description[l];
      }
      out += f == 0 ? "\n" : ",\n";
      // The two names need different functions: name is code page 437, host_name is turned into
      // UTF-8 first. Swapping them would garble characters beyond ASCII.
      out += "       {\"name\": " + json_string(file.name) +
             ", \"host_name\": " + json_utf8_string(listed_name_as_utf8(file.host_name)) +
             ", \"size\": " + std::to_string(file.size) + ", \"modified\": \"" +
             iso8601_of_instant(shown, local, utc_offset(shown)) +
             "\", \"description\": " + json_string(description) + "}";
    }
    out += area.files.empty() ? "]}" : "\n     ]}";
  }
  out += first_area ? "]}" : "\n  ]}";
  return out;
}

}  // namespace

std::string compose_json_record(const BulletinData& data) {
  const RunSettings& s = data.settings;
  std::string out = "{\n";
  out += "  \"program\": \"talvenor\",\n";
  // The version is joined in by literal concatenation, so the macro must be a string literal, and
  // it is not escaped.
  out += "  \"version\": \"" TALVENOR_VERSION "\",\n";
  out += "  \"timestamp\": {\"iso8601\": \"" + data.timestamp_iso8601 +
         "\", \"text\": " + json_string(data.timestamp_text) + "},\n";
  out += "  \"title\": " + json_string(s.title) + ",\n";
  // layout is followed without a check and must be set even when there are no areas. The board's
  // name goes in unescaped.
  out += "  \"area_file\": {\"path\": " + json_string(data.area_file.dos_path) + ", \"board\": \"" +
         std::string(data.area_file.layout->board) + "\"},\n";
  out += "  \"totals\": {\"areas\": " + std::to_string(data.table.area_count()) +
         ", \"files\": " + std::to_string(data.tally.total_files) +
         ", \"bytes\": " + std::to_string(data.tally.total_bytes) + "},\n";
  out += "  \"areas\": [";
  for (std::size_t i = 0; i < data.table.area_count(); ++i) {
    const AreaEntry& area = data.table.entries[i];
    bulletin_parts::RowFields fields = bulletin_parts::row_fields(data, i);
    // The percent as the bulletin prints it, which is a JSON number too.
    std::string percent = fields.percent.substr(fields.percent.find_first_not_of(' '));
    out += i == 0 ? "\n" : ",\n";
    out += "    {\"number\": " + std::to_string(area.number) +
           ", \"name\": " + json_string(trimmed(area.description)) +
           ", \"directory\": " + json_string(area.path) +
           ", \"files\": " + std::to_string(data.tally.area_files[i]) +
           ", \"bytes\": " + std::to_string(data.tally.area_bytes[i]) +
           ", \"percent\": " + percent + ",\n     \"listings\": [";
    // Null when the tally has no slot for this area; its directories are then all written as
    // listed.
    const std::vector<UnlistedDirectory>* unlisted =
        i < data.tally.area_unlisted.size() ? &data.tally.area_unlisted[i] : nullptr;
    // Worked out again from the area and the file specs, then matched by exact text with the
    // directories that the census could not list. Both sides must spell a directory alike, or a
    // failed one would appear as listed.
    std::vector<std::string> directories = census_directories(area, s.file_specs);
    for (std::size_t d = 0; d < directories.size(); ++d) {
      out += d == 0 ? "" : ", ";
      out += "{\"directory\": " + json_string(directories[d]);
      const UnlistedDirectory* failed = nullptr;
      if (unlisted != nullptr) {
        for (const UnlistedDirectory& u : *unlisted) {
          // With several entries for one directory, the last one's reason is written.
          if (u.dos_directory == directories[d]) failed = &u;
        }
      }
      if (failed != nullptr) {
        out += ", \"listed\": false, \"reason\": " + json_string(failed->reason) + "}";
      } else {
        out += ", \"listed\": true}";
      }
    }
    out += "]}";
  }
  out += data.table.area_count() == 0 ? "]" : "\n  ]";
  // The section brings no comma of its own, so the one after the areas is added here, and only
  // when the section follows.
  if (s.new_files_days) out += ",\n" + new_files_json(data);
  out += "\n}\n";
  return out;
}

}  // namespace talvenor
