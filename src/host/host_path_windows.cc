// DOS paths on Windows, where a DOS path already is a host path and names
// have no case.
#include <windows.h>

#include "dos/cp437.h"
#include "dos/dosbox_names.h"
#include "dos/shown_text.h"
#include "host/host_path.h"
#include "host/wide_windows.h"

namespace talvenor {
namespace {

// The entry of `folder` that a component of an alias's form names: one
// whose own (long) name it is, whatever the case, else the one DOSBox shows
// under it, the folder read in the file system's listing order as DOSBox
// reads it. Windows's own short names play no part: they need not be
// DOSBox's.
std::optional<std::string> find_alias_target(const std::string& folder, std::string_view name) {
  std::string pattern = folder.empty() ? std::string(".\\") : folder;
  if (pattern.back() != '\\' && pattern.back() != '/' && pattern.back() != ':') pattern += '\\';
  pattern += '*';
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileExW(wide_path(pattern).c_str(), FindExInfoBasic, &data,
                                 FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return std::nullopt;
  FolderEntryFinder finder(name);
  do {
    finder.see(narrow(data.cFileName));
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return finder.found();
}

}  // namespace

const char kHostSeparator = '\\';

const char kHostHelpNotes[] =
    "DOS drives are the emulator's folders: TALVENOR_DRIVE_C=D:\\BBS maps C: (as\n"
    "DOSBox's mount c D:\\BBS); a drive without a mapping is the Windows drive.\n"
    "The manual: README.txt beside talvenor.exe.";

std::optional<std::string> unmapped_drive_root(char letter) {
  std::string root(1, letter);
  root += ':';
  return root;
}

std::string shown_host_path(std::string_view host_path) {
  return shown_text(utf16_to_cp437(utf8_to_utf16(host_path), '?'));
}

std::string text_as_utf8(std::string_view text, unsigned code_page) {
  std::string_view bom = "\xEF\xBB\xBF";
  std::string_view body = text.starts_with(bom) ? text.substr(bom.size()) : text;
  // Valid UTF-8 is exactly what comes back the same through UTF-16.
  if (utf16_to_utf8(utf8_to_utf16(body)) == body) return std::string(body);
  if (text.size() > 0x7FFFFFFF) return std::string(text);
  int length =
      MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (length <= 0) return std::string(text);
  std::wstring out(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), out.data(), length);
  return narrow(out);
}

std::string dosbox_text_in_host_form(std::string text) { return text_as_utf8(text, GetACP()); }

std::string dos_text_of_host_text(std::string_view text) {
  return utf16_to_cp437(utf8_to_utf16(text), '?');
}

std::string host_path_text(std::string_view dos_text) {
  std::string host = cp437_to_utf8(dos_text);
  for (char& c : host) {
    if (c == '/') c = '\\';
  }
  return host;
}

// The file system finds names whatever their case; only components of an
// alias's form are looked up, among DOSBox's names.
std::string resolve_host_case(std::string_view host_path) {
  if (host_path.empty()) return ".";
  std::string resolved;
  std::size_t pos = 0;
  while (pos <= host_path.size()) {
    std::size_t end = host_path.find_first_of("\\/", pos);
    if (end == std::string_view::npos) end = host_path.size();
    std::string_view component = host_path.substr(pos, end - pos);
    std::optional<std::string> target;
    if (has_alias_form(component)) target = find_alias_target(resolved, component);
    resolved += target ? std::string_view(*target) : component;
    if (end < host_path.size()) resolved += host_path[end];
    pos = end + 1;
  }
  return resolved;
}

std::vector<std::optional<std::string>> resolve_dos_paths(const std::vector<std::string>& dos_paths,
                                                          const EnvLookup& env, WorkPool*,
                                                          SlowStore*) {
  // Only short-name components are looked up here, each in its folder.
  std::vector<std::optional<std::string>> out;
  out.reserve(dos_paths.size());
  for (const std::string& dos_path : dos_paths) out.push_back(resolve_dos_path(dos_path, env));
  return out;
}

}  // namespace talvenor
