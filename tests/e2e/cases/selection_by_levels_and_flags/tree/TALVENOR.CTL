; Only areas a level-20 caller with download flag A1 may see.
PATH bbs\TXT\FILES
TITLE Files for members
DOWNLOADSEC 20
SEARCHSEC 10
DOWNLOADSECFLAGS X-------
FILESPECS *.ZIP
