// Preloaded into a program under test so that its local disk answers as a network or user-space
// volume would. QX_REFUSE names what is refused, separated by commas:
//   rename-flags   renameat2 with any flag fails with EINVAL (NFS, FUSE without rename2)
//   link           link and linkat fail with EPERM (FAT through FUSE)
//   lock-readonly  an exclusive flock on a descriptor open only for reading fails with EBADF
//                  (NFS, where flock becomes a byte-range lock that needs write access)
//   lock           every exclusive flock fails with ENOLCK (NFS without its lock service)
//   truncate-same  ftruncate to the length the file already has fails with EPERM (a user-space
//                  FAT driver)
// Every refusal is counted on standard error as "refused: <what>" when QX_REFUSE_TELL is set,
// so a test can see that the path it aims at was taken.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

static int Refuses(const char* what)
{
    const char* list = getenv("QX_REFUSE");
    if (list == NULL)
        return 0;
    const size_t length = strlen(what);
    for (const char* at = list; (at = strstr(at, what)) != NULL; at += length) {
        const int starts = at == list || at[-1] == ',';
        const int ends = at[length] == '\0' || at[length] == ',';
        if (starts && ends) {
            if (getenv("QX_REFUSE_TELL") != NULL)
                dprintf(2, "refused: %s\n", what);
            return 1;
        }
    }
    return 0;
}

static void* Next(const char* name)
{
    return dlsym(RTLD_NEXT, name);
}

int renameat2(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, unsigned int flags)
{
    if (flags != 0 && Refuses("rename-flags")) {
        errno = EINVAL;
        return -1;
    }
    int (*next)(int, const char*, int, const char*, unsigned int) =
        (int (*)(int, const char*, int, const char*, unsigned int))Next("renameat2");
    if (next == NULL) {
        errno = ENOSYS;
        return -1;
    }
    return next(olddirfd, oldpath, newdirfd, newpath, flags);
}

int link(const char* oldpath, const char* newpath)
{
    if (Refuses("link")) {
        errno = EPERM;
        return -1;
    }
    int (*next)(const char*, const char*) = (int (*)(const char*, const char*))Next("link");
    return next(oldpath, newpath);
}

int linkat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, int flags)
{
    if (Refuses("link")) {
        errno = EPERM;
        return -1;
    }
    int (*next)(int, const char*, int, const char*, int) =
        (int (*)(int, const char*, int, const char*, int))Next("linkat");
    return next(olddirfd, oldpath, newdirfd, newpath, flags);
}

int flock(int fd, int operation)
{
    if ((operation & LOCK_EX) != 0 && Refuses("lock")) {
        errno = ENOLCK;
        return -1;
    }
    if ((operation & LOCK_EX) != 0) {
        const int flags = fcntl(fd, F_GETFL);
        if (flags >= 0 && (flags & O_ACCMODE) == O_RDONLY && Refuses("lock-readonly")) {
            errno = EBADF;
            return -1;
        }
    }
    int (*next)(int, int) = (int (*)(int, int))Next("flock");
    return next(fd, operation);
}

int ftruncate(int fd, off_t length)
{
    struct stat status;
    if (fstat(fd, &status) == 0 && status.st_size == length && Refuses("truncate-same")) {
        errno = EPERM;
        return -1;
    }
    int (*next)(int, off_t) = (int (*)(int, off_t))Next("ftruncate");
    return next(fd, length);
}
