@echo off
rem Builds the demo board in FOLDER (by default "board" beside this file)
rem and runs Talvenor on it, as run-demo.sh does on Linux.
rem Usage: run-demo.cmd [FOLDER]
setlocal
set "demo=%~dp0"
set "board=%~1"
if "%board%"=="" set "board=%demo%board"
"%demo%make_demo.exe" "%demo%." "%board%"
if errorlevel 1 exit /b 3
cd /d "%board%\c\qbbs"
rem The drives and QUICK come from the board's DOSBox configuration.
"%demo%..\..\talvenor.exe" --dosbox="%board%\dosbox.conf"
set status=%errorlevel%
echo.
echo talvenor exited with %status%; the bulletins are in %board%\c\qbbs\txt:
dir /b "%board%\c\qbbs\txt"
rem Started from Explorer (no folder given), the window stays until a key.
if "%~1"=="" pause
exit /b %status%
