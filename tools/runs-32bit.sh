#!/bin/sh
# Whether this machine runs 32-bit programs, the one question every step
# that needs Wine asks (the 32-bit Wine is a 32-bit Linux program): some
# kernels refuse them ("Exec format error"), and then Wine cannot start at
# all.  Tells by running one: a static 32-bit program of three instructions,
# assembled and linked by the binutils every C++ toolchain brings, that only
# exits with status 32.  No guess from the kernel's name or configuration.
#
#   sh tools/runs-32bit.sh     exit 0 where 32-bit programs run, silently;
#                              exit 1 where they do not, printing why in one
#                              line ("no 32-bit programs: ...")
#
# PIXTREL_NO_32BIT=1 answers no on any machine, so that the path of a machine
# without them can be taken, and tested, where they do run.
set -u
if [ "${PIXTREL_NO_32BIT:-0}" = 1 ]; then
    echo "no 32-bit programs: PIXTREL_NO_32BIT=1 is set"
    exit 1
fi
dir=$(mktemp -d "${TMPDIR:-/tmp}/pixtrel-runs-32bit.XXXXXX") || {
    echo "no 32-bit programs: cannot tell (no temporary directory)"
    exit 1
}
trap 'rm -rf "$dir"' EXIT
printf '.globl _start\n_start:\n    movl $1, %%eax\n    movl $32, %%ebx\n    int $0x80\n' >"$dir/exit32.s"
if ! as --32 -o "$dir/exit32.o" "$dir/exit32.s" 2>"$dir/err" || ! ld -m elf_i386 -o "$dir/exit32" "$dir/exit32.o" 2>>"$dir/err"; then
    echo "no 32-bit programs: cannot tell, the 32-bit test program did not build: $(head -n 1 "$dir/err")"
    exit 1
fi
"$dir/exit32" 2>"$dir/err"
status=$?
[ $status = 32 ] && exit 0
why=$(sed -n 's/.*: //p' "$dir/err" | head -n 1)
echo "no 32-bit programs: the kernel refuses them, a static 32-bit program ended with status $status${why:+: $why}"
exit 1
