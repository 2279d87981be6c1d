// Preloaded into a program that uses ptrace, so that NT_X86_XSTATE answers as on a host whose
// XSAVE area is larger than this one's by the 8,256 bytes of AMX's tile state: the processor
// user-mode Linux fails on without PtraceXstateShim, which a test can then show on any host.
//
// As the host kernel does, a read of NT_X86_XSTATE gives the state cut to the caller's buffer,
// here with the larger area's extra bytes as zeros (the state of a component not in use), and a
// set is taken only at the whole larger size (else EFAULT); the host's own part of it is then set.
// Lengths that are not whole 64-bit words, and every other call, go to the C library untouched.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <elf.h>
#include <errno.h>
#include <stdarg.h>
#include <stdint.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/types.h>
#include <sys/uio.h>

enum { kExtra = 8256, kRoom = 65536 };

typedef long (*FPtrace)(enum __ptrace_request request, ...);
static FPtrace sNext;

__attribute__((constructor)) static void Load(void)
{
    sNext = (FPtrace)dlsym(RTLD_NEXT, "ptrace");
}

// The host's own state, whole, into a mapping of kRoom bytes the caller unmaps; its size in *size.
static void* HostState(pid_t pid, size_t* size)
{
    void* state = mmap(NULL, kRoom, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (state == MAP_FAILED)
        return NULL;
    struct iovec io = {state, kRoom};
    if (sNext(PTRACE_GETREGSET, pid, (void*)(uintptr_t)NT_X86_XSTATE, &io) != 0) {
        const int error = errno;
        munmap(state, kRoom);
        errno = error;
        return NULL;
    }
    *size = io.iov_len;
    return state;
}

long ptrace(enum __ptrace_request request, ...)
{
    va_list arguments;
    va_start(arguments, request);
    const pid_t pid = va_arg(arguments, pid_t);
    void* const address = va_arg(arguments, void*);
    void* const data = va_arg(arguments, void*);
    va_end(arguments);

    struct iovec* const io = data;
    if ((request != PTRACE_GETREGSET && request != PTRACE_SETREGSET) || (uintptr_t)address != NT_X86_XSTATE
        || io == NULL || io->iov_len % sizeof(uint64_t) != 0)
        return sNext(request, pid, address, data);

    size_t size = 0;
    void* const state = HostState(pid, &size);
    if (state == NULL)
        return -1;
    const size_t larger = size + kExtra;
    const size_t length = io->iov_len < larger ? io->iov_len : larger;
    long result = 0;
    if (request == PTRACE_GETREGSET) {
        memcpy(io->iov_base, state, length < size ? length : size);
        if (length > size)
            memset((char*)io->iov_base + size, 0, length - size);
        io->iov_len = length;
    } else if (length != larger) {
        errno = EFAULT;
        result = -1;
    } else {
        struct iovec own = {io->iov_base, size};
        result = sNext(PTRACE_SETREGSET, pid, (void*)(uintptr_t)NT_X86_XSTATE, &own);
    }
    const int error = errno;
    munmap(state, kRoom);
    errno = error;
    return result;
}
