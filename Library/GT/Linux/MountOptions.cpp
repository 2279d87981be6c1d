/*
 * Finds an item's mount options by asking statx for the id of the mount that holds it, then
 * scanning /proc/self/mountinfo for the line with that id. The per-mount options and the file
 * system's own options, which follow the "-" separator, come back as comma-separated strings;
 * HasMountOption splits such a string to test one exact option.
 */
#include "Library/GT/Com/FileSystemAbstract.h"

#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace GT {
namespace {

// The mount table's options of the mount that statx numbered for an item.
bool MountOptionsOf(int at, const char* path, int flags, std::string& mountOptions, std::string& fileSystemOptions)
{
    struct statx info {};
    // AT_NO_AUTOMOUNT keeps the lookup from triggering an automount; a kernel that does not fill
    // the mount id counts as failure.
    if (::statx(at, path, flags | AT_NO_AUTOMOUNT, STATX_MNT_ID, &info) != 0 || (info.stx_mask & STATX_MNT_ID) == 0)
        return false;
    std::ifstream table("/proc/self/mountinfo");
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        std::uint64_t id = 0;
        std::string parent, device, root, point, options, field;
        if (!(fields >> id >> parent >> device >> root >> point >> options) || id != info.stx_mnt_id)
            continue;
        // Optional fields up to the separator, then the file system's type, source and options.
        while (fields >> field && field != "-") {
        }
        std::string type, source, own;
        // A line with the matching id but no separator or too few fields after it ends the search
        // with false instead of reading on.
        if (field != "-" || !(fields >> type >> source >> own))
            return false;
        mountOptions = options;
        fileSystemOptions = own;
        return true;
    }
    return false;
}

} // namespace

bool GetMountOptionsAt(int fd, std::string& mountOptions, std::string& fileSystemOptions)
{
    // AT_EMPTY_PATH with an empty path makes statx describe the descriptor itself.
    return MountOptionsOf(fd, "", AT_EMPTY_PATH, mountOptions, fileSystemOptions);
}

bool GetMountOptions(const std::string& path, std::string& mountOptions, std::string& fileSystemOptions)
{
    return !path.empty() && MountOptionsOf(AT_FDCWD, path.c_str(), 0, mountOptions, fileSystemOptions);
}

bool HasMountOption(const std::string& options, const std::string& option)
{
    std::istringstream list(options);
    for (std::string item; std::getline(list, item, ',');) {
        // Only exact items match: "ro" does not match "rox" or "ro=1".
        if (item == option)
            return true;
    }
    return false;
}

} // namespace GT
