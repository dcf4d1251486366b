// Fuzzes the command line against the rules as the manual states them:
// the words (NUL-separated in the input) are read by a plain model, and
// the options and the DOS outcome must be the same. So no long option, and
// no --jobs= value but a whole number from 1, is taken where the rules
// make it an invalid argument, and the word an error names is the first
// not understood (among too many words, the first value option given
// without '=').
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "fuzz_check.h"
#include "run/command_line.h"

using namespace talvenor;

namespace {

std::string upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::optional<unsigned> whole_number_from_1(std::string_view text) {
  if (text.empty()) return std::nullopt;
  unsigned long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > std::numeric_limits<unsigned>::max()) return std::nullopt;
  }
  if (value == 0) return std::nullopt;
  return static_cast<unsigned>(value);
}

struct Model {
  bool help = false, version = false, quiet = false, check = false, strict = false;
  std::optional<unsigned> jobs;
  std::string dosbox;
  std::vector<std::string> dos_words;
};

Model model_of(const std::vector<std::string>& args, bool knows_strict) {
  Model m;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& w = args[i];
    std::string_view v(w);
    if ((w == "-F" || w == "-f") && i + 1 < args.size()) {
      m.dos_words.push_back(w);
      m.dos_words.push_back(args[++i]);
    } else if (w == "--help") {
      m.help = true;
    } else if (w == "--version") {
      m.version = true;
    } else if (w == "--quiet") {
      m.quiet = true;
    } else if (w == "--check") {
      m.check = true;
    } else if (w == "--strict" && knows_strict) {
      m.strict = true;
    } else if (v.starts_with("--dosbox=") && v.size() > 9) {
      m.dosbox = w.substr(9);
    } else if (v.starts_with("--jobs=") && whole_number_from_1(v.substr(7))) {
      m.jobs = whole_number_from_1(v.substr(7));
    } else {
      m.dos_words.push_back(w);
    }
  }
  return m;
}

// --strict where this build has it.
template <typename Options>
bool strict_of(const Options& o, bool& known) {
  if constexpr (requires { o.strict; }) {
    known = true;
    return o.strict;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> args;
  while (!input.empty() && args.size() < 8) {
    std::size_t cut = input.find('\0');
    args.emplace_back(input.substr(0, cut));
    input.remove_prefix(cut == std::string_view::npos ? input.size() : cut + 1);
  }
  ParsedCommandLine parsed = parse_command_line(args);
  const HostOptions& o = parsed.options;
  bool knows_strict = false;
  bool strict = strict_of(o, knows_strict);
  Model m = model_of(args, knows_strict);
  FUZZ_CHECK(o.help == m.help && o.version == m.version && o.quiet == m.quiet);
  FUZZ_CHECK(o.check == m.check && strict == m.strict);
  FUZZ_CHECK(o.jobs == m.jobs && o.dosbox == m.dosbox);

  const std::vector<std::string>& w = m.dos_words;
  // How a value option given without '=' is written.
  auto hint = [](const std::string& word) -> std::string {
    if (word == "--dosbox") return "--dosbox=FILE";
    if (word == "--jobs") return "--jobs=N";
    return "";
  };
  if (w.size() > 2) {
    const auto* e = std::get_if<CommandLineError>(&parsed.dos);
    FUZZ_CHECK(e && e->text.find("Invalid Number of Arguments") != std::string::npos);
    // Among too many words, the first such option is named.
    std::string first;
    for (const std::string& word : w) {
      if (first.empty() && !hint(word).empty()) first = word;
    }
    FUZZ_CHECK(e->not_understood == first && e->written_as == hint(first));
  } else if (!w.empty() && w[0] == "-?") {
    FUZZ_CHECK(std::holds_alternative<ShowUsage>(parsed.dos));
  } else if (!w.empty() && w[0] != "-F" && w[0] != "-f") {
    const auto* e = std::get_if<CommandLineError>(&parsed.dos);
    FUZZ_CHECK(e && e->text.find("Invalid Arguments") != std::string::npos);
    FUZZ_CHECK(e->not_understood == w[0] && e->written_as == hint(w[0]));
  } else if (w.size() == 1) {
    const auto* e = std::get_if<CommandLineError>(&parsed.dos);
    FUZZ_CHECK(e && e->text.find("Filename Argument is Missing") != std::string::npos);
  } else {
    const auto* use = std::get_if<UseControlFile>(&parsed.dos);
    FUZZ_CHECK(use != nullptr);
    FUZZ_CHECK(use->switched == (w.size() == 2));
    FUZZ_CHECK(use->name == (w.size() == 2 ? upper(w[1]) : std::string(kDefaultControlFile)));
  }
  return 0;
}
