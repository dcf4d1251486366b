#include "run/command_line.h"

#include <charconv>
#include <string_view>
#include <utility>

#include "dos/ascii.h"

namespace talvenor {
namespace {

// The value of --jobs=N: a whole number from 1.
std::optional<unsigned> jobs_value(std::string_view text) {
  unsigned value = 0;
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value == 0) return std::nullopt;
  return value;
}

// Sets the option a word names; false when the word is no long option.
bool take_long_option(const std::string& word, HostOptions& options) {
  if (word == "--help") {
    options.help = true;
  } else if (word == "--version") {
    options.version = true;
  } else if (word == "--quiet") {
    options.quiet = true;
  } else if (word == "--check") {
    options.check = true;
  } else if (word == "--strict") {
    options.strict = true;
  } else if (word.starts_with("--dosbox=") && word.size() > 9) {
    options.dosbox = word.substr(9);
  } else if (word.starts_with("--jobs=")) {
    std::optional<unsigned> jobs = jobs_value(std::string_view(word).substr(7));
    if (!jobs) return false;
    options.jobs = jobs;
  } else {
    return false;
  }
  return true;
}

}  // namespace

namespace {

// The DOS rules alone.
CommandLine parse_dos_words(const std::vector<std::string>& args) {
  // The count is checked before any word is looked at, so "-? a b" fails.
  if (args.size() > 2) return CommandLineError{"\n\aError:  Invalid Number of Arguments.\n"};
  UseControlFile result{kDefaultControlFile, false};
  for (size_t i = 0; i < args.size(); i += 2) {
    if (args[i] == "-?") return ShowUsage{};
    if (args[i] != "-F" && args[i] != "-f") {
      return CommandLineError{"\n\aError: Invalid Arguments in Command Line.\n", args[i]};
    }
    if (i + 1 >= args.size())
      return CommandLineError{"\n\aError:  Filename Argument is Missing!.\n"};
    // Whatever follows -F is the name, even "-?".
    result = UseControlFile{ascii_upper(args[i + 1]), true};
  }
  return result;
}

}  // namespace

ParsedCommandLine parse_command_line(const std::vector<std::string>& args) {
  HostOptions options;
  std::vector<std::string> dos_words;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if ((word == "-F" || word == "-f") && i + 1 < args.size()) {
      dos_words.push_back(word);
      dos_words.push_back(args[++i]);  // a file name, whatever it looks like
    } else if (!take_long_option(word, options)) {
      dos_words.push_back(word);
    }
  }
  CommandLine dos = parse_dos_words(dos_words);
  if (auto* error = std::get_if<CommandLineError>(&dos)) {
    // "--dosbox FILE" is the likeliest slip of all: the value given as a
    // word of its own. Where the first word not understood (or, among too
    // many words, any word) is such an option, say how it is written.
    constexpr std::pair<std::string_view, std::string_view> kValueOptions[] = {
        {"--dosbox", "--dosbox=FILE"}, {"--jobs", "--jobs=N"}};
    bool too_many = dos_words.size() > 2;
    for (const std::string& word : dos_words) {
      if (!too_many && word != error->not_understood) continue;
      for (const auto& [option, written_as] : kValueOptions) {
        if (word == option && error->written_as.empty()) {
          error->not_understood = word;
          error->written_as = written_as;
        }
      }
    }
  }
  return ParsedCommandLine{options, dos};
}

}  // namespace talvenor
