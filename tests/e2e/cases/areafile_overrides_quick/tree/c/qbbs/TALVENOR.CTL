; The board moved to RemoteAccess; QUICK is still set for its old tools.
PATH C:\QBBS\TXT\FILES
areafile   c:/ra/files.ra
FILESPECS *.ZIP
