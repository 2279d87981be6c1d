#pragma once
// Writing files on the device's volume so that a failure never leaves a half-written file.
// The song files are updated in place (same file, same size, no extra space needed); the
// complete new image is written in one pass, flushed to the device and read back. A pass cut
// off part-way puts back the bytes it overwrote; new bytes that read back otherwise are
// reported as a failure and never written over, since they may be another writer's.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class UDeviceFile {
public:
    // Makes the file's new image from the bytes it holds now; false writes nothing.
    using FBuild = std::function<bool(const std::vector<unsigned char>& bytes, std::vector<unsigned char>& image)>;
    // Runs once the new image is on the device, while the file is still held: true keeps the
    // write, false undoes it (the bytes read before it are put back).
    using FWhileHeld = std::function<bool(const std::vector<unsigned char>& image)>;
    // Looks at a file's bytes while it is held; null when there is no file of that name.
    using FLook = std::function<void(const std::vector<unsigned char>* bytes)>;

    // Rewrites the existing file at path (at most maxSize bytes) in place with the image that
    // build makes, of the same size, from the file's present bytes. An exclusive advisory lock
    // on the file is held from the reading of those bytes until the new ones have been read
    // back and whileHeld has run (an image equal to the bytes is not written, but whileHeld
    // still runs), so that two copies of the editor writing one file follow one another and the
    // second builds on what the first wrote; a lock held by another copy is waited for a bounded
    // while, after which the write fails. A volume that keeps no locks at all is written
    // unlocked: there the file is read again right before the write, and an image built from
    // bytes that another writer has changed since is built anew from theirs. That narrows the
    // moment in which two writers can still meet to the write itself, but cannot close it.
    static bool RewriteInPlace(const std::string& path, std::int64_t maxSize, const FBuild& build,
                               const FWhileHeld& whileHeld = nullptr);

    // Holds the file name in the folder held open under the same lock as RewriteInPlace while
    // look reads its bytes (at most maxSize), so that no writer of it changes it meanwhile; on a
    // volume that keeps no locks, unlocked. False, without calling look, when a file of that
    // name is there but cannot be opened, held or read.
    static bool WithFileHeld(int folder, const std::string& name, std::int64_t maxSize, const FLook& look);

    // Puts image at destination as a whole file, replacing a regular file there, and lets the
    // owner write it. The image is written into a hidden copy beside the destination and renamed
    // over it once whole, so that a kill, a crash or a pulled card leaves the old file or the new
    // one; only where the device has no room for a second whole copy is the destination
    // rewritten in place, its previous bytes kept in memory and put back when the write fails.
    // A new destination never replaces a file another writer put at that name meanwhile, and one
    // that could not be completed is never left behind. The hidden copy begins with the image's
    // file header from its creation, which is how a copy cut off by a kill is later known as
    // ours. modified, when given, receives the written file's modification time (nanoseconds
    // since the epoch) as its own descriptor tells it once the file has its name: some volumes
    // stamp a file anew when it is renamed.
    static bool ReplaceWithImage(const std::string& destination, const std::vector<unsigned char>& image,
                                 std::int64_t* modified = nullptr);

    // Gives the item from in the folder held open the name to, where nothing has that name: an
    // item another writer put there meanwhile is never replaced. Where the volume refuses both
    // rename flags and hard links (FAT), the name is looked at and the item renamed under a lock
    // of the folder itself, which every writer of a new name there takes. 0, or the error
    // (EEXIST when the name is taken).
    static int RenameWithoutReplacing(int folder, const std::string& from, const std::string& to);

    // Removes from the song folder held open the hidden copies that tone writes cut off by a
    // kill, a crash or a pulled card left behind: those that begin with the header of a tone
    // file. Anything else of that naming stays.
    static void RemoveLeftoverToneCopies(int folder);

    // Test seams. The write pass number pass (1 = the next pass) stops after the given number
    // of bytes: it fails, as a full or pulled device would (eFail), ends the process, as a kill
    // or a crash would (eKill), or stops the process (SIGSTOP) and goes on once it is
    // continued, as a card that stalls holds a write (eStop). A pass writes one whole image.
    enum class EFault { eFail, eKill, eStop };
    static void InjectWriteFault(int pass, std::int64_t bytesBeforeFailure, EFault fault = EFault::eFail);
    // The next write that finds its file locked by another writer stops the process (SIGSTOP)
    // before it waits, so that a test knows it is waiting.
    static void InjectStopAtLockWait();
    // The next rewrite in place stops the process (SIGSTOP) once its image is built, before it
    // looks at the file again and writes, as a copy the system holds between the two would.
    static void InjectStopBeforeWrite();
    // Closing the next file rewritten in place reports an error, as a network volume may report
    // a late write error there.
    static void InjectCloseFault();
    static void ClearWriteFault();

    // The largest file these functions handle.
    static constexpr std::int64_t kMaxFileSize = 256LL * 1024 * 1024;
};
