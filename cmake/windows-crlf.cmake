# Copies text files of the source tree for the Windows download with CR LF
# line ends (Notepad before Windows 10 shows LF files as one line).
#   cmake -DSOURCE=dir -DOUT=dir -DFILES=a,b -P windows-crlf.cmake
string(REPLACE "," ";" files "${FILES}")
foreach(name ${files})
  file(READ "${SOURCE}/${name}" text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE "${OUT}/${name}" "${text}")
endforeach()
