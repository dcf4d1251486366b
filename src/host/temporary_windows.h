// The temporary file a replacement writes, and the end of the process on
// Ctrl+C, on Windows: shared by the writer and the console handler.
#pragma once

#include <windows.h>

#include <string>

namespace talvenor {

// Creates `path` anew for writing and registers it as the pending
// temporary file. Nobody else may open it, but it may be deleted while it
// is open (by the console handler on Ctrl+C): a file opened without
// FILE_SHARE_DELETE could not be. INVALID_HANDLE_VALUE (GetLastError says
// why) when it cannot be made.
HANDLE create_pending_temporary(const std::wstring& path);

// What Ctrl+C, Ctrl+Break and the console's close do: remove the pending
// temporary file, give the console back its code page and mode, and end
// the process with STATUS_CONTROL_C_EXIT, as Windows programs stopped by
// Ctrl+C end.
[[noreturn]] void end_on_console_interrupt();

}  // namespace talvenor
