/* Fixed places of the PC and of DOS that the backend reads or writes: the
   interrupt vectors it takes over, the BIOS data area and the program
   segment prefix. Plain #defines, since the start-up and the handlers (.S,
   run through the preprocessor) include this file as well as the C++ code.
   Comments in C style for the same reason. */
#ifndef ZELKA_DOS_LAYOUT_H
#define ZELKA_DOS_LAYOUT_H

/* Interrupts; vector N is the far pointer at 0000:N*4. */
#define INT_CTRL_BREAK 0x1B      /* called by the BIOS keyboard handler */
#define INT_CTRL_C 0x23          /* DOS saw Ctrl-C */
#define INT_CRITICAL_ERROR 0x24

/* The BIOS data area, segment 0040h. */
#define BIOS_DATA_SEGMENT 0x40
#define BDA_KEY_HEAD 0x1A        /* word: the next key of the keyboard ring to read */
#define BDA_KEY_TAIL 0x1C        /* word: where the next key typed goes */
#define BDA_COLUMNS 0x4A         /* word: text columns */
#define BDA_ACTIVE_PAGE 0x62     /* byte: the video page shown */
#define BDA_TICKS 0x6C           /* double word: timer ticks since midnight, 18.2 a second */
#define BDA_KEY_RING_START 0x80  /* word: first offset of the keyboard ring */
#define BDA_KEY_RING_END 0x82    /* word: the offset just past it */
#define BDA_LAST_ROW 0x84        /* byte: text rows - 1, 0 on old BIOSes */

/* The program segment prefix: our own segment, below the .COM image at 100h. */
#define PSP_MEMORY_TOP 0x02      /* word: first segment beyond our memory */
#define PSP_ENVIRONMENT 0x2C     /* word: segment of the environment block */
#define PSP_HANDLE_COUNT 0x32    /* word: entries of the handle table */
#define PSP_HANDLE_TABLE 0x34    /* far pointer to it: offset, segment */
#define PSP_TAIL_LENGTH 0x80     /* byte: length of the command tail */
#define PSP_TAIL 0x81            /* the command tail, ended by CR */
#define PSP_DTA 0x80             /* the disk transfer area DOS sets up at the start */

#endif
