// How the process meets signals (on Windows: Ctrl+C and the console's
// close) and the end of its memory.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace talvenor {

// Called once at start, before anything is written:
// - standard input, output and error that are closed are opened on the
//   null device, so that no file the program opens takes their numbers;
// - a set-user-ID or set-group-ID install gains nothing: when the real and
//   effective IDs differ, all of them are set to the real ones (a failure
//   ends the process with exit code 3);
// - SIGPIPE is ignored, so a closed console or standard output never stops
//   a run before its bulletins are written (writes then fail quietly);
// - SIGXFSZ is ignored, so a file-size limit fails a write instead of
//   killing the process;
// - SIGINT, SIGTERM and SIGHUP (on Windows: Ctrl+C, Ctrl+Break and the
//   console's close) remove a temporary file being written, then end the
//   process by that signal (the default handler);
// - a throw that cannot even obtain memory for its exception, or a
//   std::bad_alloc that escapes a thread, ends in std::terminate: that
//   writes `out_of_memory_text` to standard output and ends with exit code
//   1, as running out of memory does elsewhere; any other reason to
//   terminate aborts as it would without this. The text must outlive the
//   process.
// The first two and SIGXFSZ are for Linux; Windows has no set-ID bits,
// SIGPIPE or file-size limit.
void prepare_process(std::string_view out_of_memory_text);

// The words of the command line after the program's name, as DOS texts (a
// -F name is code page 437); --dosbox= names a host path, kept in the
// host's own form. On Linux these are argv's bytes as they are; on Windows
// the command line is taken as UTF-16, whatever the ANSI code page.
std::vector<std::string> command_line_words(int argc, char** argv);

// Whether a terminal on standard error acts on escape sequences: always on
// Linux; on Windows, whether prepare_process could switch the console to
// virtual-terminal mode (older consoles cannot, and would print them).
bool console_takes_escapes();

// Whether std::terminate was reached for want of memory (see above): the
// current exception is a std::bad_alloc, or there is none because the
// exception itself could not be made.
bool terminating_for_memory();

// The number of processors this process may run on (its CPU affinity
// mask), at least 1.
unsigned available_processors();

}  // namespace talvenor
