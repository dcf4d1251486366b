// The process's own environment and locale.
#pragma once

#include "dos/environment.h"

namespace talvenor {

// The environment of this process.
EnvLookup process_environment();

// Whether the locale's character set (LC_CTYPE, from the environment) is
// UTF-8. The program itself keeps working in the C locale.
bool locale_is_utf8();

// Whether bytes 80h to 9Fh may act as control codes where the console and
// standard output are shown: outside a UTF-8 locale on Linux (9Bh is
// CSI to some terminals); never on Windows, whose console shows code page
// 437, where they are letters.
bool c1_bytes_are_controls();

}  // namespace talvenor
