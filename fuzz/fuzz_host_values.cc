// Fuzzes the values that come from the environment and the DOS paths
// composed from them, each against a plain model of its rule: the input
// holds, NUL-separated, a DOS path, a TALVENOR_DRIVE_X value (X from the
// path's first byte), a QUICK value, a SOURCE_DATE_EPOCH value, a --dosbox
// value and a TALVENOR_DOSBOX value.
// - map_dos_path: "." and ".." taken out of the text first (checked for
//   what is left); then "X:" is the drive's folder when set and not empty (one
//   separator between it and the rest), else no host path; every '\' is
//   '/'.
// - locate_filecfg: QUICK upper-cased, a '\' added where missing, then
//   FILECFG.DAT; FILECFG.DAT alone without QUICK.
// - choose_run_instant: only decimal digits up to the last second of 9999
//   name an instant; anything else set is malformed.
// - names_creatable_file: the name after the last '\', '/' or ':' holds no
//   wildcard and has a base before its extension.
// - chosen_dosbox_file: the option when not empty, else the variable when
//   set and not empty, else none.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "areas/area_reader.h"
#include "common/run_instant.h"
#include "dos/dos_path.h"
#include "dos/dosbox_config.h"
#include "fuzz_check.h"
#include "host/host_path.h"

using namespace talvenor;

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string slashes(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

std::optional<std::string> model_host_path(std::string_view dos, char letter,
                                           const std::optional<std::string>& folder) {
  bool drive = dos.size() >= 2 && dos[1] == ':' &&
               ((dos[0] >= 'A' && dos[0] <= 'Z') || (dos[0] >= 'a' && dos[0] <= 'z'));
  if (!drive) return slashes(dos);
  if (upper(dos[0]) != letter || !folder || folder->empty()) return std::nullopt;
  std::string host = *folder;
  std::string_view rest = dos.substr(2);
  if (host.back() != '/' && !rest.starts_with('\\') && !rest.starts_with('/')) host += '/';
  return host + slashes(rest);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::optional<std::string>> parts;
  while (parts.size() < 6) {
    if (input.empty()) {
      parts.emplace_back(std::nullopt);  // not set
      continue;
    }
    std::size_t cut = input.find('\0');
    parts.emplace_back(std::string(input.substr(0, cut)));
    input.remove_prefix(cut == std::string_view::npos ? input.size() : cut + 1);
  }
  const std::string dos = parts[0].value_or("");
  const std::optional<std::string>& folder = parts[1];
  const std::optional<std::string>& quick = parts[2];
  const std::optional<std::string>& epoch = parts[3];
  const std::string dosbox_option = parts[4].value_or("");
  const std::optional<std::string>& dosbox_variable = parts[5];

  char letter = dos.empty() ? 'C' : upper(dos[0]);
  std::map<std::string, std::string, std::less<>> vars;
  if (folder) vars[std::string("TALVENOR_DRIVE_") + letter] = *folder;
  if (quick) vars["QUICK"] = *quick;
  if (dosbox_variable) vars["TALVENOR_DOSBOX"] = *dosbox_variable;
  EnvLookup env = fixed_environment(vars);

  // "." and ".." are taken out in the text first: what is left has no
  // "." (but is "." for nothing left, and keeps a ".\" that stops its
  // first component from reading as a drive) and, after its root or drive, no
  // ".."; only a path without either
  // begins with ".." steps; the drive stays; a second pass changes nothing.
  const std::string dots = resolve_dot_components(dos);
  FUZZ_CHECK(resolve_dot_components(dots) == dots);
  bool drive = dos_drive_letter(dos).has_value();
  FUZZ_CHECK(dos_drive_letter(dots).has_value() == drive);
  FUZZ_CHECK(!drive || dots.substr(0, 2) == dos.substr(0, 2));
  bool rooted = drive || dos.starts_with('\\') || dos.starts_with('/');
  bool past_leading = rooted;
  std::string_view rest = std::string_view(dots).substr(drive ? 2 : 0);
  // A ".\" kept before a first component that would read as a drive.
  if (!rooted && rest.starts_with(".\\") && dos_drive_letter(rest.substr(2))) rest.remove_prefix(2);
  while (!rest.empty() && dots != ".") {
    std::size_t end = rest.find_first_of("\\/");
    std::string_view part = rest.substr(0, end);
    FUZZ_CHECK(part != ".");
    if (part == "..") FUZZ_CHECK(!past_leading);
    if (!part.empty() && part != "..") past_leading = true;
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
  FUZZ_CHECK(map_dos_path(dos, env) == model_host_path(dots, letter, folder));
  FUZZ_CHECK(host_path_text(dos) == slashes(dos));

  std::string filecfg = "FILECFG.DAT";
  if (quick) {
    std::string q;
    for (char c : *quick) q += upper(c);
    filecfg = q + (q.empty() || q.back() != '\\' ? "\\" : "") + filecfg;
  }
  FUZZ_CHECK(locate_filecfg(env) == filecfg);

  constexpr std::time_t kNow = 1234567890;
  RunInstant instant = choose_run_instant(epoch, kNow);
  std::optional<long long> seconds;
  if (epoch && !epoch->empty() && epoch->find_first_not_of("0123456789") == std::string::npos) {
    std::size_t first = epoch->find_first_not_of('0');
    std::string digits = first == std::string::npos ? "0" : epoch->substr(first);
    if (digits.size() <= 12 && std::stoll(digits) <= 253402300799LL) seconds = std::stoll(digits);
  }
  if (seconds) {
    FUZZ_CHECK(instant.seconds == *seconds && !instant.epoch_malformed);
  } else {
    FUZZ_CHECK(instant.seconds == kNow && instant.epoch_malformed == epoch.has_value());
  }

  std::string_view name(dos);
  name = name.substr(name.find_last_of("\\/:") + 1);
  bool wild = name.find_first_of("*?") != std::string_view::npos;
  std::size_t dot = name.rfind('.');
  bool has_base = (dot == std::string_view::npos ? name.size() : dot) > 0;
  FUZZ_CHECK(names_creatable_file(dos) == (!wild && has_base));

  std::optional<std::string> dosbox_file;
  if (!dosbox_option.empty()) {
    dosbox_file = dosbox_option;
  } else if (dosbox_variable && !dosbox_variable->empty()) {
    dosbox_file = dosbox_variable;
  }
  FUZZ_CHECK(chosen_dosbox_file(dosbox_option, env) == dosbox_file);
  return 0;
}
