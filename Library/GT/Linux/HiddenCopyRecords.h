#pragma once
// Records of the hidden copies made on the kernel's FAT driver: they tell a leftover that a kill
// left, which is safe to remove, from one that a pulled card may have cut.
//
// Copies made on the kernel's FAT driver are recorded, so that a later sweep knows which of the
// leftovers there a kill left rather than a pull. That driver numbers a file's inode from a counter
// of the running kernel's own (iunique), never from the card, and a file it reads afresh gets a new
// number: the same file under a new mount (after a pull, a remount, a reboot) has another one. So
// a file found under a copy's name with the very device and inode number its maker recorded in
// this boot is the file that copy was made as, under the mount it was made on, and the kernel's
// view of its chain is the one the kernel built: reading and removing it cannot meet a broken
// chain. Anything else stays for a card check.
//
// A record is an empty file named for the boot, the device, the folder's and the file's inode
// numbers and the copy's name, in a folder that only the user can write ($XDG_RUNTIME_DIR, else
// /tmp/qx-hidden-copies-UID): a record that anyone else could make would have a leftover with a
// broken chain taken for a sound one. Records of other boots, and those whose copy is no longer
// there as it was made (most are renamed into place), are dropped by the next copy made in their
// folder, and by a sweep that reads them; a sweep reads them only for a leftover with bytes.

#include <string>
#include <sys/stat.h>
#include <vector>

namespace GT {
namespace Implement {

struct SCopyRecord {
    dev_t mDevice = 0;
    ino_t mFolder = 0;
    ino_t mFile = 0;
    std::string mName;
};

// This boot's records of hidden copies made in one folder on the kernel's FAT driver.
class CHiddenCopyRecords {
public:
    CHiddenCopyRecords() = default;
    CHiddenCopyRecords(const CHiddenCopyRecords&) = delete;
    CHiddenCopyRecords& operator=(const CHiddenCopyRecords&) = delete;
    ~CHiddenCopyRecords();

    // Records a copy just made in the folder (the file as made and its name), and drops the
    // folder's records whose copies are gone (renamed into place, most of them). A copy that
    // cannot be recorded is not: a leftover of it then stays for a card check.
    static void Record(int folderFd, const struct stat& file, const std::string& name);

    // Reads the records, keeping the folder's; records of other boots go. False where there are
    // none to be had (no boot id, no private folder).
    bool Read(int folderFd);
    // Whether the file open as held, found in the folder under name, is the copy a record names,
    // on a volume whose inode numbers a new mount does not give again.
    bool Made(const std::string& name, const struct stat& held);
    // Drops the records whose copy is no longer in the folder as the file it was made as: renamed
    // into place, removed, or read afresh under another number (which never comes back).
    void DropGone(int folderFd);

private:
    void Add(const struct stat& file, const std::string& name);

    int mRecords = -1;
    struct stat mFolder {};
    std::vector<SCopyRecord> mMine;
    std::vector<std::string> mOthers;
    bool mNumberingAsked = false;
    bool mNumberedAfresh = false;
};

} // namespace Implement
} // namespace GT
