PATH c:/qbbs/txtfiles/files\
title    New files on this board   ; shown centred
COLOR3
COLOR10 12@
COLOR1 yellow
DOWNLOADSEC 64001
SEARCHSEC
TEMPLATESECFLAGS x-x----- ------x-
DOWNLOADSECFLAGS X------- XX
FILESPECS *.zip *.arc
FILESPECS *.lzh@*.pak
COLOUR1 3
