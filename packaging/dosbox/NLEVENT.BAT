@ECHO OFF
REM Tells nodlog-relay that a caller logged on to or off node %1, and waits for its answer.
REM   NLEVENT node ON      NLEVENT node OFF
REM NLDIR:   where these files are (C:\NODLOG unless set)
REM NLSPOOL: the spool directory nodlog-relay serves (%NLDIR%\SPOOL unless set)
REM NLWAIT:  how long to wait for the answer, two digits of seconds (30 unless set)
REM What it shows on the screen it also appends to %NLDIR%\NLEVENT.LOG.
IF "%2"=="" GOTO USAGE
IF "%NLDIR%"=="" SET NLDIR=C:\NODLOG
IF "%NLSPOOL%"=="" SET NLSPOOL=%NLDIR%\SPOOL
IF "%NLWAIT%"=="" SET NLWAIT=30
SET NLF=%NLSPOOL%\N%1
REM The drive keeps a cache of its directories: without RESCAN the relay's renames and
REM answers are never seen (and RESCAN > NUL would end this batch file). Answers left by an earlier wait that gave up are old news.
RESCAN
IF EXIST %NLF%.A? DEL %NLF%.A?
IF EXIST %NLF%.F? DEL %NLF%.F?
REM The lowest slot holding no event, waiting (E) or taken by the relay (R); the shell
REM has no FOR.
SET NLK=
IF NOT EXIST %NLF%.E9 IF NOT EXIST %NLF%.R9 SET NLK=9
IF NOT EXIST %NLF%.E8 IF NOT EXIST %NLF%.R8 SET NLK=8
IF NOT EXIST %NLF%.E7 IF NOT EXIST %NLF%.R7 SET NLK=7
IF NOT EXIST %NLF%.E6 IF NOT EXIST %NLF%.R6 SET NLK=6
IF NOT EXIST %NLF%.E5 IF NOT EXIST %NLF%.R5 SET NLK=5
IF NOT EXIST %NLF%.E4 IF NOT EXIST %NLF%.R4 SET NLK=4
IF NOT EXIST %NLF%.E3 IF NOT EXIST %NLF%.R3 SET NLK=3
IF NOT EXIST %NLF%.E2 IF NOT EXIST %NLF%.R2 SET NLK=2
IF NOT EXIST %NLF%.E1 IF NOT EXIST %NLF%.R1 SET NLK=1
IF NOT EXIST %NLF%.E0 IF NOT EXIST %NLF%.R0 SET NLK=0
IF "%NLK%"=="" GOTO FULL
ECHO %1:%2> %NLF%.T%NLK%
REN %NLF%.T%NLK% N%1.E%NLK%
SET NLD=0
SET NLU=0
:WAIT
RESCAN
IF EXIST %NLF%.A%NLK% GOTO DONE
IF EXIST %NLF%.F%NLK% GOTO FAILED
IF "%NLD%%NLU%"=="%NLWAIT%" GOTO GIVEUP
%NLDIR%\NLWAIT.COM > NUL
REM NLD NLU count the seconds waited, in two digits.
GOTO U%NLU%
:U0
SET NLU=1
GOTO WAIT
:U1
SET NLU=2
GOTO WAIT
:U2
SET NLU=3
GOTO WAIT
:U3
SET NLU=4
GOTO WAIT
:U4
SET NLU=5
GOTO WAIT
:U5
SET NLU=6
GOTO WAIT
:U6
SET NLU=7
GOTO WAIT
:U7
SET NLU=8
GOTO WAIT
:U8
SET NLU=9
GOTO WAIT
:U9
SET NLU=0
GOTO D%NLD%
:D0
SET NLD=1
GOTO WAIT
:D1
SET NLD=2
GOTO WAIT
:D2
SET NLD=3
GOTO WAIT
:D3
SET NLD=4
GOTO WAIT
:D4
SET NLD=5
GOTO WAIT
:D5
SET NLD=6
GOTO WAIT
:D6
SET NLD=7
GOTO WAIT
:D7
SET NLD=8
GOTO WAIT
:D8
SET NLD=9
GOTO WAIT
:D9
GOTO GIVEUP
:DONE
DEL %NLF%.A%NLK%
GOTO END
:FAILED
TYPE %NLF%.F%NLK%
TYPE %NLF%.F%NLK% >> %NLDIR%\NLEVENT.LOG
DEL %NLF%.F%NLK%
GOTO END
:GIVEUP
ECHO nodlog-relay gave no answer in %NLWAIT% seconds: node %1 %2 waits in %NLSPOOL%
ECHO nodlog-relay gave no answer in %NLWAIT% seconds: node %1 %2 waits in %NLSPOOL%>> %NLDIR%\NLEVENT.LOG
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
SET NLD=
SET NLU=
