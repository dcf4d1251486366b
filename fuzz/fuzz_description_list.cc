// Fuzzes the description list reader: the first byte chooses where the
// text is split in two pieces, the rest is the list.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "census/description_list.h"
#include "fuzz_check.h"

using namespace talvenor;

namespace {

struct Checked : DescriptionSink {
  std::vector<std::string> events;
  bool last_wanted = false;
  std::size_t continuations = 0;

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

std::vector<std::string> read(std::string_view text, std::size_t split) {
  Checked sink;
  DescriptionListReader reader(sink);
  if (reader.feed(text.substr(0, split))) reader.feed(text.substr(split));
  reader.finish();
  FUZZ_CHECK(reader.file_lines() <= reader.lines());
  return sink.events;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::size_t split = text.empty() ? 0 : data[0] % (text.size() + 1);
  // However the bytes arrive, the same lines come out.
  FUZZ_CHECK(read(text, split) == read(text, text.size()));
  return 0;
}
