// Fuzzes the description list reader: the first byte chooses where the
// text is split in two pieces, the rest is the list. However the bytes
// arrive, the same lines come out; and a sink that does not want some
// names (here those of a length divisible by three) gets exactly the rest
// of what a sink wanting all of them gets, with the same line counts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "census/description_list.h"
#include "fuzz_check.h"

using namespace talvenor;

namespace {

bool unwanted(std::string_view name) { return name.size() % 3 == 0; }

struct Checked : DescriptionSink {
  explicit Checked(bool only_some) : choosy(only_some) {}
  bool choosy;
  std::vector<std::string> events;
  bool last_wanted = false;
  std::size_t continuations = 0;

  bool wants(std::string_view name) override { return !choosy || !unwanted(name); }

  static void check_text(std::string_view text) {
    FUZZ_CHECK(text.size() <= DescriptionListReader::kLongestText);
    for (char c : text) {
      FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != '\x7f');
    }
    FUZZ_CHECK(text.empty() || (text.back() != ' ' && text.back() != '\t'));
  }
  bool file_line(std::string_view name, std::string_view first) override {
    FUZZ_CHECK(!name.empty() && name.size() <= DescriptionListReader::kLongestText);
    FUZZ_CHECK(begins_file_line(name[0]));
    for (char c : name) FUZZ_CHECK(c != ' ' && c != '\t' && c != '\n' && c != '\r');
    FUZZ_CHECK(wants(name));
    check_text(first);
    events.push_back("F" + std::string(name) + "\n" + std::string(first));
    // Every other name wants its continuations.
    last_wanted = name.size() % 2 == 0;
    continuations = 0;
    return last_wanted;
  }
  void continuation(std::string_view text) override {
    // Never without a file line that wanted it, and at most three.
    FUZZ_CHECK(last_wanted);
    FUZZ_CHECK(++continuations <= DescriptionListReader::kMostContinuations);
    check_text(text);
    events.push_back("C" + std::string(text));
  }
};

struct Read {
  std::vector<std::string> events;
  std::uint64_t lines = 0;
  std::uint64_t file_lines = 0;
  bool operator==(const Read&) const = default;
};

Read read(std::string_view text, std::size_t split, bool choosy) {
  Checked sink(choosy);
  DescriptionListReader reader(sink);
  if (reader.feed(text.substr(0, split))) reader.feed(text.substr(split));
  reader.finish();
  FUZZ_CHECK(reader.file_lines() <= reader.lines());
  return {sink.events, reader.lines(), reader.file_lines()};
}

// What a choosy sink must get: every file line of an unwanted name taken
// out, with the continuations that followed it.
Read without_unwanted(Read all) {
  std::vector<std::string> kept;
  bool skipping = false;
  for (std::string& event : all.events) {
    if (event[0] == 'F')
      skipping = unwanted(std::string_view(event).substr(1, event.find('\n') - 1));
    if (!skipping) kept.push_back(std::move(event));
  }
  all.events = std::move(kept);
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::size_t split = text.empty() ? 0 : data[0] % (text.size() + 1);
  Read whole = read(text, text.size(), false);
  FUZZ_CHECK(read(text, split, false) == whole);
  FUZZ_CHECK(read(text, split, true) == without_unwanted(whole));
  return 0;
}
