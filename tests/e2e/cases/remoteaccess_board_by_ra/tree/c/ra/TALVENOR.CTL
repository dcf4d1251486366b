; A RemoteAccess 2.x board: FILES.RA in the folder RA names, areas on
; their own drive. Callers of level 20 with download flag A1 see them.
PATH C:\RA\TXT\FILES
JSONPATH C:\RA\TXT\FILES.JSON
TITLE RemoteAccess file areas
DOWNLOADSEC 20
SEARCHSEC 10
TEMPLATESEC 5
DOWNLOADSECFLAGS X-------
FILESPECS *.ZIP
