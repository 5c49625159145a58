/* The wait and its stub as a flat image at offset 100h, its variables
   after it. */
SECTIONS {
  . = 0x100;
  .text : { *(.text*) }
  .bss : { *(.bss*) }
  /DISCARD/ : { *(.note*) *(.eh_frame*) *(.comment*) *(.data*) }
}
