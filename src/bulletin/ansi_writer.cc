// The ANSI bulletin: the same page as the plain one, in colour, every line
// filled to 79 visible columns and ended by the reset sequence.
#include "bulletin/bulletin.h"
#include "bulletin/bulletin_parts.h"
#include "bulletin/number_format.h"

namespace talvenor {

namespace {

using namespace bulletin_parts;

constexpr std::string_view kReset = "\x1b[0m";

// Collects one line: colour sequences and visible text, counting only the
// visible columns.
class AnsiLine {
 public:
  explicit AnsiLine(std::string& out) : out_(out) {}
  AnsiLine& colour(const std::string& sgr) {
    out_.append(sgr);
    return *this;
  }
  AnsiLine& text(std::string_view visible) {
    out_.append(visible);
    width_ += visible.size();
    return *this;
  }
  AnsiLine& blanks(std::size_t count) {
    out_.append(count, ' ');
    width_ += count;
    return *this;
  }
  // Fills to 79 columns, then the reset and the line end.
  void end() {
    if (width_ < kLineWidth) blanks(kLineWidth - width_);
    out_.append(kReset);
    out_.append("\r\n");
  }

 private:
  std::string& out_;
  std::size_t width_ = 0;
};

}  // namespace

std::string compose_ansi_bulletin(const BulletinData& data) {
  const RunSettings& s = data.settings;
  auto c = [&](std::size_t n) -> const std::string& { return s.colours[n].sgr; };
  std::string out;
  auto rule = [&] { AnsiLine(out).colour(c(0)).text(kRuleLine).end(); };

  rule();
  {
    Margins m = ansi_margins(s.title.size());
    AnsiLine(out).colour(c(1)).blanks(m.before).text(s.title).end();
  }
  {
    Margins m = ansi_margins(kTimestampLabel.size() + data.timestamp_text.size());
    AnsiLine(out)
        .colour(c(2))
        .blanks(m.before)
        .text(kTimestampLabel)
        .colour(c(3))
        .text(data.timestamp_text)
        .end();
  }
  rule();
  {
    Margins m = ansi_margins(plain_totals_text(data).size());
    AnsiLine(out)
        .colour(c(5))
        .blanks(m.before)
        .text(std::to_string(data.table.area_count()))
        .colour(c(4))
        .text(" Areas containing ")
        .colour(c(5))
        .text(group_number(data.tally.total_files, 0) + " ")
        .colour(c(4))
        .text("files occupying ")
        .colour(c(5))
        .text(group_number(data.tally.total_bytes, 0) + " ")
        .colour(c(4))
        .text("bytes")
        .end();
  }
  AnsiLine(out).colour(c(0)).end();
  AnsiLine(out).colour(c(6)).text(kColumnHeader).end();
  AnsiLine(out).colour(c(0)).end();
  for (std::size_t i = 0; i < data.table.area_count(); ++i) {
    RowFields f = row_fields(data, i);
    AnsiLine(out)
        .colour(c(7))
        .text(f.description)
        .colour(c(8))
        .text(f.files)
        .colour(c(9))
        .text(f.bytes)
        .colour(c(10))
        .text(f.percent)
        .end();
  }
  rule();
  AnsiLine(out).colour(s.footer_colour.sgr).text(footer_text()).end();
  return out;
}

StageResult write_ansi_bulletin(const BulletinData& data, const EnvLookup& env) {
  return write_bulletin_file(data.settings.bulletin_path + ".ANS", compose_ansi_bulletin(data),
                             env);
}

}  // namespace talvenor
