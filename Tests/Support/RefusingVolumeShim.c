// Preloaded into a program under test so that its local disk answers as a network or user-space
// volume would, or as a card that a kill cuts off part-way. QX_REFUSE names what is refused,
// separated by commas:
//   rename-flags   renameat2 with any flag fails with EINVAL (NFS, FUSE without rename2)
//   link           link and linkat fail with EPERM (FAT through FUSE)
//   lock-readonly  an exclusive flock on a descriptor open only for reading fails with EBADF
//                  (NFS, where flock becomes a byte-range lock that needs write access)
//   lock           every exclusive flock fails with ENOLCK (NFS without its lock service)
//   truncate-same  ftruncate to the length the file already has fails with EPERM (a user-space
//                  FAT driver)
//   long-write     write, pwrite and pwrite64 of more than one 512-byte sector to a regular file
//                  write the first sector alone and return that short count, as a card that
//                  takes one sector a call: a writer that loops makes one call a sector
//   fsync-dir      fsync of a folder fails with EIO, as a card pulled or failing right after a
//                  rename in it
//   flip-copy-read read, pread and pread64 of a hidden copy (a file named ".qx-copy-...") return
//                  their bytes with the middle one inverted, as a card that keeps other bytes
//                  than it was given
//   read-after-fsync  the first read, pread or pread64 of the regular file last flushed with
//                  fsync fails with EIO, as a card that fails right after taking a write
// Every refusal is counted on standard error as "refused: <what>" when QX_REFUSE_TELL is set,
// so a test can see that the path it aims at was taken.
//
// The calls that change files are counted from the program's start: write, pwrite and pwrite64
// to a regular file, ftruncate, fallocate, rename, renameat, renameat2, link, linkat, unlink and
// unlinkat (whether they succeed or not).
//   QX_KILL_AT=N      the process sends itself SIGKILL right before its N-th such call (from 1),
//                     as a kill, a crash or a pulled card cuts a write off there
//   QX_CHANGES_TELL   each such call is told on standard error as "change <n>: <call> <path>",
//                     so that a test learns how many calls a whole run makes and what each was
//   QX_CARD=<folder>  long-write and the count apply only to files in that folder or below it
//                     (the card), not to the program's own files elsewhere
// These three, long-write, flip-copy-read and read-after-fsync are read once, when the program
// starts.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

// Whether the comma-separated list names the item.
static int Lists(const char* list, const char* what)
{
    if (list == NULL)
        return 0;
    const size_t length = strlen(what);
    for (const char* at = list; (at = strstr(at, what)) != NULL; at += length) {
        const int starts = at == list || at[-1] == ',';
        const int ends = at[length] == '\0' || at[length] == ',';
        if (starts && ends)
            return 1;
    }
    return 0;
}

static int Refuses(const char* what)
{
    if (!Lists(getenv("QX_REFUSE"), what))
        return 0;
    if (getenv("QX_REFUSE_TELL") != NULL)
        dprintf(2, "refused: %s\n", what);
    return 1;
}

static void* Next(const char* name)
{
    return dlsym(RTLD_NEXT, name);
}

// The card's settings, read once at the start: the calls below may come from a signal handler
// of the program, where the environment is not to be read.
enum { kSector = 512, kPathSize = 4096 };
static long sKillAt;
static int sTell;
static int sLongWrite;
static int sFlipCopyRead;
static int sReadAfterFsync;
static int sRefuseTell;
static char sCard[kPathSize];
static size_t sCardLength;
static long sChanges;

__attribute__((constructor)) static void ReadSettings(void)
{
    const char* killAt = getenv("QX_KILL_AT");
    sKillAt = killAt != NULL ? atol(killAt) : 0;
    sTell = getenv("QX_CHANGES_TELL") != NULL;
    sLongWrite = Lists(getenv("QX_REFUSE"), "long-write");
    sFlipCopyRead = Lists(getenv("QX_REFUSE"), "flip-copy-read");
    sReadAfterFsync = Lists(getenv("QX_REFUSE"), "read-after-fsync");
    sRefuseTell = getenv("QX_REFUSE_TELL") != NULL;
    const char* card = getenv("QX_CARD");
    if (card != NULL && strlen(card) < sizeof sCard) {
        strcpy(sCard, card);
        sCardLength = strlen(sCard);
        while (sCardLength > 1 && sCard[sCardLength - 1] == '/')
            sCard[--sCardLength] = '\0';
    }
}

// Appends text to the buffer at *used, as far as it goes.
static void Append(char* buffer, size_t size, size_t* used, const char* text)
{
    while (*text != '\0' && *used + 1 < size)
        buffer[(*used)++] = *text++;
    buffer[*used] = '\0';
}

static void AppendNumber(char* buffer, size_t size, size_t* used, unsigned long number)
{
    char digits[24];
    size_t at = sizeof digits;
    digits[--at] = '\0';
    do {
        digits[--at] = (char)('0' + number % 10);
        number /= 10;
    } while (number != 0);
    Append(buffer, size, used, digits + at);
}

// The path of an open descriptor, or of a name relative to a folder descriptor ("" when it
// cannot be had).
static void PathOf(int dirfd, const char* name, char* path)
{
    size_t used = 0;
    path[0] = '\0';
    if (name != NULL && name[0] == '/') {
        Append(path, kPathSize, &used, name);
        return;
    }
    if (dirfd == AT_FDCWD) {
        if (syscall(SYS_getcwd, path, (size_t)kPathSize) < 0)
            path[0] = '\0';
    } else {
        char link[40];
        size_t linkUsed = 0;
        link[0] = '\0';
        Append(link, sizeof link, &linkUsed, "/proc/self/fd/");
        AppendNumber(link, sizeof link, &linkUsed, (unsigned long)dirfd);
        const ssize_t got = readlink(link, path, kPathSize - 1);
        path[got > 0 ? got : 0] = '\0';
    }
    used = strlen(path);
    if (name != NULL && name[0] != '\0') {
        Append(path, kPathSize, &used, "/");
        Append(path, kPathSize, &used, name);
    }
}

static int OnCard(const char* path)
{
    if (sCardLength == 0)
        return 1;
    return strncmp(path, sCard, sCardLength) == 0 && (path[sCardLength] == '/' || path[sCardLength] == '\0');
}

// Whether writes through the descriptor go to a regular file of the card.
static int WritesCardFile(int fd, char* path)
{
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return 0;
    PathOf(fd, NULL, path);
    return OnCard(path);
}

// One call that changes a file of the card, about to be made: told, or the process killed
// right before it.
static void Change(const char* call, const char* path)
{
    const long number = __atomic_add_fetch(&sChanges, 1, __ATOMIC_SEQ_CST);
    const int killed = sKillAt > 0 && number == sKillAt;
    if (sTell || killed) {
        char line[kPathSize + 64];
        size_t used = 0;
        line[0] = '\0';
        Append(line, sizeof line, &used, killed ? "killed before change " : "change ");
        AppendNumber(line, sizeof line, &used, (unsigned long)number);
        Append(line, sizeof line, &used, ": ");
        Append(line, sizeof line, &used, call);
        Append(line, sizeof line, &used, " ");
        Append(line, sizeof line, &used, path);
        Append(line, sizeof line, &used, "\n");
        // Past the program's own write, which counts calls.
        syscall(SYS_write, 2, line, used);
    }
    if (killed)
        kill(getpid(), SIGKILL);
}

// A change by name: counted when either name is on the card.
static void ChangeByName(const char* call, int dirfd, const char* name, int otherfd, const char* other)
{
    char path[kPathSize];
    PathOf(dirfd, name, path);
    if (OnCard(path)) {
        Change(call, path);
        return;
    }
    if (other != NULL) {
        char otherPath[kPathSize];
        PathOf(otherfd, other, otherPath);
        if (OnCard(otherPath))
            Change(call, otherPath);
    }
}

// The bytes a card that takes one sector a call writes of count.
static size_t SectorOf(size_t count)
{
    if (sLongWrite && count > kSector) {
        if (sRefuseTell)
            syscall(SYS_write, 2, "refused: long-write\n", sizeof "refused: long-write\n" - 1);
        return kSector;
    }
    return count;
}

ssize_t write(int fd, const void* buffer, size_t count)
{
    char path[kPathSize];
    ssize_t (*next)(int, const void*, size_t) = (ssize_t(*)(int, const void*, size_t))Next("write");
    if (!WritesCardFile(fd, path))
        return next(fd, buffer, count);
    Change("write", path);
    return next(fd, buffer, SectorOf(count));
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset)
{
    char path[kPathSize];
    ssize_t (*next)(int, const void*, size_t, off_t) = (ssize_t(*)(int, const void*, size_t, off_t))Next("pwrite");
    if (!WritesCardFile(fd, path))
        return next(fd, buffer, count, offset);
    Change("pwrite", path);
    return next(fd, buffer, SectorOf(count), offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t count, off64_t offset)
{
    char path[kPathSize];
    ssize_t (*next)(int, const void*, size_t, off64_t) = (ssize_t(*)(int, const void*, size_t, off64_t))Next("pwrite64");
    if (!WritesCardFile(fd, path))
        return next(fd, buffer, count, offset);
    Change("pwrite64", path);
    return next(fd, buffer, SectorOf(count), offset);
}

// A change through a descriptor that is not a write (ftruncate, fallocate).
static void ChangeThrough(const char* call, int fd)
{
    char path[kPathSize];
    PathOf(fd, NULL, path);
    if (OnCard(path))
        Change(call, path);
}

int fallocate(int fd, int mode, off_t offset, off_t length)
{
    ChangeThrough("fallocate", fd);
    int (*next)(int, int, off_t, off_t) = (int (*)(int, int, off_t, off_t))Next("fallocate");
    return next(fd, mode, offset, length);
}

int fallocate64(int fd, int mode, off64_t offset, off64_t length)
{
    ChangeThrough("fallocate64", fd);
    int (*next)(int, int, off64_t, off64_t) = (int (*)(int, int, off64_t, off64_t))Next("fallocate64");
    return next(fd, mode, offset, length);
}

int rename(const char* oldpath, const char* newpath)
{
    ChangeByName("rename", AT_FDCWD, oldpath, AT_FDCWD, newpath);
    int (*next)(const char*, const char*) = (int (*)(const char*, const char*))Next("rename");
    return next(oldpath, newpath);
}

int renameat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath)
{
    ChangeByName("renameat", olddirfd, oldpath, newdirfd, newpath);
    int (*next)(int, const char*, int, const char*) = (int (*)(int, const char*, int, const char*))Next("renameat");
    return next(olddirfd, oldpath, newdirfd, newpath);
}

int unlink(const char* pathname)
{
    ChangeByName("unlink", AT_FDCWD, pathname, AT_FDCWD, NULL);
    int (*next)(const char*) = (int (*)(const char*))Next("unlink");
    return next(pathname);
}

int unlinkat(int dirfd, const char* pathname, int flags)
{
    ChangeByName("unlinkat", dirfd, pathname, AT_FDCWD, NULL);
    int (*next)(int, const char*, int) = (int (*)(int, const char*, int))Next("unlinkat");
    return next(dirfd, pathname, flags);
}

int renameat2(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, unsigned int flags)
{
    ChangeByName("renameat2", olddirfd, oldpath, newdirfd, newpath);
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
    ChangeByName("link", AT_FDCWD, oldpath, AT_FDCWD, newpath);
    if (Refuses("link")) {
        errno = EPERM;
        return -1;
    }
    int (*next)(const char*, const char*) = (int (*)(const char*, const char*))Next("link");
    return next(oldpath, newpath);
}

int linkat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, int flags)
{
    ChangeByName("linkat", olddirfd, oldpath, newdirfd, newpath);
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
    ChangeThrough("ftruncate", fd);
    struct stat status;
    if (fstat(fd, &status) == 0 && status.st_size == length && Refuses("truncate-same")) {
        errno = EPERM;
        return -1;
    }
    int (*next)(int, off_t) = (int (*)(int, off_t))Next("ftruncate");
    return next(fd, length);
}

// The file last flushed, for read-after-fsync: its device and number (0 and 0: none yet).
static dev_t sFlushedDevice;
static ino_t sFlushedNumber;

static void Tell(const char* what)
{
    if (sRefuseTell) {
        char line[64];
        size_t used = 0;
        line[0] = '\0';
        Append(line, sizeof line, &used, "refused: ");
        Append(line, sizeof line, &used, what);
        Append(line, sizeof line, &used, "\n");
        syscall(SYS_write, 2, line, used);
    }
}

int fsync(int fd)
{
    struct stat status;
    const int known = fstat(fd, &status) == 0;
    if (known && S_ISDIR(status.st_mode) && Refuses("fsync-dir")) {
        errno = EIO;
        return -1;
    }
    if (known && S_ISREG(status.st_mode) && sReadAfterFsync) {
        sFlushedDevice = status.st_dev;
        sFlushedNumber = status.st_ino;
    }
    int (*next)(int) = (int (*)(int))Next("fsync");
    return next(fd);
}

// Whether a read through the descriptor is to fail as the card's after a flush.
static int ReadFails(int fd)
{
    struct stat status;
    if (!sReadAfterFsync || sFlushedNumber == 0 || fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)
        || status.st_dev != sFlushedDevice || status.st_ino != sFlushedNumber)
        return 0;
    sFlushedNumber = 0;
    Tell("read-after-fsync");
    return 1;
}

// Inverts the middle byte of what a read of a hidden copy returned.
static void FlipCopyRead(int fd, void* buffer, ssize_t got)
{
    if (!sFlipCopyRead || got <= 0)
        return;
    char path[kPathSize];
    PathOf(fd, NULL, path);
    const char* name = strrchr(path, '/');
    if (name == NULL || strncmp(name + 1, ".qx-copy-", 9) != 0)
        return;
    ((unsigned char*)buffer)[got / 2] ^= 0xFF;
    Tell("flip-copy-read");
}

ssize_t read(int fd, void* buffer, size_t count)
{
    if (ReadFails(fd)) {
        errno = EIO;
        return -1;
    }
    ssize_t (*next)(int, void*, size_t) = (ssize_t(*)(int, void*, size_t))Next("read");
    const ssize_t got = next(fd, buffer, count);
    FlipCopyRead(fd, buffer, got);
    return got;
}

ssize_t pread(int fd, void* buffer, size_t count, off_t offset)
{
    if (ReadFails(fd)) {
        errno = EIO;
        return -1;
    }
    ssize_t (*next)(int, void*, size_t, off_t) = (ssize_t(*)(int, void*, size_t, off_t))Next("pread");
    const ssize_t got = next(fd, buffer, count, offset);
    FlipCopyRead(fd, buffer, got);
    return got;
}

ssize_t pread64(int fd, void* buffer, size_t count, off64_t offset)
{
    if (ReadFails(fd)) {
        errno = EIO;
        return -1;
    }
    ssize_t (*next)(int, void*, size_t, off64_t) = (ssize_t(*)(int, void*, size_t, off64_t))Next("pread64");
    const ssize_t got = next(fd, buffer, count, offset);
    FlipCopyRead(fd, buffer, got);
    return got;
}
