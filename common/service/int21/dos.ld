/* A DOS program in one segment: code, data, uninitialised data and stack share CS = DS
 * = SS, linked at offset 0. The file is a 32-byte MZ header and the flat image behind
 * it; there are no relocations, so DOS only has to copy the image and give it room.
 *
 * __stack_bytes and __heap_paras are the program's ProgramLoad, supplied by a small
 * script that CMake writes after reading ProgramLoad out of a first link (load.cmake).
 */
OUTPUT_FORMAT(elf32-i386)
OUTPUT_ARCH(i386)
ENTRY(_start)

SECTIONS
{
    /* The header is not part of the image: it is loaded from file offset 0 and given
     * an address outside the segment so that it overlaps nothing. */
    .header 0x100000 : AT(0) {
        SHORT(0x5A4D)                       /* "MZ" */
        SHORT(__file_bytes % 512)           /* bytes in the last page (0 = full) */
        SHORT((__file_bytes + 511) / 512)   /* 512-byte pages, header included */
        SHORT(0)                            /* relocation entries */
        SHORT(2)                            /* header paragraphs */
        SHORT(__min_extra)                  /* paragraphs needed beyond the image */
        SHORT(__max_extra)                  /* paragraphs wanted beyond the image */
        SHORT(0)                            /* SS, relative to the image */
        SHORT(__stack_top & 0xFFFF)         /* SP */
        SHORT(0)                            /* checksum */
        SHORT(_start)                       /* IP */
        SHORT(0)                            /* CS, relative to the image */
        SHORT(0x1C)                         /* relocation table offset */
        SHORT(0)                            /* overlay number */
        LONG(0)                             /* pad to two paragraphs */
    }

    .image 0 : AT(32) {
        *(.text.start)
        *(.text .text.*)
        *(.rodata .rodata.*)
        *(.data .data.*)
        . = ALIGN(16);
    }
    __image_end = .;

    /* Nothing may run before the entry: the programs keep their globals
     * constant-initialised. */
    .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }

    /* DOS leaves this memory as it finds it; the start-up code clears it. */
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.* COMMON)
        . = ALIGN(16);
        __bss_end = .;
    }

    __stack_top = __bss_end + __stack_bytes;
    __file_bytes = __image_end + 32;
    __min_extra = (__stack_top - __image_end) / 16;
    __max_extra = MIN(__min_extra + __heap_paras, 0xFFFF);

    /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) }
}

ASSERT(SIZEOF(.init_array) == 0, "global constructors cannot run on DOS")
ASSERT(__stack_bytes % 16 == 0, "the stack must be whole paragraphs")
ASSERT(__stack_top <= 0x10000, "code, data and stack exceed one 64 KB segment")
