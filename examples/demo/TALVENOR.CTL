; TALVENOR.CTL - control file of the demo board.
;
; A ';' starts a comment anywhere in a line. Keywords may be written in any
; case and must be followed by a blank or a tab. Lines that match no
; keyword are ignored.

; Base name of the two bulletins: .ASC and .ANS are added to it.
; Default: BULLET01 in the current directory.
PATH C:\QBBS\TXT\FILES

; The same page for the web: an HTML page that shows the ANSI bulletin as a
; PC screen would, and a JSON record of the census (see docs/WEB.md). The
; DOS program passes over both lines. Without them neither file is written.
HTMLPATH C:\QBBS\TXT\FILES.HTM
JSONPATH C:\QBBS\TXT\FILES.JSON

; The new-files bulletin: every counted file of the listed areas that is
; at most 14 days old, newest first, with its description from the area's
; FILES.BBS. Written as NEWFILES.ASC and NEWFILES.ANS beside the bulletins
; (NEWPATH names another base name); the web page and the record show it
; too. The DOS program passes over it; without it no list is read.
NEWFILES 14

; Title line of the bulletin, centred, at most 70 characters.
TITLE The Demo Board - File Areas This Week

; Colours of the ANSI bulletin, as PC text colours 0 to 15:
; 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 grey,
; 8 to 15 the bright forms of the same.
COLOR0  4       ; rule lines and the blank lines around the column header
COLOR1  15      ; title
COLOR2  14      ; "File Areas Statistics Last Updated:"
COLOR3  14      ; the time stamp
COLOR4  10      ; words of the totals line
COLOR5  15      ; numbers of the totals line
COLOR6  10      ; column header
COLOR7  14      ; area descriptions
COLOR8  10      ; file counts
COLOR9  5       ; byte counts
COLOR10 10      ; percentages
BACKGROUND 0    ; background of every line (0 to 7)

; Which areas take part. Each level is a lower bound: an area is listed
; when its own level is at least the level given here.
DOWNLOADSEC 10
SEARCHSEC   10
TEMPLATESEC 0

; Flag sets 1 to 4 (A to D), eight flags each: an X demands that the area
; has that flag, a '-' does not care. Here: download flag A1 marks the
; areas open to callers.
DOWNLOADSECFLAGS X------- -------- -------- --------
SEARCHSECFLAGS   --------
TEMPLATESECFLAGS -------- --------

; File-name patterns counted in every area, DOS style, at most 30.
FILESPECS *.ZIP *.ARC *.LZH
FILESPECS *.EXE *.TXT

; A warning (a folder that cannot be listed, an unmapped drive) or a line
; of this file that is passed over (a mistyped keyword) ends the run with
; exit code 3 before anything is written, as --strict does. The demo board
; leaves it off: one of its areas has no folder.
; STRICT
