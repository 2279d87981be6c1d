// Preloaded into linux.uml by uml_run.py, so that user-mode Linux boots on an x86-64 host whatever
// the size of its processor's XSAVE area.
//
// linux.uml keeps the floating-point state of its processes with PTRACE_GETREGSET and
// PTRACE_SETREGSET of NT_X86_XSTATE, in a buffer whose size was fixed when it was built. The host
// gives the state out at any size (cut to the buffer), but takes it in only whole: a set of any
// size but the host's own fails with EFAULT. On a processor whose area is larger than that buffer
// (one with AMX, say) the kernel's first process dies at its first set ("ptrace set fp regs
// failed, errno = 14").
//
// So every set of NT_X86_XSTATE is made whole here: the tracee's present state is read at the
// host's size (the host cuts a read to its size, so a read into a larger buffer tells the size),
// the bytes the caller gave are laid over its start, and the whole is set. What lies past the
// caller's bytes is what the tracee holds now. The host takes from the buffer only the components
// its header marks present, and that header is the caller's. This is done on every host, also
// where the sizes match, so that the way a larger area needs is the way every run goes.
//
// Everything else goes to the C library's ptrace untouched, as do sets of NT_X86_XSTATE that
// have no bytes to lay over (no buffer, or a length the host refuses anyway: 0, or not whole
// 64-bit words), so that those fail as they would without the shim.
//
// QX_PTRACE_SHIM_COUNTS=<file>: counts go into the file (made if missing) as three 64-bit words
// in the host's byte order: the times the shim was loaded, the sets of NT_X86_XSTATE it saw, and
// those it laid over the tracee's present state and set whole. They are kept in a shared mapping
// of the file, so that they hold however the process ends (linux.uml is killed at the end of a
// run); a test reads them to see that the shim was in the kernel and took its way every time.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <elf.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

typedef long (*FPtrace)(enum __ptrace_request request, ...);

typedef struct {
    uint64_t loads;
    uint64_t xstateSets;
    uint64_t laidOver;
} SCounts;

static FPtrace sNext;
static SCounts sOwnCounts;
static SCounts* sCounts = &sOwnCounts;
// The buffer a read of the present state starts with: larger than any XSAVE area so far (11,008
// bytes with AMX); doubled when a read fills it, since a full buffer may have been cut.
static size_t sCapacity = 16384;

static void Count(uint64_t* counter)
{
    __atomic_fetch_add(counter, 1, __ATOMIC_RELAXED);
}

// Resolved when loaded, on the process's own stack: linux.uml calls ptrace from its kernel's
// stacks, which are small.
__attribute__((constructor)) static void Load(void)
{
    sNext = (FPtrace)dlsym(RTLD_NEXT, "ptrace");
    const char* path = getenv("QX_PTRACE_SHIM_COUNTS");
    if (path != NULL && path[0] != '\0') {
        const int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) {
            struct stat status;
            if (fstat(fd, &status) == 0 && (status.st_size >= (off_t)sizeof(SCounts) || ftruncate(fd, sizeof(SCounts)) == 0)) {
                void* shared = mmap(NULL, sizeof(SCounts), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
                if (shared != MAP_FAILED)
                    sCounts = shared;
            }
            close(fd);
        }
    }
    Count(&sCounts->loads);
}

// A set of NT_X86_XSTATE, made whole with the tracee's present state past the caller's bytes.
// Returns as the C library's ptrace does for a set: 0, or -1 with errno.
static long SetWhole(pid_t pid, struct iovec* given)
{
    for (;;) {
        const size_t capacity = __atomic_load_n(&sCapacity, __ATOMIC_RELAXED);
        void* whole = mmap(NULL, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (whole == MAP_FAILED)
            return -1;
        struct iovec present = {whole, capacity};
        long result = sNext(PTRACE_GETREGSET, pid, (void*)(uintptr_t)NT_X86_XSTATE, &present);
        if (result == 0 && present.iov_len >= capacity) {
            munmap(whole, capacity);
            __atomic_store_n(&sCapacity, capacity * 2, __ATOMIC_RELAXED);
            continue;
        }
        if (result == 0) {
            const size_t laid = given->iov_len < present.iov_len ? given->iov_len : present.iov_len;
            memcpy(whole, given->iov_base, laid);
            result = sNext(PTRACE_SETREGSET, pid, (void*)(uintptr_t)NT_X86_XSTATE, &present);
            if (result == 0) {
                // As the host does, the length taken: the caller's, cut to the host's size.
                given->iov_len = laid;
                Count(&sCounts->laidOver);
            }
        }
        const int error = errno;
        munmap(whole, capacity);
        errno = error;
        return result;
    }
}

long ptrace(enum __ptrace_request request, ...)
{
    // The C library's own reads its arguments the same way: always three after the request.
    va_list arguments;
    va_start(arguments, request);
    const pid_t pid = va_arg(arguments, pid_t);
    void* const address = va_arg(arguments, void*);
    void* const data = va_arg(arguments, void*);
    va_end(arguments);

    if (sNext == NULL)
        sNext = (FPtrace)dlsym(RTLD_NEXT, "ptrace");
    if (request == PTRACE_SETREGSET && (uintptr_t)address == NT_X86_XSTATE) {
        Count(&sCounts->xstateSets);
        struct iovec* const given = data;
        if (given != NULL && given->iov_base != NULL && given->iov_len > 0 && given->iov_len % sizeof(uint64_t) == 0)
            return SetWhole(pid, given);
    }
    return sNext(request, pid, address, data);
}
