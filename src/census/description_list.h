// An area's description list (FILES.BBS): file lines, their download
// counters and continuation lines, read a piece at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace talvenor {

// Where the lines of a list go.
class DescriptionSink {
 public:
  virtual ~DescriptionSink() = default;
  // Whether the file line of `name` is wanted at all; when not, its
  // description is never put together and file_line() is not called for
  // it (its continuations are passed over as for a file line that
  // file_line() refused).
  virtual bool wants(std::string_view /*name*/) { return true; }
  // A file line: its name (at most 255 bytes) and the first line of its
  // description. True when the continuation lines that follow it are
  // wanted.
  virtual bool file_line(std::string_view name, std::string_view first_line) = 0;
  // A continuation line of the last file line for which file_line() said
  // true; at most three follow one file line.
  virtual void continuation(std::string_view text) = 0;
};

// Reads a description list handed over in pieces of any size. Lines end in
// LF (a CR is dropped, as DOS's text mode drops it); a Ctrl-Z ends the
// text. A file line begins with a letter, a digit or one of
// _ # $ ! % & ' ( ) - @ ^ { } ~: its name runs to the first blank or tab,
// its description is the rest after blanks and tabs, less a leading
// download counter ("[12]") and the blanks after it. A continuation line
// begins with blanks or tabs and then '|' or '+' (that character and one
// blank after it dropped), or with at least 13 blanks or a tab and then
// text; it belongs to the file line above it when only continuation lines
// stand between. Every other line (blank, ';' comments, headers) ends a
// file line's continuations. Each line of a description is cut at 255
// bytes, its trailing blanks and tabs dropped, and every byte 00h-1Fh and
// 7Fh in it becomes '?'; a name longer than 255 bytes is passed over with
// its continuations. Memory stays the same whatever the lines' length, and
// a line that cannot count (a comment, a file line the sink does not
// want) is passed over to its end without a look at each byte.
class DescriptionListReader {
 public:
  static constexpr std::size_t kLongestText = 255;
  static constexpr std::size_t kMostContinuations = 3;

  explicit DescriptionListReader(DescriptionSink& sink) : sink_(sink) {}
  // Reads the bytes; false once a Ctrl-Z has ended the text.
  bool feed(std::string_view bytes);
  // Ends the last line when it had no line end.
  void finish();

  // What was read so far.
  std::uint64_t lines() const { return lines_; }
  std::uint64_t file_lines() const { return file_lines_; }

 private:
  enum class State {
    kLineStart,
    kName,
    kGap,
    kCounter,
    kAfterCounter,
    kText,
    kLead,
    kMarker,
    kContinuation,
    kSkippedFileLine,  // a file line not wanted: the rest of it counts for nothing
    kOther
  };
  void take(char c);
  // Whether a continuation line would be handed to the sink now.
  bool taking_continuations() const {
    return after_file_line_ && wanted_ && continuations_ < kMostContinuations;
  }
  // The state after a file line's name, once it is complete.
  State after_name() const;
  void end_line();
  void add_text(char c);

  DescriptionSink& sink_;
  State state_ = State::kLineStart;
  std::string name_;
  std::string text_;
  std::string counter_;           // "[" and the digits of a counter being read
  std::size_t blanks_ = 0;        // leading blanks of a line
  bool tab_ = false;              // a tab among them
  bool after_file_line_ = false;  // only continuation lines since a file line
  bool wanted_ = false;           // that file line's continuations are wanted
  std::size_t continuations_ = 0;
  bool ended_ = false;
  std::uint64_t lines_ = 0;
  std::uint64_t file_lines_ = 0;
};

// A description as it is kept: its first line and its continuation lines.
using Description = std::vector<std::string>;

// Whether `c` may begin a file line.
bool begins_file_line(char c);

}  // namespace talvenor
