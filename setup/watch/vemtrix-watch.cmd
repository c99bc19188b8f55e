@echo off
rem A watch of one saved search on a machine nobody sits at, for Windows.
rem Put it beside vemtrix-cli.exe, the catalogs and NAME.vem, and start it at
rem log-on with a scheduled task (the README shows the command):
rem   vemtrix-watch.cmd NAME MINUTES
rem The watch's output goes to NAME.log beside it. When the watch ends with an
rem error (its file could not be read, it is watched already, a run could not
rem start) it is started again a minute later. The alert address and the mail
rem password come from the user's environment (VEMTRIX_ALERT_URL,
rem VEMTRIX_SMTP_PASSWORD).
setlocal
set "folder=%~dp0"
if "%~1"=="" (
  echo usage: vemtrix-watch.cmd NAME MINUTES
  exit /b 2
)
set "minutes=%~2"
if "%minutes%"=="" set "minutes=30"
:watch
"%folder%vemtrix-cli.exe" search --vem "%folder%%~1.vem" --catalogs "%folder%." --repeat %minutes% %VEMTRIX_WATCH_OPTIONS% >> "%folder%%~1.log" 2>&1
set "status=%errorlevel%"
if "%status%"=="0" exit /b 0
if "%status%"=="130" exit /b 0
if "%status%"=="2" exit /b 2
echo vemtrix-watch: the watch ended with status %status%; starting it again in a minute >> "%folder%%~1.log"
ping -n 61 127.0.0.1 > nul
goto watch
