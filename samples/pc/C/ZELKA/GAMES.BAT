@ECHO OFF
REM Games: as much conventional memory as possible, sound card set.
PROMPT $P$G
PATH C:\DOS;C:\GAMES
SET BLASTER=A220 I5 D1 T4
LH C:\DOS\MOUSE.COM
