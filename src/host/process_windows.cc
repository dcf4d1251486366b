// The console's code page and modes, Ctrl+C, and the last-resort memory
// handler, on Windows.
#include <windows.h>

#include <bit>
#include <cstdlib>
#include <exception>

#include "dos/cp437.h"
#include "host/file_replace.h"
#include "host/process.h"
#include "host/temporary_windows.h"
#include "host/write_all_windows.h"

// The wide command line as msvcrt splits it.
extern "C" int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** env, int expand_wildcards,
                              int* start_info);

namespace talvenor {
namespace {

std::string_view g_out_of_memory_text;
UINT g_previous_code_page = 0;
DWORD g_previous_error_mode = 0;
bool g_error_mode_saved = false;
bool g_virtual_terminal = false;

void restore_console() {
  if (g_previous_code_page != 0) SetConsoleOutputCP(g_previous_code_page);
  if (g_error_mode_saved) SetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), g_previous_error_mode);
}

BOOL WINAPI on_console_event(DWORD) { end_on_console_interrupt(); }

[[noreturn]] void on_terminate() {
  restore_console();
  if (!terminating_for_memory()) std::abort();
  write_all_crlf(GetStdHandle(STD_OUTPUT_HANDLE), g_out_of_memory_text);
  ExitProcess(1);
}

}  // namespace

void end_on_console_interrupt() {
  remove_pending_temporary();
  restore_console();
  // Not ExitProcess: the other threads stop where they are, and nothing of
  // theirs (a lock they hold) is waited for.
  TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
  ExitProcess(STATUS_CONTROL_C_EXIT);  // not reached
}

void prepare_process(std::string_view out_of_memory_text) {
  g_out_of_memory_text = out_of_memory_text;
  std::set_terminate(on_terminate);
  SetConsoleCtrlHandler(on_console_event, TRUE);
  // While the program runs the console shows code page 437, so the DOS
  // bytes of box drawing and accents read right; the old one comes back at
  // exit.
  g_previous_code_page = GetConsoleOutputCP();
  if (g_previous_code_page != 0) SetConsoleOutputCP(437);
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (GetConsoleMode(error, &mode)) {
    g_previous_error_mode = mode;
    g_error_mode_saved = true;
    DWORD wanted = mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING;
    // An older console refuses the mode (or leaves it off): no colour then.
    DWORD now = 0;
    g_virtual_terminal = SetConsoleMode(error, wanted) && GetConsoleMode(error, &now) &&
                         (now & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
  }
  std::atexit(restore_console);
}

bool console_takes_escapes() { return g_virtual_terminal; }

unsigned available_processors() {
  DWORD_PTR process_mask = 0;
  DWORD_PTR system_mask = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask) &&
      process_mask != 0) {
    return static_cast<unsigned>(std::popcount(static_cast<unsigned long long>(process_mask)));
  }
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? info.dwNumberOfProcessors : 1u;
}

std::vector<std::string> command_line_words(int argc, char** argv) {
  int count = 0;
  wchar_t** words = nullptr;
  wchar_t** environment = nullptr;
  int start_info = 0;  // the runtime's _startupinfo: one int, the new mode
  // The runtime's own split of the UTF-16 command line (msvcrt).
  if (__wgetmainargs(&count, &words, &environment, 0, &start_info) != 0 || words == nullptr) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
  }
  std::vector<std::string> out;
  for (int i = 1; i < count; ++i) {
    std::wstring_view word(words[i]);
    std::u16string text(word.begin(), word.end());
    // --dosbox= names a host path (UTF-8 inside the program); the rest are
    // DOS texts.
    out.push_back(word.starts_with(L"--dosbox=") ? utf16_to_utf8(text) : utf16_to_cp437(text, '?'));
  }
  return out;
}

}  // namespace talvenor
