/*
** trax.ld - lays TRAX.EXE out as a small-model MZ program.
**
** File:    the 32-byte MZ header, the code, then the data image; the code
**          is padded to whole paragraphs so that the data starts one.
** Memory:  CS = the load segment, code from offset 0.  SS = DS = ES = the
**          load segment + the code's paragraphs: constants, data, the
**          zeroed data, then the stack, from offset 0.
**
** The header needs no relocations: the entry takes DS from SS, which DOS
** sets from the header.  The first 16 bytes of the data segment hold no
** object, so that no object's address is 0, the null pointer.
*/
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

STACK_SIZE = 0x2000;

SECTIONS
{
    .header 0 : AT(0)
    {
        SHORT(0x5A4D)                          /* "MZ" */
        SHORT(__file_size % 512)               /* bytes in the last page */
        SHORT((__file_size + 511) / 512)       /* pages of 512 bytes */
        SHORT(0)                               /* relocations */
        SHORT(2)                               /* header paragraphs */
        SHORT(__extra_paragraphs)              /* least memory beyond the image */
        SHORT(0xFFFF)                          /* most memory: the program shrinks it */
        SHORT(__code_paragraphs)               /* SS, from the load segment */
        SHORT(__stack_top)                     /* SP */
        SHORT(0)                               /* checksum */
        SHORT(_start)                          /* IP */
        SHORT(0)                               /* CS, from the load segment */
        SHORT(0x1C)                            /* where relocations would be */
        SHORT(0)                               /* overlay */
        LONG(0)
    }

    .text 0 : AT(32)
    {
        *(.text.start)
        *(.text.dos)
        *(.text .text.*)
        . = ALIGN(16);
    }
    __code_size = SIZEOF(.text);
    __code_paragraphs = __code_size / 16;

    .data 0 : AT(32 + __code_size)
    {
        LONG(0) LONG(0) LONG(0) LONG(0)        /* offset 0 stays no object's */
        *(.rodata .rodata.*)
        . = ALIGN(4);
        __init_array_start = .;
        KEEP(*(SORT(.init_array.*)))
        KEEP(*(.init_array))
        __init_array_end = .;
        *(.data .data.*)
        . = ALIGN(16);
    }
    __data_size = SIZEOF(.data);
    __file_size = 32 + __code_size + __data_size;

    .bss (NOLOAD) : ALIGN(16)
    {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        . = ALIGN(16);
        __bss_end = .;
    }

    .stack (NOLOAD) : ALIGN(16)
    {
        __stack_bottom = .;
        . += STACK_SIZE;
        __stack_top = .;
    }
    __extra_paragraphs = (__stack_top - __data_size + 15) / 16;

    /DISCARD/ :
    {
        *(.eh_frame*) *(.comment) *(.note*) *(.gnu.*) *(.debug*)
        *(.fini_array*) *(.dtors*)
    }
}

ASSERT(__code_size <= 0x10000, "TRAX.EXE: the code is over 64 KB")
ASSERT(__stack_top <= 0xFFF0, "TRAX.EXE: data and stack are over 64 KB")
