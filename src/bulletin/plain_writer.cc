// The plain bulletin: the statistics page as text.
#include "bulletin/bulletin.h"
#include "bulletin/bulletin_parts.h"

namespace talvenor {

namespace {

using namespace bulletin_parts;

void add_line(std::string& out, std::string_view text) {
  out.append(text);
  out.append("\r\n");
}

void add_centred(std::string& out, std::string_view text) {
  Margins m = plain_margins(text.size());
  out.append(m.before, ' ');
  out.append(text);
  out.append(m.after, ' ');
  out.append("\r\n");
}

}  // namespace

std::string compose_plain_bulletin(const BulletinData& data) {
  std::string out;
  add_line(out, kRuleLine);
  add_centred(out, data.settings.title);
  add_centred(out, std::string(kTimestampLabel) + data.timestamp_text);
  add_line(out, kRuleLine);
  add_centred(out, plain_totals_text(data));
  add_line(out, "");
  add_line(out, kColumnHeader);
  add_line(out, "");
  for (std::size_t i = 0; i < data.table.area_count(); ++i) {
    RowFields f = row_fields(data, i);
    add_line(out, f.description + f.files + f.bytes + f.percent);
  }
  add_line(out, kRuleLine);
  add_line(out, footer_text());
  return out;
}

StageResult write_plain_bulletin(const BulletinData& data, const EnvLookup& env,
                                 FileWriter& writer) {
  return write_bulletin_file(data.settings.bulletin_path + ".ASC", compose_plain_bulletin(data),
                             env, writer);
}

}  // namespace talvenor
