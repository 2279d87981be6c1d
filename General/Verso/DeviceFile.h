#pragma once
// Writing files on the device's volume so that a failure never leaves a half-written file.
// The song files are updated in place (same file, same size, no extra space needed); the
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
    // owner write the copy. The copy is written beside the destination and renamed over it once
    // whole, so that a kill, a crash or a pulled card leaves the old file or the new one; only
    // where the device has no room for a second whole copy is the destination rewritten in
    // place, its previous bytes kept in memory and put back when the write fails. A new
    // destination that could not be completed is never left behind.
    static bool ReplaceWithCopy(const std::string& source, const std::string& destination);

    // Test seam: the write pass number pass (1 = the next pass) stops after the given number
    // of bytes and fails, as a full or pulled device would, or with kill ends the process
    // there, as a kill or a crash would. A pass writes one whole image.
    static void InjectWriteFault(int pass, std::int64_t bytesBeforeFailure, bool kill = false);
    static void ClearWriteFault();

    // The largest file these functions handle.
    static constexpr std::int64_t kMaxFileSize = 256LL * 1024 * 1024;
};
