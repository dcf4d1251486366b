; A ProBoard board: FILECFG.PRO in the folder PROBOARD names. Its one
; level and flag field stands for all three filters; A1 and D8 are the
; two ends of its bit order.
PATH C:\PB\TXT\FILES
JSONPATH C:\PB\TXT\FILES.JSON
TITLE ProBoard file areas
DOWNLOADSEC 10
SEARCHSEC 10
DOWNLOADSECFLAGS X------- -------- -------- -------X
FILESPECS *.ZIP *.ARJ
