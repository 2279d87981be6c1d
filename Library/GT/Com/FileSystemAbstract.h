#pragma once
// Paths, files, folders and volumes: the toolkit's file-system functions.
// Paths are POSIX path strings in UTF-8; folder paths the functions produce have no
// trailing separator except "/". Failures are reported by the results, never thrown.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace GT {

// File kind by a file name's extension.
enum EFileType {
    FileTypeWav = 0,
    FileTypeAiff = 1,
    FileTypeMp3 = 2,
    FileTypeSmf = 3,
    FileTypeBitmap = 4,
    FileTypeJpeg = 5,
    FileTypePng = 6,
    FileTypeGif = 7,
    FileTypeUnknown = 8,
    FileTypeCount = 9
};

// The extension must include its dot; letter case is ignored.
EFileType ToFileType(const std::string& extensionName);
EFileType ToFileType(const char* extensionName);
std::string ToExtensionName(EFileType kind);
// Kind of an existing file; FileTypeUnknown for anything else.
EFileType GetFileType(const std::string& name);
// Finder type codes do not exist here, so this always answers false.
bool GetFileCreatorType(const std::string& path, unsigned long& fileCreator, unsigned long& fileType);

// False for an empty name, a name beginning with "." or one holding any of " * / : < > ? \ |.
bool IsValidFileName(const std::string& name);
bool IsValidFileName(const char* name);
// As IsValidFileName, also refusing "," and ";".
bool IsValidFileNameX(const std::string& name);
bool IsValidFileNameX(const char* name);
std::string TerminateDirectoryName(const std::string& name, char delimiter);
std::string UnterminateDirectoryName(const std::string& name, char delimiter);

bool Rename(const std::string& oldName, const std::string& newName);
// Byte copy; false as soon as reading or writing fails.
bool CopyFileR(const std::string& sourceName, const std::string& copyName);

bool IsFileValid(const std::string& name);
bool IsDirectoryValid(const std::string& name);
bool RemoveFile(const std::string& name);
bool RemoveDirectoryX(const std::string& name);

bool GetFileSize(const std::string& name, long long& size, bool includeResource);
bool GetFileSize(const std::string& name, long long& size);
bool GetFileSizeOnDisk(const std::string& name, long long& size, bool includeResource);
bool GetFileSizeOnDisk(const std::string& name, long long& size);

// Appends the full paths of the folder's items, one level, in the order the file
// system lists them. False when the folder cannot be listed or the listing stopped
// before its end.
bool ScanDirectory(const std::string& directoryName, std::vector<std::string>& subDirNames,
                   std::vector<std::string>& fileNames);

// Lets the owner write the item and, for a folder, everything inside it. Nobody
// else gains any access. True only when every item could be changed.
bool AllowAccessAll(const std::string& name);
// True when a folder is at the path afterwards, created with its missing parents.
bool MakeDirectory(const std::string& name, bool allowAccessAll);
// Copies a file to the path, replacing a file there. The copy is written beside
// the destination and renamed over it, so on failure the destination keeps its
// old bytes and no partial copy is left behind; one cut off by a kill goes with a
// later copy of a file that begins the same way.
bool CopyFileX(const std::string& srcFileName, const std::string& copyFileName, bool allowAccessAll);
// Makes the bytes the file's whole contents, written beside it and renamed over it, so a failed
// write keeps the old file. A link is written through: the file it leads to is replaced and the
// link stays. The file keeps its mode; a new one is the owner's alone, as settings files hold
// the user's folder paths.
bool ReplaceFileContents(const std::string& path, const std::string& bytes);
// Hidden copies in the making are named so: a copy cut off by a kill or a pulled card leaves one
// behind, which a later copy into the folder may take away (see RemoveLeftoverCopies).
constexpr char kHiddenCopyPrefix[] = ".qx-copy-";
// Removes the hidden copies that copies into the folder cut off by a kill or a pulled card
// left behind: files of the copies' naming that begin with head, the first bytes (at most 48)
// that every copy of their kind is made with, that are empty (cut off before their head was
// written), or that begin with as many zero bytes (cut off once their room was taken, before their
// bytes were written). Copies still in the making, a file of that name that begins otherwise, and every
// other item stay; an empty head removes nothing. On a volume of the kernel's FAT driver a copy
// with bytes that a pulled card cut off may have a chain that driver takes for damage, setting the
// card read-only, as soon as the copy is read or deleted: there only the empty ones go, and those
// made under the mount that is still there (a kill's, whose chain the kernel itself built), as
// this user's records of this boot tell; every other one stays for a card check.
void RemoveLeftoverCopies(const std::string& folderName, const std::string& head);
// The kind of volume a folder lies on, as far as a writer on it must tell kinds apart: the kernel's
// FAT driver writes a card in an order of its own, which a pulled card shows, and how it was
// mounted changes that order. A write asks once (AskVolumeAt) and passes the kind on to every
// step of it that must know it; none of those steps asks again.
enum class EVolumeKind {
    eKernelFat,        // the kernel's FAT driver (vfat, msdos), as a desktop mounts a card
    eKernelFatDirSync, // the same mounted dirsync, or a folder of the dirsync attribute
    eKernelFatSync,    // the same mounted sync
    eOther,            // anything else: tmpfs, a user-space volume, a network volume
    eUnknown           // the volume did not answer: taken for a FAT card where leftovers are
                       // concerned (see RemoveLeftoverCopies), with no copy known as made there,
                       // and for another volume where the order of a write is
};
// Whether a volume of the kind is the kernel's FAT driver's, however mounted.
constexpr bool IsKernelFat(EVolumeKind kind)
{
    return kind == EVolumeKind::eKernelFat || kind == EVolumeKind::eKernelFatDirSync || kind == EVolumeKind::eKernelFatSync;
}
// What the volume of the folder held open answers, asked once: its kind, and its room in whole
// allocation units of mUnit bytes (mUnit 0: the volume does not tell its room, or did not answer).
struct SVolumeAnswer {
    EVolumeKind mKind = EVolumeKind::eUnknown;
    std::uint64_t mUnit = 0;
    std::uint64_t mFreeUnits = 0;
};
SVolumeAnswer AskVolumeAt(int folderFd);
// The same in a folder held open, all relative to its descriptor (no link is followed); kind: the
// folder's volume, as the caller asked it. On the kernel's FAT driver the short names it gives
// the hidden names beginning with one of aliasesOf, where they stand without their long name
// (HiddenAliasesAt), go too where they are empty; one that holds bytes stays, whatever it holds.
// A removal that fails is reported.
void RemoveLeftoverCopiesAt(int folderFd, const std::string& head, EVolumeKind kind,
                            const std::vector<std::string>& aliasesOf = {});
// The names of the items in the folder held open, "." and ".." aside; empty when it cannot be
// listed. error, where given: 0, or the error of a listing that failed, part of the way or at once.
std::vector<std::string> ListFolderAt(int folderFd, int* error = nullptr);
// A new hidden copy in the folder held open, created with the mode (less the umask), held
// locked, so that no removal of leftovers takes it while it is made and renamed into place,
// and beginning with head at once, so that a leftover of it is known as ours (on the kernel's FAT
// driver it is also recorded as made under this mount, in the user's private runtime folder,
// for the removal of leftovers to know a kill's from a pull's): its descriptor
// (closing it drops the lock), or -1 with errno set; its name in name. kind: the folder's volume,
// as the caller asked it.
int CreateHiddenCopyAt(int folderFd, std::string& name, unsigned int mode, const std::string& head, EVolumeKind kind);
// Whether name is a short name that the kernel's FAT driver makes up for a long name beginning
// with prefix, of which it keeps a few letters. Of the long name's base (its leading dots and
// spaces dropped, upper-cased) it keeps six letters and gives them a tail "~1" to "~9"; on a card
// mounted nonumtail the first such name keeps eight with no tail; once those are taken it keeps two
// and adds four hexadecimal digits and a tail "~1" to "~8". None has an extension; letter case is
// ignored. The prefix must give eight letters, so that the first two forms tell it apart from any
// other; the third keeps two letters of any long name, and counts only with orHashed.
bool IsShortAliasOf(const std::string& name, const std::string& prefix, bool orHashed = true);
// The items of the folder held open that the kernel's FAT driver lists by such a short name of a
// name beginning with one of prefixes alone, with no long name: the card lost the long-name
// entries and kept the short one (the two can lie in different sectors, which reach the card apart
// when a pull cuts a write). Asked with the driver's own listing of both names
// (VFAT_IOCTL_READDIR_BOTH), into aliases; none on a volume of another kind. 0, or the error of a
// listing that failed part of the way: the names found until then are no answer.
int HiddenAliasesAt(int folderFd, const std::vector<std::string>& prefixes, EVolumeKind kind,
                    std::vector<std::string>& aliases);
// Whether a hidden item (hidden, as the folder lists it) may stand on the clusters of another file
// of the folder (other), as a pull inside the rename of one onto the other leaves them.
using FMayShare = std::function<bool(const std::string& hidden, const std::string& other)>;
// What the folder held open holds that a pull may have left beside its files and that stops every
// write there until the card has been checked: the hidden items (names beginning with hiddenPrefix,
// and the short names HiddenAliasesAt finds of names beginning with one of aliasesOf) that may
// stand on the clusters of another file in the folder. On the kernel's FAT driver a card pulled
// inside a rename can leave two entries on one chain; deleting either frees the other's bytes, and
// replacing the other leaves the hidden one on freed clusters, which the next file written takes,
// so that a card check then empties one of the two.
struct SLeftovers {
    // Each item is read whole first: one whose chain a pull cut short, running into clusters the
    // table calls free, is an error to that driver (which then sets the card read-only, or answers
    // EIO where mounted errors=continue), and counts, before a write could give those clusters to a
    // file of its own. Sharing is told by the first device block where the driver answers (FIBMAP,
    // which it answers to a process that may read the raw device). Else, only with the files
    // mayShare names (all, where it is empty), by the bytes: an item whose bytes are the other
    // file's first bytes counts (its entry may have been written before its last bytes, and the
    // other may have grown in place since). The two files' times tell nothing, and nothing here
    // goes by them: a file rewritten in place (by the device, or another program) keeps its chain
    // and takes a new time, so a pull's leftover on that chain may be any span older than the file.
    // An item that holds no cluster (empty), and a hidden copy made under the mount still there (as
    // this user's records of this boot tell), which no pull cut, never count.
    std::vector<std::string> mSharing;
    // 0, or the error of a listing of the folder that failed: then nothing is known of it.
    int mError = 0;
};
// Nothing on a volume of another kind than the kernel's FAT driver's.
SLeftovers LeftoversAt(int folderFd, const std::string& hiddenPrefix, const std::vector<std::string>& aliasesOf,
                       EVolumeKind kind, const FMayShare& mayShare = nullptr);
// Copies a folder tree to the path, replacing an item there, in the same way.
bool CopyDirectory(const std::string& sourceName, const std::string& copyName, bool allowAccessAll);

// Opens an existing item with the desktop's default application for it.
void OpenByShell(const std::string& name);

// Special folders of GetSpecialFolderName.
constexpr short kUserDomain = -32763;
constexpr unsigned long kApplicationSupportFolderType = 0x61737570; // 'asup'
constexpr unsigned long kPreferencesFolderType = 0x70726566;        // 'pref'
constexpr unsigned long kTemporaryFolderType = 0x74656d70;          // 'temp'

// The path of a special folder, created when missing; empty on failure or for a
// folder type with no counterpart here. Application Support is $XDG_DATA_HOME,
// Preferences $XDG_CONFIG_HOME. The domain has no meaning here.
std::string GetSpecialFolderName(short vRefNum, unsigned long folderType);
std::string GetTemporaryDirectoryName();
// The folder that holds the program, and the program's own path.
const std::string& GetModuleDirectoryNameX();
const std::string& GetModuleFileNameA();

// Volumes: (path, display name) of every mounted volume with a non-zero size, in
// mount-table order.
std::vector<std::pair<std::string, std::string>> GetDriveNames();
// Total and free bytes of the volume that holds `name` (or its nearest existing
// ancestor). False for an empty or relative path, and for a path on a volume that
// has gone since it was listed; the outputs are then untouched.
bool GetDriveCapacity(const std::string& name, long long& totalSize, long long& freeSize);
// Whether the volume that holds an existing item takes writes: it does (or cannot be asked), it
// was mounted read-only (a card's write-protect switch, a read-only mount), or its file system
// has set itself read-only under a read-write mount, as the kernel's FAT driver does when it
// finds the card damaged.
enum class EVolumeWrites { eTaken, eMountedReadOnly, eTurnedReadOnly };
EVolumeWrites GetVolumeWrites(const std::string& name);
// How a write into a folder that failed met a damaged card, which only a card check mends; the
// musician is told differently in each case, since only in the first has the system stopped
// writing to the card.
enum class EDamagedWrite {
    eNone,           // no damaged card: refused for another reason, or on a volume mounted read-only
    eTurnedReadOnly, // the file system set itself read-only under the write or since, as the
                     // kernel's FAT driver does when it finds the card damaged
    eIoError,        // the card answered with an I/O error (EIO) and still takes writes, as one
                     // mounted errors=continue does
    eCheckFirst      // the file layer found a state that must be checked before anything is
                     // written there and wrote nothing (EUCLEAN)
};
// Which of those a write into the folder that failed with error met: none where the volume was
// mounted read-only as the write began (atStart, GetVolumeWrites of the folder then). A write
// refused as read-only (EROFS) on a volume that took writes at the start, and one into a volume
// whose file system is read-only now, met a card turned read-only, whatever else it met: the
// kernel sets the card so as it finds damage, also while the file layer's own check reads a file
// whose chain a pulled card broke. A folder the kernel refuses to read (a damaged one answers
// EIO) is asked through the nearest folder above it that it answers for.
EDamagedWrite FailedWriteOnDamagedVolume(const std::string& folder, EVolumeWrites atStart, int error);
// Whether a write into the folder that failed with error failed on a damaged card in any of those
// ways.
bool FailedOnDamagedVolume(const std::string& folder, EVolumeWrites atStart, int error);
// The same for a read of the item at path (a song folder, or a file in one) that failed, leaving
// error (0 where it is not known): a volume mounted read-only (a card's write-protect switch) is
// no damaged card; any other is one where its file system has set itself read-only, the read met
// EIO or EUCLEAN, or the item, opened and read through once more (a folder listed), meets one of
// them now. The volume is asked as FailedOnDamagedVolume asks it.
bool ReadFailedOnDamagedVolume(const std::string& path, int error);
// Ejects the volume that holds the folder; true when it went away.
bool PrepareEject(const std::string& driveName);
// Which mounting of a volume stands at a path GetDriveNames gave: another number once the
// volume was unmounted, also when another one is mounted in its place under the same name;
// 0 when none is there.
std::uint64_t GetDriveMountId(const std::string& driveName);
// The options of the mount that holds the item open at fd, as the mount table gives them: those
// of the mount itself, and those of its file system ("rw" or "ro", then "sync", "dirsync" and the
// file system's own). False where the table names no such mount.
bool GetMountOptionsAt(int fd, std::string& mountOptions, std::string& fileSystemOptions);
// The same for the item at path (a mount point itself, not what is mounted over it, is not asked).
bool GetMountOptions(const std::string& path, std::string& mountOptions, std::string& fileSystemOptions);
// Whether a comma-separated list of options holds option.
bool HasMountOption(const std::string& options, const std::string& option);

} // namespace GT
