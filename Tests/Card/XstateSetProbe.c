// Traces a child of its own and sets its NT_X86_XSTATE register set with a buffer shorter than
// the host's XSAVE area, as linux.uml does on a processor whose area is larger than the one it was
// built for; then checks what the child holds. Run with PtraceXstateShim preloaded, every check
// must hold; run without, it tells whether this host refuses such a set (as every host does whose
// area is not the caller's size).
//
// The short buffer holds the legacy area and the XSAVE header only (576 bytes). The child's xmm0
// is given a new value through it; the child's ymm0, whose upper half lies past the buffer (set to
// all ones before the set), must keep that upper half: the host takes it from the buffer, where
// the shim puts the child's present state. The ptrace calls the shim passes on are checked too:
// a PEEKDATA of a word that reads as -1 (errno 0), a PEEKDATA that fails, a set of a length the
// host refuses, a read shorter than the area, and a set to a process not traced.
//
// Prints each finding; "short set: taken" or "short set: refused (<errno>)"; and
// "xstate sets: N, taken: M", the sets of NT_X86_XSTATE made and those that succeeded, which the
// shim is to count as seen and as laid over. Exit status 0 when
// every check held (with --native, the short set may be refused), 1 otherwise, 77 where the host
// has no XSAVE.
#define _GNU_SOURCE
#include <cpuid.h>
#include <elf.h>
#include <errno.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

enum { kLegacyAndHeader = 576, kXmm0 = 160, kXstateBv = 512, kYmmHi = 576, kWhole = 65536 };

static const unsigned char kNewXmm0[16] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88,
                                           0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xf0, 0x0f};
// A word that PEEKDATA returns as -1: the C library then tells success by errno alone.
static volatile long sAllOnes = -1;
static int sFailures;

static void Check(int holds, const char* what)
{
    printf("%s: %s\n", holds ? "ok" : "FAILED", what);
    sFailures += !holds;
}

static int HasAvx(void)
{
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE) || !(c & bit_AVX))
        return 0;
    unsigned low, high;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (low & 6) == 6;
}

// The child: fills ymm0 with ones, stops, and once resumed writes ymm0 (or xmm0 alone) to the pipe.
// Between the stop and the reading no code runs that could touch the register.
static void Child(int out, int avx)
{
    unsigned char held[32] = {0};
    const long pid = syscall(SYS_getpid);
    long number = SYS_kill;
    if (avx) {
        __asm__ volatile("vpcmpeqd %%ymm0, %%ymm0, %%ymm0\n\t"
                         "syscall\n\t"
                         "vmovdqu %%ymm0, (%[held])\n\t"
                         : "+a"(number)
                         : "D"(pid), "S"((long)SIGSTOP), [held] "r"(held)
                         : "rcx", "r11", "memory", "xmm0");
    } else {
        __asm__ volatile("syscall\n\t"
                         "movdqu %%xmm0, (%[held])\n\t"
                         : "+a"(number)
                         : "D"(pid), "S"((long)SIGSTOP), [held] "r"(held)
                         : "rcx", "r11", "memory", "xmm0");
    }
    (void)!write(out, held, sizeof held);
    _exit(0);
}

int main(int argc, char** argv)
{
    const int native = argc > 1 && strcmp(argv[1], "--native") == 0;
    const int avx = HasAvx();
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return 1;
    const pid_t child = fork();
    if (child < 0)
        return 1;
    if (child == 0) {
        close(pipeEnds[0]);
        if (ptrace(PTRACE_TRACEME, 0, NULL, NULL) != 0)
            _exit(2);
        Child(pipeEnds[1], avx);
    }
    close(pipeEnds[1]);
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) {
        printf("FAILED: the child did not stop\n");
        return 1;
    }

    static unsigned char whole[kWhole];
    struct iovec io = {whole, sizeof whole};
    if (ptrace(PTRACE_GETREGSET, child, (void*)NT_X86_XSTATE, &io) != 0) {
        printf("no XSAVE state to set here (%s)\n", strerror(errno));
        kill(child, SIGKILL);
        return 77;
    }
    const size_t size = io.iov_len;
    printf("the host's XSAVE area: %zu bytes; the child's ymm0 upper half %s\n", size,
           avx ? "all ones" : "absent (no AVX)");
    if (avx)
        Check((whole[kXstateBv] & 4) != 0, "the child's AVX state is present before the set");

    int sets = 0, taken = 0;
    // A read shorter than the area succeeds with the bytes asked for.
    unsigned char start[kLegacyAndHeader];
    struct iovec shortRead = {start, sizeof start};
    Check(ptrace(PTRACE_GETREGSET, child, (void*)NT_X86_XSTATE, &shortRead) == 0 && shortRead.iov_len == sizeof start
              && memcmp(start, whole, kXmm0 + 16) == 0,
          "a read shorter than the area gives its bytes");

    // The short set.
    unsigned char given[kLegacyAndHeader];
    memcpy(given, whole, sizeof given);
    memcpy(given + kXmm0, kNewXmm0, sizeof kNewXmm0);
    struct iovec set = {given, sizeof given};
    errno = 0;
    const long result = ptrace(PTRACE_SETREGSET, child, (void*)NT_X86_XSTATE, &set);
    const int setError = errno;
    ++sets;
    taken += result == 0;
    if (result == 0)
        printf("short set: taken\n");
    else
        printf("short set: refused (%s)\n", strerror(setError));
    if (!native)
        Check(result == 0 && set.iov_len == sizeof given, "a set of the legacy area and header alone is taken, its length kept");

    // A set the host refuses whatever its size: not whole 64-bit words.
    struct iovec odd = {given, sizeof given - 4};
    errno = 0;
    Check(ptrace(PTRACE_SETREGSET, child, (void*)NT_X86_XSTATE, &odd) == -1 && errno == EINVAL,
          "a set of a length that is not whole words fails with EINVAL");
    ++sets;

    // The calls passed on keep the C library's meaning.
    errno = 0;
    const long word = ptrace(PTRACE_PEEKDATA, child, (void*)&sAllOnes, NULL);
    Check(word == -1 && errno == 0, "PEEKDATA of a word of ones gives -1 with errno 0");
    errno = 0;
    Check(ptrace(PTRACE_PEEKDATA, child, (void*)8, NULL) == -1 && (errno == EIO || errno == EFAULT),
          "PEEKDATA of an unmapped address fails with EIO or EFAULT");
    errno = 0;
    struct iovec other = {whole, size};
    Check(ptrace(PTRACE_SETREGSET, getpid(), (void*)NT_X86_XSTATE, &other) == -1 && errno == ESRCH,
          "a set to a process not traced fails with ESRCH");
    ++sets;

    if (ptrace(PTRACE_CONT, child, NULL, (void*)0) != 0) {
        printf("FAILED: the child could not go on: %s\n", strerror(errno));
        return 1;
    }
    unsigned char held[32] = {0};
    const ssize_t got = read(pipeEnds[0], held, sizeof held);
    waitpid(child, &status, 0);
    Check(got == (ssize_t)sizeof held, "the child told its register");
    if (result == 0) {
        Check(memcmp(held, kNewXmm0, sizeof kNewXmm0) == 0, "the child's xmm0 is the one set");
        if (avx) {
            unsigned char ones[16];
            memset(ones, 0xff, sizeof ones);
            Check(memcmp(held + 16, ones, sizeof ones) == 0 && memcmp(whole + kYmmHi, ones, sizeof ones) == 0,
                  "the child's ymm0 upper half, past the bytes set, is kept");
        }
    }
    printf("xstate sets: %d, taken: %d\n", sets, taken);
    return sFailures == 0 ? 0 : 1;
}
