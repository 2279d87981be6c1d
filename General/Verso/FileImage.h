#pragma once
// Whole-file images of the song files: reading one with a size bound, and looking at its fields.

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

struct stat;

class UFileImage {
public:
    // Opens the folder at path so that no folder below the volume's root (the device folders
    // and the song folder) is reached through a link: a link placed for one of them never leads
    // off the card. A folder outside the device folders is opened as named. The descriptor, or
    // -1 with errno set.
    static int OpenFolder(const std::string& path);
    // The folder that holds the item at path, opened as OpenFolder does, and the item's name.
    static int OpenParentFolder(const std::string& path, std::string& name);

    // Opens the file at path (open flags O_RDONLY or O_RDWR) only when it is a regular file
    // itself, relative to its folder opened as OpenFolder does: a link in its place or in a
    // folder's place is not followed, and a FIFO or device is never waited on.
    // The descriptor, or -1 with errno set (ELOOP for a link, EINVAL for anything not a file).
    static int OpenRegular(const std::string& path, int flags);
    // Lets the owner write the regular file at path, reached as OpenRegular does; true when
    // there is nothing at path, false for a link or anything else in a file's place.
    static bool GrantOwnerWrite(const std::string& path);
    // A stream on the file at path under the same rule; false (and the stream failed) else.
    static bool OpenStream(std::ifstream& stream, const std::string& path);
    static bool OpenStream(std::ofstream& stream, const std::string& path);
    // A stream on the regular file name in the folder held open, under the same rule; errno
    // ENOENT when there is nothing of that name.
    static bool OpenStreamAt(std::ifstream& stream, int folder, const std::string& name);
    // A stream on a file the user chose: a link is followed to its file, but only a regular
    // file is opened, and a FIFO or device is never waited on. False (and the stream failed) else.
    static bool OpenChosen(std::ifstream& stream, const std::string& path);

    // Reads the whole file; false when it cannot be read or holds more than maxSize bytes.
    static bool Read(const std::string& path, std::vector<unsigned char>& bytes, std::int64_t maxSize);
    // The same for the regular file name in the folder held open, reached as OpenStreamAt does
    // (errno ENOENT when there is nothing of that name); status, when given, receives the file's
    // status as it was read.
    static bool ReadAt(int folder, const std::string& name, std::vector<unsigned char>& bytes, std::int64_t maxSize,
                       struct stat* status = nullptr);
    // Whether the name in the folder held open leads to the file open at fd: a file that another
    // writer replaced or moved is no longer named so. Both are held while they are compared, so
    // no other file can have the held one's number, even where a volume numbers files anew.
    static bool IsNamed(int folder, const std::string& name, int fd);
    // A file's modification time in nanoseconds since the epoch.
    static std::int64_t ModifiedOf(const struct stat& status);
    // The family text "VELT QX0 Format " at the start.
    static bool HasFamilyText(const std::vector<unsigned char>& image);
    // A little-endian signed 32-bit field; 0 when the image is too short.
    static long Long32At(const std::vector<unsigned char>& image, std::size_t offset);
};
