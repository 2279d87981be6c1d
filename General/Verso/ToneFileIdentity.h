#pragma once
// How this copy of the editor knows a tone file as the one it read or wrote: by what stays the
// same while the file does (its size, its modification time and a digest of its bytes), never by
// its inode number, which FAT numbers anew each time the kernel builds the inode (and many FUSE
// volumes do the same), so that on the device's own card format a file would soon look foreign.

#include "General/Com/Song.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct stat;

class UToneFileIdentity {
public:
    // The identity of a file of that status whose whole bytes are these.
    static CSong::SToneFile Of(const struct stat& status, const std::vector<unsigned char>& bytes);
    // The identity of a file written whole with image, modified at that time.
    static CSong::SToneFile Of(const std::vector<unsigned char>& image, std::int64_t modified);

    // Reads the regular file name in the folder held open whole, at most maxSize bytes: its bytes
    // and identity. None for anything other than a regular file, one that cannot be read whole,
    // or nothing (errno ENOENT).
    static std::optional<CSong::SToneFile> Read(int folder, const std::string& name, std::vector<unsigned char>& bytes,
                                                std::int64_t maxSize);

    // The image of a tone file made anew from the tone read from own's file, and from its samples,
    // made own's bytes again: what own kept of the file that the reader does not (see
    // CSong::SToneFile), a loop code the reader knows no loop of, and each sample the file stored
    // as -32768, which a tone written anew stores as -32767. False when the image is not own's
    // bytes even so: own did not keep them all (a tail longer than it keeps), or the tone is not
    // the one read from own's file.
    static bool Restore(std::vector<unsigned char>& image, const CSong::SToneFile& own, const std::vector<double>& samples);

    // Whether the file holds own's bytes, whatever its time: the file this copy wrote, though a
    // volume may have stamped it anew since.
    static bool HasBytesOf(const CSong::SToneFile& file, const CSong::SToneFile& own);
    // Whether the item of that status is a regular file of own's size and time: the look that
    // needs no reading, which most files that are not own's fail.
    static bool HasSizeAndTimeOf(const struct stat& status, const CSong::SToneFile& own);
    // Whether the item at name in the folder held open is still the file own describes: a
    // regular file of own's size and time whose bytes digest as own's do.
    static bool Is(int folder, const std::string& name, const CSong::SToneFile& own, std::int64_t maxSize);
};
