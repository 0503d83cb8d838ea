// Entry, interrupt handlers and the two calls that cannot be written in C++: the
// register-level INT 21h call and the program run (4B00h), which may lose SS:SP.
// The C++ code is 32-bit code in 16-bit real mode (g++ -m16): its calls push 32-bit
// return addresses (calll/retl) and it addresses the stack through all of ESP.

    .code16
    .section .text.start,"ax",@progbits

// DOS enters with CS:IP and SS:SP from the header, DS = ES = the program prefix.
// First the processor, in instructions every 8086 runs: on an 8086 or 80186 flag bits
// 12-15 cannot be cleared, on an 80286 in real mode bits 12-14 cannot be set. Below
// a 386 the program prints its refusal (ProgramCpuRefusal) and ends with exit code 3
// before it changes anything.
    .globl _start
_start:
    pushfw
    pop     %ax
    mov     %ax, %cx
    and     $0x0FFF, %ax
    push    %ax
    popfw
    pushfw
    pop     %ax
    and     $0xF000, %ax
    cmp     $0xF000, %ax
    je      1f
    mov     %cx, %ax
    or      $0x7000, %ax
    push    %ax
    popfw
    pushfw
    pop     %ax
    push    %cx
    popfw
    test    $0x7000, %ax
    jnz     2f
1:  push    %cs
    pop     %ds
    mov     $ProgramCpuRefusal, %dx
    mov     $0x09, %ah
    int     $0x21
    mov     $0x4C03, %ax
    int     $0x21

2:  mov     %es, %bx
    mov     %cs, %ax
    cli
    mov     %ax, %ss
    movl    $__stack_top, %esp      // all 32 bits: the compiled code addresses via ESP
    sti
    mov     %ax, %ds
    mov     %ax, %es
    cld
    movw    $__bss_start, %di
    movw    $__bss_end, %cx
    sub     %di, %cx
    xor     %al, %al
    rep stosb
    mov     %bx, DosPspSegment
    xorl    %ebp, %ebp
    calll   DosStart                // never returns

    .text

// void DosCall(DosRegs* r): INT 21h with the registers of *r, which receives the
// registers and flags that DOS returns. ES comes from r->es and is DS again afterwards.
// Layout of DosRegs: eax 0, ebx 4, ecx 8, edx 12, esi 16, edi 20, es 24, flags 26.
    .globl DosCall
DosCall:
    pushl   %ebp
    pushl   %ebx
    pushl   %esi
    pushl   %edi
    movl    20(%esp), %ebp
    pushl   %ebp
    movw    24(%ebp), %es
    movl    4(%ebp), %ebx
    movl    8(%ebp), %ecx
    movl    12(%ebp), %edx
    movl    16(%ebp), %esi
    movl    20(%ebp), %edi
    movl    0(%ebp), %eax
    int     $0x21
    pushfw
    movl    2(%esp), %ebp
    popw    26(%ebp)
    movl    %eax, 0(%ebp)
    movl    %ebx, 4(%ebp)
    movl    %ecx, 8(%ebp)
    movl    %edx, 12(%ebp)
    movl    %esi, 16(%ebp)
    movl    %edi, 20(%ebp)
    movw    %es, 24(%ebp)
    popl    %ebp
    push    %ds
    pop     %es
    popl    %edi
    popl    %esi
    popl    %ebx
    popl    %ebp
    retl

// uint16_t DosExecCall(const char* path, const void* block): 4B00h, DS:DX = path,
// ES:BX = parameter block. DOS may return with every register changed, the stack
// included, so SS:ESP wait in variables that CS reaches. Returns 0 or the DOS error.
    .globl DosExecCall
DosExecCall:
    pushl   %ebp
    pushl   %ebx
    pushl   %esi
    pushl   %edi
    pushw   %ds
    pushw   %es
    movl    24(%esp), %edx
    movl    28(%esp), %ebx
    mov     %ss, %cs:ExecSs
    movl    %esp, %cs:ExecEsp
    push    %cs
    pop     %es
    movw    $0x4B00, %ax
    int     $0x21
    cli
    mov     %cs:ExecSs, %ss
    movl    %cs:ExecEsp, %esp
    sti
    movzwl  %ax, %eax
    jc      1f
    xorl    %eax, %eax
1:  cld
    popw    %es
    popw    %ds
    popl    %edi
    popl    %esi
    popl    %ebx
    popl    %ebp
    retl

// INT 23h, Ctrl-C. DOS calls it between DOS calls with DS and ES as they were at the
// interrupted call; the handler it leads to ends the run and never returns, so it
// starts afresh at the top of the program's own stack: the stack DOS hands over need
// not be ours (a kernel that finds ^C inside a device write), and the compiled code
// addresses it through all of ESP.
    .globl DosBreakHandler
DosBreakHandler:
    mov     %cs, %ax
    cli
    mov     %ax, %ss
    movl    $__stack_top, %esp
    sti
    mov     %ax, %ds
    mov     %ax, %es
    cld
    calll   DosBreak                // never returns

// INT 24h, critical error. Runs on DOS's stack inside DOS: it records the error
// number (low byte of DI) and answers "fail" (AL = 3) when DOS allows it, else
// "ignore"; the call that met the error then ends with the recorded status.
    .globl DosCriticalHandler
DosCriticalHandler:
    movw    %di, %cs:DosCriticalError
    movb    $1, %cs:DosCriticalSeen
    mov     $3, %al
    test    $0x08, %ah              // fail allowed?
    jnz     1f
    test    $0x20, %ah              // ignore allowed?
    jz      1f
    xor     %al, %al
1:  iret

    .data
    .globl DosPspSegment, DosCriticalError, DosCriticalSeen
DosPspSegment:      .word 0
DosCriticalError:   .word 0
DosCriticalSeen:    .byte 0
    .balign 4
ExecEsp:            .long 0
ExecSs:             .word 0

    .section .note.GNU-stack,"",@progbits
