#pragma once
// Writing files on the device's volume so that a failure never leaves a half-written file.
// The device's files are updated in place (same file, same size, no extra space needed); the
// complete new image is written in one pass, flushed to the device and read back. When any
// step fails the previous content is written back and the failure is reported.

#include <cstdint>
#include <string>
#include <vector>

class UDeviceFile {
public:
    // Replaces the content of the existing file at path, which must still hold original
    // (the caller read it just before), by image of the same size.
    static bool RewriteInPlace(const std::string& path, const std::vector<unsigned char>& original,
                               const std::vector<unsigned char>& image);

    // Copies the file source onto destination, replacing a regular file there, and lets the
    // owner write the copy. The previous destination is kept in memory and put back when the
    // copy fails; a new destination that could not be completed is removed.
    static bool ReplaceWithCopy(const std::string& source, const std::string& destination);

    // Test seam: the write pass number pass (1 = the next pass) stops after the given number
    // of bytes and fails, as a full or pulled device would. A pass writes one whole image.
    static void InjectWriteFault(int pass, std::int64_t bytesBeforeFailure);
    static void ClearWriteFault();

    // The largest file these functions handle.
    static constexpr std::int64_t kMaxFileSize = 256LL * 1024 * 1024;
};
