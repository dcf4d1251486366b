// The plain bulletin: the statistics page as text.
#include "bulletin/plain_writer.h"

#include "bulletin/bulletin_parts.h"

namespace talvenor {

namespace {

using namespace bulletin_parts;

void add_line(std::string& out, std::string_view text) {
  out.append(text);
  out.append("\r\n");
}

// The blanks after the text are written too, so a centred line carries trailing blanks.
void add_centred(std::string& out, std::string_view text) {
  Margins m = plain_margins(text.size());
  out.append(m.before, ' ');
  out.append(text);
  out.append(m.after, ' ');
  out.append("\r\n");
}

}  // namespace

// The order of the page is that of kPageLayout, not of the cases. A new PageLine value needs a
// case here, or its line is silently left out.
std::string compose_plain_bulletin(const BulletinData& data) {
  std::string out;
  for (PageLine line : kPageLayout) {
    switch (line) {
      case PageLine::kRule:
        add_line(out, kRuleLine);
        break;
      case PageLine::kTitle:
        add_centred(out, data.settings.title);
        break;
      case PageLine::kTimestamp:
        add_centred(out, std::string(kTimestampLabel) + data.timestamp_text);
        break;
      case PageLine::kTotals:
        add_centred(out, plain_totals_text(data));
        break;
      case PageLine::kBlank:
        add_line(out, "");
        break;
      case PageLine::kHeader:
        add_line(out, kColumnHeader);
        break;
      case PageLine::kAreaRows:
        // This one layout entry expands to a row for each area, in table order, and to nothing for
        // an empty table.
        for (std::size_t i = 0; i < data.table.area_count(); ++i) {
          // The fields are joined without separators, so any column spacing has to be in them
          // already.
          RowFields f = row_fields(data, i);
          add_line(out, f.description + f.files + f.bytes + f.percent);
        }
        break;
      case PageLine::kFooter:
        add_line(out, footer_text());
        break;
    }
  }
  return out;
}

}  // namespace talvenor
