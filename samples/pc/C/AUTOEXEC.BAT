@ECHO OFF
REM This PC as it came: its own startup files, before any pair was installed.
PROMPT $P$G
PATH C:\DOS
SET TEMP=C:\DOS
C:\DOS\SMARTDRV.EXE
C:\DOS\MOUSE.COM
