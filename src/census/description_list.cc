#include "census/description_list.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace talvenor {

namespace {

constexpr std::string_view kNameMarks = "_#$!%&'()-@^{}~";

// At least this many leading blanks make a line a continuation.
constexpr std::size_t kContinuationIndent = 13;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whether `c` ends a name's run of bytes: a blank, a tab, a CR, an LF or
// a Ctrl-Z.
bool ends_name(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\x1a'; }

// The kept line: trailing blanks and tabs dropped, control bytes shown as
// '?' (a caller's terminal would obey them).
std::string_view finished_text(std::string& text) {
  while (!text.empty() && is_blank(text.back())) text.pop_back();
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == '\x7f') c = '?';
  }
  return text;
}

}  // namespace

bool begins_file_line(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || is_digit(c) ||
         kNameMarks.find(c) != std::string_view::npos;
}

bool DescriptionListReader::feed(std::string_view bytes) {
  if (ended_) return false;
  const char* p = bytes.data();
  const char* end = p + bytes.size();
  // The piece's first Ctrl-Z, looked for once: the lines passed over below
  // end at it when they reach it.
  const void* z = std::memchr(p, '\x1a', bytes.size());
  const char* ctrl_z = z != nullptr ? static_cast<const char*>(z) : end;
  while (p < end) {
    if (state_ == State::kLineStart && begins_file_line(*p)) {
      // A file line whose name ends in a blank within this piece: its name
      // is asked for where it stands, and copied only when it is wanted.
      const char* stop = p + 1;
      while (stop < end && !ends_name(*stop)) ++stop;
      if (stop < end && is_blank(*stop)) {
        std::string_view name(p, static_cast<std::size_t>(stop - p));
        p = stop;
        if (name.size() > kLongestText || !sink_.wants(name)) {
          state_ = State::kSkippedFileLine;
          continue;
        }
        name_.assign(name);
        state_ = State::kGap;
        continue;
      }
    }
    if (state_ == State::kOther || state_ == State::kSkippedFileLine) {
      // Nothing more of this line counts: on to its end, or a Ctrl-Z.
      auto left = static_cast<std::size_t>(end - p);
      const void* lf = std::memchr(p, '\n', left);
      const char* stop = lf != nullptr ? static_cast<const char*>(lf) : end;
      if (ctrl_z < stop) {
        finish();
        return false;
      }
      p = stop;
      if (p == end) break;
    }
    if (state_ == State::kName || state_ == State::kText || state_ == State::kContinuation) {
      // The run of bytes that only add to the name or the text, taken at
      // once: up to a blank (for a name), a CR, an LF or a Ctrl-Z.
      bool name = state_ == State::kName;
      const char* stop = p;
      while (stop < end && *stop != '\n' && *stop != '\r' && *stop != '\x1a' &&
             !(name && is_blank(*stop))) {
        ++stop;
      }
      auto run = static_cast<std::size_t>(stop - p);
      std::string& kept = name ? name_ : text_;
      // A name keeps one byte past the longest, which marks it too long.
      std::size_t most = name ? kLongestText + 1 : kLongestText;
      if (kept.size() < most) kept.append(p, std::min(run, most - kept.size()));
      p = stop;
      if (p == end) break;
    }
    char c = *p++;
    if (c == '\r') continue;
    if (c == '\x1a') {
      finish();
      return false;
    }
    if (c == '\n') {
      end_line();
    } else {
      take(c);
    }
  }
  return true;
}

void DescriptionListReader::finish() {
  if (ended_) return;
  if (state_ != State::kLineStart) end_line();
  ended_ = true;
}

void DescriptionListReader::add_text(char c) {
  if (text_.size() < kLongestText) text_ += c;
}

void DescriptionListReader::take(char c) {
  switch (state_) {
    case State::kLineStart:
      if (begins_file_line(c)) {
        name_.assign(1, c);
        state_ = State::kName;
      } else if (is_blank(c) && taking_continuations()) {
        blanks_ = c == ' ' ? 1 : 0;
        tab_ = c == '\t';
        state_ = State::kLead;
      } else {
        // No file line, and where the file line above takes no further
        // continuation, no continuation line either: passed over.
        state_ = State::kOther;
      }
      return;
    case State::kName:
      if (is_blank(c)) {
        state_ = after_name();
      } else if (name_.size() <= kLongestText) {
        name_ += c;  // one byte past the longest marks a name too long
      }
      return;
    case State::kGap:
      if (is_blank(c)) return;
      if (c == '[') {
        counter_.assign(1, c);
        state_ = State::kCounter;
      } else {
        add_text(c);
        state_ = State::kText;
      }
      return;
    case State::kCounter:
      if (is_digit(c)) {
        if (counter_.size() < kLongestText) counter_ += c;
        return;
      }
      if (c == ']' && counter_.size() > 1) {
        state_ = State::kAfterCounter;
        return;
      }
      // No counter after all: what looked like one is text.
      for (char k : counter_) add_text(k);
      add_text(c);
      state_ = State::kText;
      return;
    case State::kAfterCounter:
      if (is_blank(c)) return;
      add_text(c);
      state_ = State::kText;
      return;
    case State::kText:
    case State::kContinuation:
      add_text(c);
      return;
    case State::kLead:
      if (c == ' ') {
        ++blanks_;
      } else if (c == '\t') {
        tab_ = true;
      } else if (c == '|' || c == '+') {
        state_ = State::kMarker;
      } else if (tab_ || blanks_ >= kContinuationIndent) {
        add_text(c);
        state_ = State::kContinuation;
      } else {
        state_ = State::kOther;
      }
      return;
    case State::kMarker:
      if (c != ' ') add_text(c);  // the one blank after the mark goes
      state_ = State::kContinuation;
      return;
    case State::kSkippedFileLine:
    case State::kOther:
      return;
  }
}

DescriptionListReader::State DescriptionListReader::after_name() const {
  if (name_.size() > kLongestText || !sink_.wants(name_)) return State::kSkippedFileLine;
  return State::kGap;
}

void DescriptionListReader::end_line() {
  ++lines_;
  bool wanted_line = true;
  switch (state_) {
    case State::kName:
      // A name alone on its line.
      wanted_line = after_name() != State::kSkippedFileLine;
      break;
    case State::kCounter:
      text_ = counter_;
      break;
    case State::kSkippedFileLine:
      wanted_line = false;
      break;
    default:
      break;
  }
  switch (state_) {
    case State::kName:
    case State::kCounter:
    case State::kGap:
    case State::kAfterCounter:
    case State::kText:
    case State::kSkippedFileLine:
      ++file_lines_;
      after_file_line_ = true;
      continuations_ = 0;
      wanted_ = wanted_line && sink_.file_line(name_, finished_text(text_));
      break;
    case State::kMarker:
    case State::kContinuation:
      if (taking_continuations()) {
        ++continuations_;
        sink_.continuation(finished_text(text_));
      }
      break;
    case State::kLineStart:
    case State::kLead:
    case State::kOther:
      after_file_line_ = false;
      break;
  }
  state_ = State::kLineStart;
  name_.clear();
  text_.clear();
  counter_.clear();
  blanks_ = 0;
  tab_ = false;
}

}  // namespace talvenor
