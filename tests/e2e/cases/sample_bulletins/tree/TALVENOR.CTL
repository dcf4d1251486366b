; The sample bulletin: three areas, one of them empty.
PATH C:\TXT\WEEKLY
TITLE Weekly File Report
FILESPECS *.*
