/* Calls into the plug-in the way a host built by another compiler does, and
 * host functions that the plug-in calls back.  32-bit x86, GNU assembler,
 * for MinGW (C names carry a leading underscore).
 *
 * foreign_call(frame) moves to a fresh stack aligned down to 16 bytes and
 * lowered by frame->lower_by (0, 4, 8 or 12), pushes the arguments, loads the
 * host's x87 control word and MXCSR, clears the direction flag, puts
 * sentinels into EBX, ESI, EDI and EBP and calls.  After the return it
 * records EAX, EDX, the four registers, ESP, EFLAGS, the x87 control, status
 * and tag words and MXCSR in the frame, then gives the test its own state
 * back.  One call at a time per process: the thunk keeps its own stack
 * pointer in static storage, since every register is taken by the call.
 * With bit 0 of frame->entry_flags the callee is entered with the direction
 * flag set, as a host that forgot its cld does. */

#define FRAME_FUNCTION      0
#define FRAME_ARGS          4
#define FRAME_ARG_COUNT     8
#define FRAME_CALLEE_POPS  12
#define FRAME_LOWER_BY     16
#define FRAME_X87_CONTROL  20
#define FRAME_ENTRY_FLAGS  22
#define FRAME_MXCSR        24
#define FRAME_EAX          28
#define FRAME_EDX          32
#define FRAME_EBX          36
#define FRAME_ESI          40
#define FRAME_EDI          44
#define FRAME_EBP          48
#define FRAME_ENTRY_ESP    52
#define FRAME_ESP_EXPECTED 56
#define FRAME_ESP_AFTER    60
#define FRAME_EFLAGS       64
#define FRAME_X87_CONTROL_AFTER 68
#define FRAME_X87_STATUS_AFTER  70
#define FRAME_X87_TAG_AFTER     72
#define FRAME_MXCSR_AFTER  76

#define SENTINEL_EBX 0xB0B1B2B3
#define SENTINEL_ESI 0x51525354
#define SENTINEL_EDI 0xD0D1D2D3
#define SENTINEL_EBP 0xEB0EB1EB

        .bss
        .balign 16
fc_frame:         .space 4
fc_saved_esp:     .space 4
fc_eax:           .space 4
fc_caller_mxcsr:  .space 4
fc_caller_x87:    .space 4
        .balign 16
fc_x87_env:       .space 32

        .text
        .globl _foreign_call
_foreign_call:
        pushl   %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        movl    20(%esp), %eax
        movl    %eax, fc_frame
        movl    %esp, fc_saved_esp
        fnstcw  fc_caller_x87
        stmxcsr fc_caller_mxcsr

        /* The host's stack: below ours, aligned down, then lowered. */
        movl    %esp, %edx
        subl    $64, %edx
        movl    FRAME_ARG_COUNT(%eax), %ecx
        shll    $2, %ecx
        subl    %ecx, %edx
        andl    $-16, %edx
        subl    FRAME_LOWER_BY(%eax), %edx
        /* Where ESP must be after the return: the callee removes
         * callee_pops of the argument bytes. */
        movl    %edx, %ebx
        subl    %ecx, %ebx
        addl    FRAME_CALLEE_POPS(%eax), %ebx
        movl    %ebx, FRAME_ESP_EXPECTED(%eax)

        movl    %edx, %esp
        movl    FRAME_ARG_COUNT(%eax), %ecx
        movl    FRAME_ARGS(%eax), %ebx
1:      testl   %ecx, %ecx
        jz      2f
        decl    %ecx
        pushl   (%ebx,%ecx,4)
        jmp     1b
2:
        /* At the callee's first instruction the return address is pushed. */
        leal    -4(%esp), %edx
        movl    %edx, FRAME_ENTRY_ESP(%eax)

        fldcw   FRAME_X87_CONTROL(%eax)
        ldmxcsr FRAME_MXCSR(%eax)
        cld
        testw   $1, FRAME_ENTRY_FLAGS(%eax)
        jz      3f
        std
3:      movl    FRAME_FUNCTION(%eax), %eax
        movl    $SENTINEL_EBX, %ebx
        movl    $SENTINEL_ESI, %esi
        movl    $SENTINEL_EDI, %edi
        movl    $SENTINEL_EBP, %ebp
        call    *%eax

        movl    %eax, fc_eax
        movl    fc_frame, %eax
        movl    %edx, FRAME_EDX(%eax)
        movl    fc_eax, %edx
        movl    %edx, FRAME_EAX(%eax)
        movl    %ebx, FRAME_EBX(%eax)
        movl    %esi, FRAME_ESI(%eax)
        movl    %edi, FRAME_EDI(%eax)
        movl    %ebp, FRAME_EBP(%eax)
        movl    %esp, FRAME_ESP_AFTER(%eax)
        /* EFLAGS through our own stack, whatever the callee left in ESP. */
        movl    fc_saved_esp, %esp
        pushfl
        popl    %edx
        movl    %edx, FRAME_EFLAGS(%eax)
        fnstcw  FRAME_X87_CONTROL_AFTER(%eax)
        fnstsw  FRAME_X87_STATUS_AFTER(%eax)
        fnstenv fc_x87_env
        movw    fc_x87_env+8, %dx
        movw    %dx, FRAME_X87_TAG_AFTER(%eax)
        stmxcsr FRAME_MXCSR_AFTER(%eax)

        /* The test's own state again: an empty x87 stack, its control word
         * and MXCSR. */
        fninit
        fldcw   fc_caller_x87
        ldmxcsr fc_caller_mxcsr
        cld
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        ret

/* A foreign host uses the registers the convention gives it: ECX, EDX and
 * every XMM register are the caller's to lose. */
        .macro  clobber_scratch
        movl    $0xC1C2C3C4, %ecx
        movl    $0xD1D2D3D4, %edx
        pcmpeqd %xmm0, %xmm0
        pcmpeqd %xmm1, %xmm1
        pcmpeqd %xmm2, %xmm2
        pcmpeqd %xmm3, %xmm3
        pcmpeqd %xmm4, %xmm4
        pcmpeqd %xmm5, %xmm5
        pcmpeqd %xmm6, %xmm6
        pcmpeqd %xmm7, %xmm7
        .endm

/* The bodies of the host functions below, up to their return: each hands
 * its arguments, the flags it was entered with and its entry ESP to the
 * test's cdecl function, then clobbers what a foreign callee may. */
        .macro  host_query_body
        movl    %esp, %eax
        pushfl
        popl    %ecx
        pushl   %eax
        pushl   %ecx
        pushl   16(%eax)
        pushl   12(%eax)
        pushl   8(%eax)
        pushl   4(%eax)
        call    _foreign_host_answer
        addl    $24, %esp
        clobber_scratch
        .endm

        .macro  host_irq_body
        movl    %esp, %eax
        pushl   %eax
        pushfl
        pushl   4(%eax)
        pushl   %edx
        pushl   %ecx
        call    _foreign_host_irq_record
        addl    $20, %esp
        clobber_scratch
        .endm

/* host_query: stdcall, (kind, code, value, zero), the callee removes the 16
 * argument bytes.  The answer comes from foreign_host_answer(kind, code,
 * value, zero, eflags, entry_esp), a cdecl function of the test. */
        .globl _foreign_host_query
_foreign_host_query:
        host_query_body
        ret     $16

/* host_irq: 32-bit fastcall, the bit in CL, the low byte of IE in DL, the
 * vector on the stack; the callee removes the 4 bytes of the vector.  Passed
 * on to foreign_host_irq(ecx, edx, vector, eflags, entry_esp), cdecl. */
        .globl _foreign_host_irq
_foreign_host_irq:
        host_irq_body
        ret     $4

/* The same two host functions, breaking one rule on their way back, chosen
 * by foreign_host_fault (enum host_fault in foreign_call.h): 1 returns
 * without removing the stack arguments, 2 to 5 return with EBX, ESI, EDI or
 * EBP changed, 6 returns with the direction flag set.  EAX, the answer, is
 * kept. */
        .macro  return_breaking pops
        movl    _foreign_host_fault, %ecx
        cmpl    $1, %ecx
        jne     1f
        ret
1:      cmpl    $2, %ecx
        jne     2f
        movl    $0xBAD000B1, %ebx
2:      cmpl    $3, %ecx
        jne     3f
        movl    $0xBAD000E1, %esi
3:      cmpl    $4, %ecx
        jne     4f
        movl    $0xBAD000D1, %edi
4:      cmpl    $5, %ecx
        jne     5f
        movl    $0xBAD000BB, %ebp
5:      cmpl    $6, %ecx
        jne     6f
        std
6:      ret     $\pops
        .endm

        .globl _foreign_faulty_host_query
_foreign_faulty_host_query:
        host_query_body
        return_breaking 16

        .globl _foreign_faulty_host_irq
_foreign_faulty_host_irq:
        host_irq_body
        return_breaking 4

/* ESP mod 16 as this function finds it, its return address pushed. */
        .globl _stack_alignment_here
_stack_alignment_here:
        movl    %esp, %eax
        andl    $15, %eax
        ret

/* EFLAGS as this function finds them. */
        .globl _eflags_here
_eflags_here:
        pushfl
        popl    %eax
        ret
