// RUN.EXE's INT 21h hook: it sits in front of DOS while the program under test runs
// and injects, at one chosen call, the event that a scenario asks for. Everything
// else goes straight on to DOS.
//
//   Ctrl-C   at the program's Nth search call (4Eh/4Fh) the hook does what DOS does
//            when it finds ^C at the start of a call with BREAK ON: with every
//            register as at the call and the caller's stack (its INT 21h frame on
//            top) it issues INT 23h through the program's vector. A handler that
//            returns with IRET, or with RETF and the carry clear, has the call
//            restarted; RETF with the carry set ends the program, as DOS's abort.
//            Only the moment is chosen by the test; the handler is called as DOS
//            calls it. Or at the program's Nth write (40h) to standard output, after
//            the first K bytes of it have gone to DOS: DOS reports a Ctrl-C part way
//            through a write to a character device (FreeDOS, the keys looked at
//            between characters) with part of the text already shown; K = 0 is the
//            check at the start of the write. (DOSBox-X's INT 21h looks only at a
//            flag of its own, set when its console input functions read a ^C or its
//            keyboard sees the keys; it does not look into the BIOS keyboard buffer
//            at other calls as DOS does with BREAK ON, so a keystroke stuffed there
//            would never reach a program that reads no input.)
//   a signal  at the program's Nth search call the hook writes one byte to COM2,
//            so that the test, which watches that port, can type a key through
//            the emulator at that moment (a real Ctrl-C, during the walk, on the
//            keyboard or into COM1 when that is the console), and waits,
//            interrupts on, until the key is in the BIOS keyboard buffer or a
//            byte waits in COM1's receiver (30 seconds at most: the test's event
//            loop may be busy filling other images); then the call goes on to DOS
//            unchanged, and DOS finds the key there as it would have anyway.
//   critical error  at the program's Nth call of one function (to one handle, or
//            to any file handle above 2) the hook calls INT 24h as DOS does for a
//            disk error: AH = the allowed answers and the kind of access, AL = the
//            drive, DI = the error number, BP:SI = a device header. The answer
//            decides the call's end as in DOS: fail gives carry and AX = 83 (fail
//            on INT 24h); ignore gives success (a write "stored" every byte);
//            retry and abort let the call go on to DOS unchanged. The answer, and
//            whether the handler kept SS, SP, DS, ES, BX, CX and DX as DOS demands,
//            are recorded.
//   a nearly full disk  writes to one handle store no more than a given number of
//            bytes in all, as DOS on a disk with that much room: a write that does
//            not fit stores what fits and returns that count, without an error.
//            (DOSBox 0.74 reports every write on a full FAT image as complete and
//            writes past the disk's end, so its disks cannot show this.)
//   every exit  at the program's 4Ch the hook compares the INT 23h and 24h vectors
//            with those before the run: the program must have put back what it
//            took before it ends (DOS itself restores them afterwards from the
//            prefix, which would hide a program that did not), and keeps the key
//            that waits in the BIOS keyboard buffer, if any (one DOS never saw).
// After a Ctrl-C or a critical error the hook records the program's DOS calls (AX
// and BX of each), so that the test can see what the program did afterwards.

    .code16
    .text

    .globl RunnerHook
RunnerHook:
    cmpb    $0, %cs:HookTracing
    je      1f
    call    Trace
1:  cmpb    $0x4C, %ah
    je      .Lexit
    cmpb    %cs:CritFunction, %ah
    je      .Lcritical
    cmpb    $0x40, %ah
    je      .Lwrite
    cmpb    $0x4E, %ah
    je      .Lsearch
    cmpb    $0x4F, %ah
    je      .Lsearch
.Lchain:
    ljmpw   *%cs:HookOldInt21

// ---- Ctrl-C -----------------------------------------------------------------------
.Lsearch:
    cmpw    $0, %cs:SignalCountdown
    je      1f
    decw    %cs:SignalCountdown
    jnz     1f
    pushw   %ax
    pushw   %dx
    movw    $0x2F8, %dx             // COM2's transmit register
    movb    $'!', %al
    outb    %al, %dx
    pushw   %ds
    pushw   %cx
    xorw    %ax, %ax
    movw    %ax, %ds
    movw    0x46C, %cx              // the BIOS tick count, 18.2 a second
    sti
2:  movw    0x41A, %ax              // keyboard buffer head ...
    cmpw    0x41C, %ax              // ... and tail: a key waits when they differ
    jne     4f
    movw    $0x3FD, %dx             // COM1's line status: bit 0, a byte received
    inb     %dx, %al
    testb   $1, %al
    jnz     4f
    movw    0x46C, %ax
    subw    %cx, %ax
    cmpw    $546, %ax
    jb      2b
    jmp     3f
4:  movb    $1, %cs:HookTyped
3:  cli
    popw    %cx
    popw    %ds
    popw    %dx
    popw    %ax
    movb    $2, %cs:HookTracing     // the last calls from here on
1:  cmpw    $0, %cs:BreakCountdown
    je      .Lchain
    decw    %cs:BreakCountdown
    jnz     .Lchain
.Lbreak:
    movb    $1, %cs:HookTracing
    movw    %sp, %cs:SpAtCall
    int     $0x23
    cmpw    %cs:SpAtCall, %sp
    je      .Lchain                 // IRET: the call starts again
    lea     2(%esp), %sp            // RETF left the flags word; lea keeps the carry
    jnc     .Lchain
    movw    $0x4C00, %ax            // abort
    jmp     .Lchain

// ---- Critical error ---------------------------------------------------------------
.Lcritical:
    cmpw    $0, %cs:CritCountdown
    je      .Lchain
    cmpw    $0xFFFF, %cs:CritHandle // any handle ...
    je      1f
    cmpw    $0xFFFE, %cs:CritHandle // ... any file handle above 2 ...
    jne     2f
    cmpw    $2, %bx
    jbe     .Lchain
    jmp     1f
2:  cmpw    %cs:CritHandle, %bx     // ... or this one
    jne     .Lchain
1:  decw    %cs:CritCountdown
    jnz     .Lchain
    movb    $1, %cs:HookTracing

    pushw   %bp
    movw    %sp, %bp                // 2(%bp) IP, 4 CS, 6 flags of the caller
    pushw   %ax
    pushw   %si
    pushw   %di
    movw    %bx, %cs:Kept + 0
    movw    %cx, %cs:Kept + 2
    movw    %dx, %cs:Kept + 4
    movw    %ds, %cs:Kept + 6
    movw    %es, %cs:Kept + 8
    movw    %ss, %cs:Kept + 10
    movw    %sp, %cs:Kept + 12
    pushw   %bp
    movb    %cs:CritFlags, %ah
    movb    $2, %al                 // drive C:
    movw    %cs:CritError, %di
    movw    $DeviceHeader, %si
    movw    %cs, %bp
    int     $0x24
    popw    %bp
    movb    %al, %cs:HookAnswer
    movb    $0, %cs:HookKept
    cmpw    %cs:Kept + 0, %bx
    jne     3f
    cmpw    %cs:Kept + 2, %cx
    jne     3f
    cmpw    %cs:Kept + 4, %dx
    jne     3f
    movw    %ds, %si
    cmpw    %cs:Kept + 6, %si
    jne     3f
    movw    %es, %si
    cmpw    %cs:Kept + 8, %si
    jne     3f
    movw    %ss, %si
    cmpw    %cs:Kept + 10, %si
    jne     3f
    cmpw    %cs:Kept + 12, %sp
    jne     3f
    movb    $1, %cs:HookKept
3:  popw    %di
    popw    %si
    cmpb    $3, %al
    je      .Lfail
    cmpb    $0, %al
    je      .Lignore
    popw    %ax                     // retry, abort: on to DOS as asked
    popw    %bp
    jmp     .Lchain
.Lfail:
    popw    %ax
    movw    $83, %ax
    orw     $1, 6(%bp)
    popw    %bp
    iret
.Lignore:
    popw    %ax
    cmpb    $0x40, %ah
    jne     4f
    movw    %cx, %ax                // a write: every byte counts as stored
    andw    $0xFFFE, 6(%bp)
    popw    %bp
    iret
4:  popw    %bp
    jmp     .Lchain

// ---- Ctrl-C inside a write to standard output ---------------------------------------
.Lwrite:
    cmpw    $0, %cs:WriteBreakCountdown
    je      .Lroom
    cmpw    $1, %bx
    jne     .Lroom
    decw    %cs:WriteBreakCountdown
    jnz     .Lroom
    cmpw    $0, %cs:WriteBreakShown
    je      .Lbreak
    pushw   %ax                     // the first bytes go to DOS; then every register
    pushw   %cx                     // is as at the call for INT 23h
    cmpw    %cs:WriteBreakShown, %cx
    jbe     1f
    movw    %cs:WriteBreakShown, %cx
1:  pushf
    lcallw  *%cs:HookOldInt21
    popw    %cx
    popw    %ax
    jmp     .Lbreak

// ---- A nearly full disk -------------------------------------------------------------
.Lroom:
    cmpw    %cs:RoomHandle, %bx
    jne     .Lchain
    cmpw    %cs:Room, %cx
    ja      1f
    subw    %cx, %cs:Room           // it fits: on to DOS
    jmp     .Lchain
1:  cmpw    $0, %cs:Room
    jne     2f
    xorw    %ax, %ax                // no room: nothing stored, and no error
    pushw   %bp
    movw    %sp, %bp
    andw    $0xFFFE, 6(%bp)
    popw    %bp
    iret
2:  pushw   %cx                     // what fits goes to DOS, the caller keeps its CX
    movw    %cs:Room, %cx
    movw    $0, %cs:Room
    pushf
    lcallw  *%cs:HookOldInt21
    popw    %cx
    lretw   $2                      // with DOS's flags

// ---- Every exit ---------------------------------------------------------------------
.Lexit:
    pushw   %ax
    pushw   %cx
    pushw   %si
    pushw   %di
    pushw   %ds
    cld
    xorw    %si, %si
    movw    %si, %ds
    movw    $0x8C, %si
    movw    $HookSaved, %di
    movw    $4, %cx                 // the words of vectors 23h and 24h
1:  lodsw
    cmpw    %cs:(%di), %ax
    je      2f
    movb    $1, %cs:HookVectorsChanged
2:  addw    $2, %di
    loop    1b
    xorw    %ax, %ax
    movw    0x41A, %si              // the keyboard buffer's head, in segment 40h
    cmpw    0x41C, %si
    je      3f
    movw    0x400(%si), %ax         // scan code and character of the waiting key
3:  movw    %ax, %cs:HookKeyLeft
    popw    %ds
    popw    %di
    popw    %si
    popw    %cx
    popw    %ax
    jmp     .Lchain

// RUN.EXE's own INT 23h while the program runs: a Ctrl-C that reaches it is ignored.
    .globl RunnerBreak
RunnerBreak:
    iret

// One entry of the trace: AX and BX of the call. Tracing 1 keeps the first calls,
// 2 the last ones (the oldest entry goes; HookTraceStart is the first kept).
Trace:
    pushw   %di
    movw    %cs:HookTraceLen, %di
    cmpw    $HookTraceMax * 4, %di
    jb      2f
    cmpb    $2, %cs:HookTracing
    jne     1f
    movw    %cs:HookTraceStart, %di
    addw    $4, %cs:HookTraceStart
    cmpw    $HookTraceMax * 4, %cs:HookTraceStart
    jb      3f
    movw    $0, %cs:HookTraceStart
    jmp     3f
2:  addw    $4, %cs:HookTraceLen
3:  movw    %ax, %cs:HookTrace(%di)
    movw    %bx, %cs:HookTrace + 2(%di)
1:  popw    %di
    ret

    .data
    .globl HookOldInt21, HookSaved, BreakCountdown, CritCountdown, CritFunction
    .globl CritHandle, CritError, CritFlags, HookAnswer, HookKept, HookVectorsChanged
    .globl HookTracing, HookTrace, HookTraceLen, HookTraceStart, RoomHandle, Room, SignalCountdown
    .globl HookKeyLeft, HookTyped, WriteBreakCountdown, WriteBreakShown
    .set HookTraceMax, 32
HookOldInt21:       .long 0
HookSaved:          .long 0, 0      // vectors 23h and 24h before the run
BreakCountdown:     .word 0         // 0: no Ctrl-C
WriteBreakCountdown: .word 0        // 0: no Ctrl-C inside a write
WriteBreakShown:    .word 0         // bytes of that write that reach DOS first
SignalCountdown:    .word 0         // 0: no signal
CritCountdown:      .word 0         // 0: no critical error
CritHandle:         .word 0
CritError:          .word 0
RoomHandle:         .word 0xFFFF    // no handle has this number
Room:               .word 0
CritFunction:       .byte 0xFF      // no DOS function has this number
CritFlags:          .byte 0
HookAnswer:         .byte 0xFF
HookKept:           .byte 0
HookVectorsChanged: .byte 0
HookTracing:        .byte 0
HookKeyLeft:        .word 0         // 0: no key
HookTyped:          .byte 0         // 1: the key came after the signal
SpAtCall:           .word 0
Kept:               .word 0, 0, 0, 0, 0, 0, 0
HookTraceLen:       .word 0
HookTraceStart:     .word 0
HookTrace:          .fill HookTraceMax * 2, 2, 0
// A block device's header: no next driver, attribute 0 (block device, no extras).
DeviceHeader:       .word 0xFFFF, 0xFFFF, 0, 0, 0
                    .byte 1, 0, 0, 0, 0, 0, 0, 0

    .section .note.GNU-stack,"",@progbits
