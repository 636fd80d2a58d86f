# The checked calls into the host's functions on 32-bit Windows (cdecl, as
# host_calls.h declares them).  Before the call EBX, ESI and EDI hold
# sentinels and EBP the stack pointer; the stack pointer is also kept in
# saved_esp, the one place that survives a host that loses both.  After the
# call the stack pointer, the four registers and the direction flag are
# compared, the faults stored, and everything restored from saved_esp.
# saved_esp is itself saved on the stack around the call, so that a host
# function that calls the plug-in again (and through it the host) nests.

    .data
    .p2align 2
saved_esp:
    .long 0

    .text

# Saves the caller's registers and saved_esp, keeps the stack pointer in
# saved_esp and EBP, and loads the sentinels.
.macro enter_checked
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    pushl saved_esp
    movl %esp, saved_esp
    movl %esp, %ebp
    movl $0x5EB05EB0, %ebx
    movl $0x51515151, %esi
    movl $0xD1D1D1D1, %edi
.endm

# pixtrel_value call_host_query(fn, kind, code, value, zero, faults)
    .globl _call_host_query_checked
_call_host_query_checked:
    enter_checked
    # 24(%esp) fn, 28 kind, 32 code, 36 value, 40 zero, 44 faults
    pushl 40(%ebp)
    pushl 36(%ebp)
    pushl 32(%ebp)
    pushl 28(%ebp)
    call *24(%ebp)
    jmp check_and_return

# void call_host_irq(fn, bit, ie_low, vector, faults)
    .globl _call_host_irq_checked
_call_host_irq_checked:
    enter_checked
    # 24(%esp) fn, 28 bit, 32 ie_low, 36 vector, 40 faults
    movzbl 28(%ebp), %ecx
    movzbl 32(%ebp), %edx
    pushl 36(%ebp)
    call *24(%ebp)
    # The fault word's argument sits 4 bytes earlier than the query's.
    movl $-4, %ecx
    jmp check_common

check_and_return:
    xorl %ecx, %ecx
check_common:
    # ECX: the offset of the faults argument from 44(saved_esp).  EAX holds
    # the result and is kept.  EDX collects the faults.
    xorl %edx, %edx
    cmpl saved_esp, %esp
    je 1f
    orl $1, %edx
1:  cmpl saved_esp, %ebp
    jne 2f
    cmpl $0x5EB05EB0, %ebx
    jne 2f
    cmpl $0x51515151, %esi
    jne 2f
    cmpl $0xD1D1D1D1, %edi
    je 3f
2:  orl $2, %edx
3:  movl saved_esp, %esp
    pushfl
    testl $0x400, (%esp)
    popl %ebx
    je 4f
    orl $4, %edx
    cld
4:  addl %esp, %ecx
    movl 44(%ecx), %ecx
    movl %edx, (%ecx)
    popl saved_esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
