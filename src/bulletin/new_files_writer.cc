// The new-files bulletin: a heading like the statistics bulletin's, then
// for each area with new files a heading line and one line per file.
//
// Every file line of the plain file reads NAME, blanks, the size grouped
// with commas, one blank, the date YYYY-MM-DD and, after one blank, the
// description's first line; it alone begins in the first column, so that
// a script finds the files with
//   ^(\S.*?) +([0-9,]+) +(\d{4}-\d\d-\d\d)(?: +(.*))?$
// and nothing else. Every other line begins with a blank or is empty.
#include "bulletin/new_files_writer.h"

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

#include "bulletin/bulletin_parts.h"
#include "bulletin/number_format.h"
#include "common/run_instant.h"
#include "dos/ascii.h"
#include "dos/output.h"
#include "dos/shown_text.h"
#include "host/files.h"
#include "host/host_path.h"
#include "host/work_pool.h"

namespace talvenor {

namespace {

using namespace bulletin_parts;

constexpr std::string_view kReset = "\x1b[0m";

// The columns of a file line: the name in 12 (an 8.3 name), the size
// ending in column 24, the date from column 25, the description from 36.
constexpr std::size_t kSizeEnd = 24;
constexpr std::size_t kDescriptionColumn = 36;

std::string count_text(std::uint64_t count, std::string_view one, std::string_view many) {
  return group_number(count, 0) + " " + std::string(count == 1 ? one : many);
}

std::string trimmed_name(std::string_view description) {
  std::size_t end = description.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view()
                                                   : description.substr(0, end + 1));
}

// A description's line as far as it fits before column 79 from `column`.
std::string fitted(std::string_view text, std::size_t column) {
  std::string out(shown_text(text.substr(0, column < kLineWidth ? kLineWidth - column : 0)));
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Builds the page a line at a time and hands each finished line to a
// sink, so that a page of many thousand files is never held as cells.
class Lines {
 public:
  using Sink = std::function<void(const ColouredLine&)>;
  Lines(bool ansi, Sink sink) : ansi_(ansi), sink_(std::move(sink)) {}
  Lines(const Lines&) = delete;
  Lines& operator=(const Lines&) = delete;
  ~Lines() { flush(); }

  Lines& start(std::size_t colour) {
    flush();
    open_ = true;
    return colour_of(colour);
  }
  Lines& colour_of(std::size_t colour) {
    if (spare_.empty()) {
      line_.segments.push_back({colour, {}});
    } else {
      line_.segments.push_back(std::move(spare_.back()));
      spare_.pop_back();
      line_.segments.back().colour = colour;
    }
    return *this;
  }
  Lines& text(std::string_view visible) {
    line_.segments.back().text.append(visible);
    return *this;
  }
  Lines& blanks(std::size_t count) {
    line_.segments.back().text.append(count, ' ');
    return *this;
  }
  Margins margins(std::size_t length) const {
    return ansi_ ? ansi_margins(length) : plain_margins(length);
  }
  // A centred line whose text is in one colour.
  void centred(std::size_t colour, std::string_view text) {
    Margins m = margins(text.size());
    start(colour).blanks(m.before).text(text).blanks(m.after);
  }
  // Hands over the line being built, if any.
  void flush() {
    if (!open_) return;
    if (ansi_) {
      // Every line shows 79 columns: the last colour fills the rest.
      std::size_t width = line_.width();
      if (width < kLineWidth) line_.segments.back().text.append(kLineWidth - width, ' ');
    } else if (line_.segments.size() == 1 &&
               line_.segments[0].text.find_first_not_of(' ') == std::string::npos) {
      // A plain line has no trailing blanks but those of its centring.
      line_.segments[0].text.clear();
    }
    sink_(line_);
    // The segments' texts keep their room for the lines that follow.
    for (ColouredSegment& segment : line_.segments) {
      segment.text.clear();
      spare_.push_back(std::move(segment));
    }
    line_.segments.clear();
    open_ = false;
  }

 private:
  bool ansi_;
  Sink sink_;
  ColouredLine line_;
  std::vector<ColouredSegment> spare_;
  bool open_ = false;
};

// YYYY-MM-DD of a date YYYYMMDD.
std::string date_text(std::uint32_t date) {
  std::string text = "0000-00-00";
  auto put = [&](std::size_t end, std::uint32_t value, int digits) {
    for (int k = 0; k < digits; ++k, value /= 10) {
      text[end - static_cast<std::size_t>(k)] = static_cast<char>('0' + value % 10);
    }
  };
  put(3, date / 10000, 4);
  put(6, date / 100 % 100, 2);
  put(9, date % 100, 2);
  return text;
}

void add_file(Lines& lines, const ShownFile& file, std::time_t instant) {
  std::string name = shown_text(file.name);
  std::string size = group_number(file.size, 0);
  std::size_t used = name.size() + size.size();
  std::size_t gap = used + 1 < kSizeEnd ? kSizeEnd - used : 1;
  lines.start(7).text(name).blanks(gap);
  lines.colour_of(8).text(size);
  // The census found the date where it kept the file.
  std::uint32_t date = file.date != 0 ? file.date : shown_local_date(file.modified, instant);
  lines.colour_of(9).text(" ").text(date_text(date));
  std::size_t column = name.size() + gap + size.size() + 11;
  std::string first =
      file.description.empty() ? std::string() : fitted(file.description[0], column + 1);
  lines.colour_of(10);
  if (!first.empty()) {
    // The description starts in its column, or one blank after a long name.
    std::size_t pad = column + 1 < kDescriptionColumn ? kDescriptionColumn - column : 1;
    lines.blanks(pad).text(first);
  }
  for (std::size_t i = 1; i < file.description.size(); ++i) {
    std::string more = fitted(file.description[i], kDescriptionColumn);
    lines.start(10).blanks(kDescriptionColumn).text(more);
  }
}

}  // namespace

std::string new_file_date(std::int64_t modified, std::time_t instant) {
  return date_text(shown_local_date(modified, instant));
}

namespace {

// The page's lines before the first area's.
void heading_lines(const BulletinData& data, Lines& lines) {
  const RunSettings& s = data.settings;
  const AreaTally& tally = data.tally;
  unsigned days = s.new_files_days.value_or(0);
  lines.start(0).text(kRuleLine);
  lines.centred(1, s.title);
  std::string label = "New Files of the Last " + std::to_string(days) +
                      (days == 1 ? " Day" : " Days") + ", Updated: ";
  Margins m = lines.margins(label.size() + data.timestamp_text.size());
  lines.start(2)
      .blanks(m.before)
      .text(label)
      .colour_of(3)
      .text(data.timestamp_text)
      .blanks(m.after);
  lines.start(0).text(kRuleLine);
  std::string files = count_text(tally.total_new_files, "new file", "new files");
  std::string number = group_number(tally.total_new_files, 0);
  std::string bytes = group_number(tally.total_new_bytes, 0);
  std::string totals = files + " occupying " + bytes + " bytes";
  m = lines.margins(totals.size());
  lines.start(5)
      .blanks(m.before)
      .text(number + " ")
      .colour_of(4)
      .text(files.substr(number.size() + 1) + " occupying ")
      .colour_of(5)
      .text(bytes + " ")
      .colour_of(4)
      .text("bytes")
      .blanks(m.after);
  lines.start(0);
  if (tally.total_new_files == 0) {
    lines.centred(7, "No new files in the last " + std::to_string(days) + " days.");
    lines.start(0);
  }
}

// How many areas the page may show: one slot of the tally for each.
std::size_t shown_areas(const BulletinData& data) {
  return std::min(data.tally.area_new_files.size(), data.table.area_count());
}

// The lines of area `a` (none where it has no new files): each depends on
// the area alone, so areas may be composed in any order.
void area_lines(const BulletinData& data, std::size_t a, Lines& lines) {
  const AreaNewFiles& area = data.tally.area_new_files[a];
  if (area.count == 0) return;
  std::string heading = " " + shown_text(trimmed_name(data.table.entries[a].description)) + ": " +
                        count_text(area.count, "new file", "new files") + " ";
  std::size_t dashes = heading.size() + 3 < kLineWidth ? kLineWidth - heading.size() - 3 : 0;
  lines.start(0).text(" --").colour_of(6).text(heading).colour_of(0).text(std::string(dashes, '-'));
  for (const ShownFile& file : area.files) add_file(lines, file, data.instant);
  if (area.count > area.files.size()) {
    lines.start(10).text(" ... and " + std::to_string(area.count - area.files.size()) +
                         " more new files.");
  }
  lines.start(0);
}

void end_lines(Lines& lines) {
  lines.start(0).text(kRuleLine);
  lines.start(kFooterColourSlot).text(footer_text());
}

void each_new_files_line(const BulletinData& data, bool ansi, Lines::Sink sink) {
  Lines lines(ansi, std::move(sink));
  heading_lines(data, lines);
  for (std::size_t a = 0; a < shown_areas(data); ++a) area_lines(data, a, lines);
  end_lines(lines);
}

// A line's bytes in the file, after `out`'s.
void append_plain(const ColouredLine& line, std::string& out) {
  for (const ColouredSegment& segment : line.segments) out += segment.text;
  out += "\r\n";
}

void append_ansi(const RunSettings& settings, const ColouredLine& line, std::string& out) {
  for (const ColouredSegment& segment : line.segments) {
    out += colour_of(settings, segment.colour).sgr;
    out += segment.text;
  }
  out += kReset;
  out += "\r\n";
}

// Pieces composed on many threads, written into `out` in their order by
// one thread at a time: the one that finds the next piece ready writes it
// and every one ready after it, holding no lock while it writes, so that
// the others go on composing. A piece `window` or more places past the
// next to write waits for it, so that threads that compose faster than
// the file is written hold no more than that many pieces between them.
class InOrderWriter {
 public:
  InOrderWriter(std::size_t count, std::size_t window, Output& out)
      : ready_(count), window_(window), out_(out) {}

  void finished(std::size_t index, std::string piece) {
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [&] { return failed_ || index < next_ + window_; });
    if (failed_) return;
    ready_[index] = std::move(piece);
    if (writing_) return;  // the writing thread finds it
    writing_ = true;
    try {
      while (next_ < ready_.size() && ready_[next_]) {
        std::string next = std::move(*ready_[next_]);
        ready_[next_].reset();
        ++next_;
        room_.notify_all();
        lock.unlock();
        out_.write(next);
        lock.lock();
      }
    } catch (...) {
      if (!lock.owns_lock()) lock.lock();
      writing_ = false;
      fail_locked();
      throw;
    }
    writing_ = false;
  }

  // A piece will never come: the pieces waiting give up.
  void fail() {
    std::lock_guard<std::mutex> lock(mutex_);
    fail_locked();
  }

 private:
  void fail_locked() {
    failed_ = true;
    room_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable room_;                   // next_ moved on, or failed_
  std::vector<std::optional<std::string>> ready_;  // under mutex_
  std::size_t window_;
  std::size_t next_ = 0;  // the next to write, under mutex_
  bool writing_ = false;  // under mutex_
  bool failed_ = false;   // under mutex_
  Output& out_;
};

// Writes the page into `out`. Each area's lines are composed as one piece
// and written in the areas' order; with the run's pool, on all its
// threads at once, a few pieces ahead of the writing at most.
void write_new_files(const BulletinData& data, bool ansi, Output& out) {
  auto append = [&](const ColouredLine& line, std::string& text) {
    if (ansi) {
      append_ansi(data.settings, line, text);
    } else {
      append_plain(line, text);
    }
  };
  std::string text;
  auto write_line = [&](const ColouredLine& line) {
    text.clear();
    append(line, text);
    out.write(text);
  };
  {
    Lines lines(ansi, write_line);
    heading_lines(data, lines);
  }
  // Room for a piece at once (as compose_*_new_files() below make room
  // for the file), so that it is never copied while it grows.
  std::size_t line_bytes = ansi ? kLineWidth + std::size_t{4 * 10 + 6} : kLineWidth + 2;
  auto compose_area = [&](std::size_t a) {
    std::string piece;
    const AreaNewFiles& area = data.tally.area_new_files[a];
    if (area.count > 0) {
      std::size_t lines = 3;
      for (const ShownFile& f : area.files) lines += std::max<std::size_t>(1, f.description.size());
      piece.reserve(lines * line_bytes);
    }
    {
      Lines lines(ansi, [&](const ColouredLine& line) { append(line, piece); });
      area_lines(data, a, lines);
    }
    return piece;
  };
  std::size_t areas = shown_areas(data);
  if (data.pool != nullptr && data.pool->workers() > 1) {
    InOrderWriter in_order(areas, data.pool->workers(), out);
    data.pool->run(areas, [&](std::size_t a) {
      std::string piece;
      try {
        piece = compose_area(a);
      } catch (...) {
        in_order.fail();
        throw;
      }
      in_order.finished(a, std::move(piece));
    });
  } else {
    // One thread writes the areas' lines as they come, as no piece waits.
    Lines lines(ansi, write_line);
    for (std::size_t a = 0; a < areas; ++a) area_lines(data, a, lines);
  }
  Lines lines(ansi, write_line);
  end_lines(lines);
}

// Room for the whole file at once: the size of one line as the most a
// line takes, so that the text is never copied while it grows.
std::size_t expected_size(const BulletinData& data, std::size_t line_bytes) {
  std::size_t lines = 20;
  for (const AreaNewFiles& area : data.tally.area_new_files) {
    if (area.count == 0) continue;
    lines += 3;
    for (const ShownFile& f : area.files) lines += std::max<std::size_t>(1, f.description.size());
  }
  return lines * line_bytes;
}

}  // namespace

std::vector<ColouredLine> new_files_lines(const BulletinData& data, bool ansi) {
  std::vector<ColouredLine> out;
  each_new_files_line(data, ansi, [&](const ColouredLine& line) { out.push_back(line); });
  return out;
}

void write_plain_new_files(const BulletinData& data, Output& out) {
  write_new_files(data, false, out);
}

void write_ansi_new_files(const BulletinData& data, Output& out) {
  write_new_files(data, true, out);
}

std::string compose_plain_new_files(const BulletinData& data) {
  StringOutput out;
  out.text.reserve(expected_size(data, kLineWidth + 2));
  write_plain_new_files(data, out);
  return std::move(out.text);
}

std::string compose_ansi_new_files(const BulletinData& data) {
  StringOutput out;
  // Four colours of default width, the reset and the line end beside the
  // 79 columns.
  out.text.reserve(expected_size(data, kLineWidth + std::size_t{4 * 10 + 6}));
  write_ansi_new_files(data, out);
  return std::move(out.text);
}

std::optional<std::string> new_files_conflict(const std::string& dos_name,
                                              const RunSettings& settings, const EnvLookup& env) {
  std::string main = settings.bulletin_path + dos_name.substr(settings.new_path.size());
  bool same = equal_ignoring_case(dos_name, main);
  if (!same) {
    std::optional<std::string> a = resolve_dos_path(dos_name, env);
    std::optional<std::string> b = resolve_dos_path(main, env);
    same = a && b && absolute_host_path(*a) == absolute_host_path(*b);
  }
  if (!same) return std::nullopt;
  return "the new-files bulletins would replace the main bulletins (NEWPATH names PATH)";
}

}  // namespace talvenor
