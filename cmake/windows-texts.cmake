# Makes the text files of the Windows download: CR LF line ends (Notepad
# before Windows 10 shows LF files as one line), and a README.txt whose
# Windows section comes first.
#   cmake -DSOURCE=dir -DOUT=dir -P windows-texts.cmake
function(write_crlf from to)
  file(READ "${from}" text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE "${to}" "${text}")
endfunction()

file(READ "${SOURCE}/README.md" readme)
string(FIND "${readme}" "\n## On Windows\n" start)
if(start EQUAL -1)
  message(FATAL_ERROR "README.md has no section '## On Windows'")
endif()
math(EXPR body "${start} + 1")
string(SUBSTRING "${readme}" ${body} -1 rest)
string(FIND "${rest}" "\n## " end)
string(SUBSTRING "${rest}" 0 ${end} windows)
string(SUBSTRING "${readme}" 0 ${start} before)
math(EXPR after_start "${end} + 1")
string(SUBSTRING "${rest}" ${after_start} -1 after)
file(WRITE "${OUT}/README.md.windows" "${windows}\n\n${before}\n\n${after}")
write_crlf("${OUT}/README.md.windows" "${OUT}/README.txt")
file(REMOVE "${OUT}/README.md.windows")
write_crlf("${SOURCE}/LICENSE" "${OUT}/LICENSE.txt")
write_crlf("${SOURCE}/examples/demo/TALVENOR.CTL" "${OUT}/TALVENOR.CTL")
