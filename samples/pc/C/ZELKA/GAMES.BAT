@ECHO OFF
REM MS-DOS 5+, games: most conventional memory, the sound card set.
PROMPT $P$G
PATH C:\DOS;C:\GAMES
SET BLASTER=A220 I5 D1 T4
LH C:\DOS\MOUSE.COM
