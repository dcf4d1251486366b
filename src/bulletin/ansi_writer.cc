// The ANSI bulletin: the same page as the plain one, in colour, every line
// filled to 79 visible columns and ended by the reset sequence.
#include "bulletin/ansi_writer.h"

#include "bulletin/bulletin_parts.h"
#include "bulletin/number_format.h"

namespace talvenor {

namespace {

using namespace bulletin_parts;

// Sent before the line end, so that a line's background colour does not spill into the next line
// or into what the screen shows after the page.
constexpr std::string_view kReset = "\x1b[0m";

// Collects the segments of one line.
class LineBuilder {
 public:
  // Opens a new, empty segment. It has to come first on every line, because text() and blanks()
  // append to the last segment and there is none before this call.
  LineBuilder& colour(std::size_t slot) {
    line_.segments.push_back({slot, {}});
    return *this;
  }
  LineBuilder& text(std::string_view visible) {
    line_.segments.back().text.append(visible);
    return *this;
  }
  LineBuilder& blanks(std::size_t count) {
    line_.segments.back().text.append(count, ' ');
    return *this;
  }
  // Moves the line out, so the builder is finished after this; each line starts with a new one.
  ColouredLine done() { return std::move(line_); }

 private:
  ColouredLine line_;
};

}  // namespace

// Turns kPageLayout into lines one case at a time, then widens them all in one pass at the end.
// The cases therefore write only the blanks before a centred text, and each must leave at least
// one segment for that pass to extend.
std::vector<ColouredLine> coloured_bulletin_lines(const BulletinData& data) {
  const RunSettings& s = data.settings;
  std::vector<ColouredLine> lines;
  for (PageLine line : kPageLayout) {
    switch (line) {
      case PageLine::kRule:
        lines.push_back(LineBuilder().colour(0).text(kRuleLine).done());
        break;
      case PageLine::kTitle: {
        Margins m = ansi_margins(s.title.size());
        lines.push_back(LineBuilder().colour(1).blanks(m.before).text(s.title).done());
        break;
      }
      case PageLine::kTimestamp: {
        Margins m = ansi_margins(kTimestampLabel.size() + data.timestamp_text.size());
        lines.push_back(LineBuilder()
                            .colour(2)
                            .blanks(m.before)
                            .text(kTimestampLabel)
                            .colour(3)
                            .text(data.timestamp_text)
                            .done());
        break;
      }
      case PageLine::kTotals: {
        // Centred by the length of the plain sentence, so the pieces below must add up to the same
        // text as plain_totals_text. A change to the wording in one place needs the same change in
        // the other.
        Margins m = ansi_margins(plain_totals_text(data).size());
        lines.push_back(LineBuilder()
                            .colour(5)
                            .blanks(m.before)
                            .text(std::to_string(data.table.area_count()))
                            .colour(4)
                            .text(" Areas containing ")
                            .colour(5)
                            .text(group_number(data.tally.total_files, 0) + " ")
                            .colour(4)
                            .text("files occupying ")
                            .colour(5)
                            .text(group_number(data.tally.total_bytes, 0) + " ")
                            .colour(4)
                            .text("bytes")
                            .done());
        break;
      }
      case PageLine::kBlank:
        // The segment is empty but needed: the filling pass puts the 79 blanks in it.
        lines.push_back(LineBuilder().colour(0).done());
        break;
      case PageLine::kHeader:
        lines.push_back(LineBuilder().colour(6).text(kColumnHeader).done());
        break;
      case PageLine::kAreaRows:
        for (std::size_t i = 0; i < data.table.area_count(); ++i) {
          // The fields normally take 36 + 11 + 18 + 11 = 76 columns, so the filling pass adds 3
          // blanks in colour 10.
          RowFields f = row_fields(data, i);
          lines.push_back(LineBuilder()
                              .colour(7)
                              .text(f.description)
                              .colour(8)
                              .text(f.files)
                              .colour(9)
                              .text(f.bytes)
                              .colour(10)
                              .text(f.percent)
                              .done());
        }
        break;
      case PageLine::kFooter:
        lines.push_back(LineBuilder().colour(kFooterColourSlot).text(footer_text()).done());
        break;
    }
  }
  // Every line shows 79 columns: the last colour fills the rest.
  for (ColouredLine& line : lines) {
    std::size_t width = line.width();
    // Both widths are unsigned, so without the test a line over 79 columns would wrap to a huge
    // count of blanks. Such a line is kept whole, not cut.
    if (width < kLineWidth) line.segments.back().text.append(kLineWidth - width, ' ');
  }
  return lines;
}

std::string compose_ansi_bulletin(const BulletinData& data) {
  const RunSettings& s = data.settings;
  std::string out;
  for (const ColouredLine& line : coloured_bulletin_lines(data)) {
    for (const ColouredSegment& segment : line.segments) {
      // Each segment sends its own colour sequence in front of its text. These bytes are not in
      // segment.text, so they never count towards the 79 columns.
      out.append(colour_of(s, segment.colour).sgr);
      out.append(segment.text);
    }
    out.append(kReset);
    out.append("\r\n");
  }
  return out;
}

}  // namespace talvenor
