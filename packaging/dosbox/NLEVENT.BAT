@ECHO OFF
REM Tells nodlog-relay that a caller logged on to or off node %1, and waits for its answer.
REM   NLEVENT node ON      NLEVENT node OFF
REM NLDIR:   where these files are (C:\NODLOG unless set)
REM NLSPOOL: the spool directory nodlog-relay serves (%NLDIR%\SPOOL unless set)
REM NLWAIT:  the longest wait for the answer, in seconds (240 unless set: nodlog's longest
REM          wait for a locked file is 40 tries 5 seconds apart)
REM What it shows on the screen it also appends to %NLDIR%\NLEVENT.LOG.
IF "%2"=="" GOTO USAGE
IF "%NLDIR%"=="" SET NLDIR=C:\NODLOG
IF "%NLSPOOL%"=="" SET NLSPOOL=%NLDIR%\SPOOL
IF "%NLWAIT%"=="" SET NLWAIT=240
SET NLF=%NLSPOOL%\N%1
REM The drive keeps a cache of its directories: without RESCAN the relay's renames and
REM answers are never seen by IF EXIST or DEL (and RESCAN > NUL would end this batch file).
REM Answers left by an earlier wait that gave up are old news.
RESCAN
IF EXIST %NLF%.A? DEL %NLF%.A?
IF EXIST %NLF%.F? DEL %NLF%.F?
RESCAN
REM The lowest slot holding no event, waiting (E) or taken (R), and no answer: an earlier
REM event's answer may land after the DEL, and only in its own slot. The shell has no FOR.
SET NLK=
IF NOT EXIST %NLF%.E9 IF NOT EXIST %NLF%.R9 IF NOT EXIST %NLF%.A9 IF NOT EXIST %NLF%.F9 SET NLK=9
IF NOT EXIST %NLF%.E8 IF NOT EXIST %NLF%.R8 IF NOT EXIST %NLF%.A8 IF NOT EXIST %NLF%.F8 SET NLK=8
IF NOT EXIST %NLF%.E7 IF NOT EXIST %NLF%.R7 IF NOT EXIST %NLF%.A7 IF NOT EXIST %NLF%.F7 SET NLK=7
IF NOT EXIST %NLF%.E6 IF NOT EXIST %NLF%.R6 IF NOT EXIST %NLF%.A6 IF NOT EXIST %NLF%.F6 SET NLK=6
IF NOT EXIST %NLF%.E5 IF NOT EXIST %NLF%.R5 IF NOT EXIST %NLF%.A5 IF NOT EXIST %NLF%.F5 SET NLK=5
IF NOT EXIST %NLF%.E4 IF NOT EXIST %NLF%.R4 IF NOT EXIST %NLF%.A4 IF NOT EXIST %NLF%.F4 SET NLK=4
IF NOT EXIST %NLF%.E3 IF NOT EXIST %NLF%.R3 IF NOT EXIST %NLF%.A3 IF NOT EXIST %NLF%.F3 SET NLK=3
IF NOT EXIST %NLF%.E2 IF NOT EXIST %NLF%.R2 IF NOT EXIST %NLF%.A2 IF NOT EXIST %NLF%.F2 SET NLK=2
IF NOT EXIST %NLF%.E1 IF NOT EXIST %NLF%.R1 IF NOT EXIST %NLF%.A1 IF NOT EXIST %NLF%.F1 SET NLK=1
IF NOT EXIST %NLF%.E0 IF NOT EXIST %NLF%.R0 IF NOT EXIST %NLF%.A0 IF NOT EXIST %NLF%.F0 SET NLK=0
IF "%NLK%"=="" GOTO FULL
ECHO %1:%2> %NLF%.T%NLK%
REN %NLF%.T%NLK% N%1.E%NLK%
REM NLWAIT.COM looks for the answer every 50 ms: ERRORLEVEL 1 N.A, 2 N.F, 0 none in time.
%NLDIR%\NLWAIT.COM %NLF%.A%NLK% %NLF%.F%NLK% %NLWAIT%
IF ERRORLEVEL 3 GOTO BADWAIT
IF ERRORLEVEL 2 GOTO FAILED
IF ERRORLEVEL 1 GOTO DONE
GOTO GIVEUP
:DONE
RESCAN
DEL %NLF%.A%NLK%
GOTO END
:FAILED
RESCAN
TYPE %NLF%.F%NLK%
TYPE %NLF%.F%NLK% >> %NLDIR%\NLEVENT.LOG
DEL %NLF%.F%NLK%
GOTO END
:GIVEUP
ECHO nodlog-relay gave no answer in %NLWAIT% seconds: node %1 %2 waits in %NLSPOOL%
ECHO nodlog-relay gave no answer in %NLWAIT% seconds: node %1 %2 waits in %NLSPOOL%>> %NLDIR%\NLEVENT.LOG
GOTO END
:BADWAIT
ECHO nodlog-relay: NLWAIT=%NLWAIT% is no number of seconds (0 to 3276): node %1 %2 waits in %NLSPOOL%
ECHO nodlog-relay: NLWAIT=%NLWAIT% is no number of seconds (0 to 3276): node %1 %2 waits in %NLSPOOL%>> %NLDIR%\NLEVENT.LOG
GOTO END
:FULL
ECHO nodlog-relay: node %1 has 10 events waiting in %NLSPOOL%: %1:%2 not signalled
ECHO nodlog-relay: node %1 has 10 events waiting in %NLSPOOL%: %1:%2 not signalled>> %NLDIR%\NLEVENT.LOG
GOTO END
:USAGE
ECHO Usage: NLEVENT node ON, or NLEVENT node OFF
:END
SET NLF=
SET NLK=
