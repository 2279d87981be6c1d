#pragma once
// Writing files on the device's volume so that a failure never leaves a half-written file. A
// file is written whole into a hidden copy beside it, flushed to the device and read back, and
// only then renamed over the file, so that a kill, a crash or a pulled card at any moment
// leaves the old file or the new one: the device reads the card without the editor. A file
// replaced so keeps what a write in place would have kept (owner, group, mode, FAT attribute
// bits, every name it has); where the copy cannot carry that, or the card has no room for it, the
// file is rewritten in place. There a pass cut off part-way puts back the bytes it overwrote,
// and new bytes that read back otherwise are reported as a failure and never written over, since
// they may be another writer's.

#include "Library/GT/Com/FileSystemAbstract.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class UDeviceFile {
public:
    // Whether a file is held under its lock, or the volume keeps no locks and it is only looked at.
    enum class EHold { eLocked, eUnlocked };

    // Makes the file's new image from the bytes it holds now; false writes nothing.
    using FBuild = std::function<bool(const std::vector<unsigned char>& bytes, std::vector<unsigned char>& image)>;
    // Runs once the new image is whole on the device beside the file (or, rewritten in place,
    // right before it is written), while the file is held: false gives the write up and leaves
    // the file as it was.
    using FBeforeReplace = std::function<bool(const std::vector<unsigned char>& image, EHold hold)>;
    // Runs once the new image stands at the file's name, while the file is still held.
    using FAfterReplace = std::function<void(const std::vector<unsigned char>& image, EHold hold)>;
    // Looks at a file's bytes while it is held; null when there is no file of that name.
    using FLook = std::function<void(const std::vector<unsigned char>* bytes, EHold hold)>;

    // Replaces the existing file at path (at most maxSize bytes) with the image that build makes,
    // of the same size, from the file's present bytes, keeping the file's name and mode. The
    // file is held under an exclusive advisory lock from the reading of those bytes until after
    // has run: the new file takes over the lock as it takes the name, so that two copies of the
    // editor writing one file follow one another and the second builds on what the first wrote;
    // a lock held by another copy is waited for a bounded while, after which the write fails.
    // An image equal to the bytes is not written, but before and after still run. Right before
    // the new file replaces the old one the old one is looked at again: bytes that changed under
    // the lock (a writer that takes no lock) fail the write. A volume that keeps no locks at all
    // is written unlocked: there an image built from bytes that another writer has changed
    // since is built anew from theirs, at most a few times before the file is reported busy
    // (EBUSY). That narrows the moment in which two writers can still meet to the rename itself,
    // but cannot close it. Hidden copies that an earlier write of the file cut off left behind go.
    // A file the user may not write is not written (EACCES); the owner's own read-only file is,
    // its owner write added. The file is rewritten in place where it has more than one name,
    // where the folder takes no new file, and where its copy cannot be given its owner, group,
    // mode or FAT attribute bits. A write whose image stands at the file's name but whose flush
    // failed reports the flush's error and MayHaveLanded, and after does not run.
    // roomForBefore: the bytes that before will put on the volume (tones it puts back), counted
    // with the copy's: where the volume has no room for both, the file is rewritten in place,
    // which takes none. kind: the folder's volume as the write this is a step of asked it (see
    // CDeviceVolume); without it, it is asked here.
    static bool Rewrite(const std::string& path, std::int64_t maxSize, const FBuild& build,
                        const FBeforeReplace& before = nullptr, const FAfterReplace& after = nullptr,
                        std::int64_t roomForBefore = 0, std::optional<GT::EVolumeKind> kind = std::nullopt);

    // Holds the file name in the folder held open under the same lock as Rewrite while look
    // reads its bytes (at most maxSize), so that no writer of it changes it meanwhile; on a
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
    // file header from its creation, or is empty, or holds the zeros of its room until its bytes
    // are written (where its entry must first be placed, see CDeviceVolume::MakeCopy), which is how a
    // copy cut off by a kill is later known as ours. modified, when given, receives the written file's modification time (nanoseconds
    // since the epoch) as its own descriptor tells it once the file has its name: some volumes
    // stamp a file anew when it is renamed. With onlyNew, a file already at destination is
    // never replaced: the result is false with errno EEXIST. An existing destination keeps what
    // Rewrite keeps, and is rewritten in place where Rewrite would. kind: as Rewrite's.
    static bool ReplaceWithImage(const std::string& destination, const std::vector<unsigned char>& image,
                                 std::int64_t* modified = nullptr, bool onlyNew = false,
                                 std::optional<GT::EVolumeKind> kind = std::nullopt);

    // Gives the item from in the folder held open the name to, where nothing has that name: an
    // item another writer put there meanwhile is never replaced. Where the volume refuses both
    // rename flags and hard links (FAT), the name is looked at and the item renamed under a lock
    // of the folder itself, which every writer of a new name there takes. The new name is then
    // flushed to the device as CDeviceVolume::FlushRenamed does, through file when the caller
    // holds the item open, else through the name opened anew. 0, or the error (EEXIST when the
    // name is taken; that of the flush when the item has its new name but it is not known to be
    // on the device).
    static int RenameWithoutReplacing(int folder, const std::string& from, const std::string& to, int file = -1);

    // After a write of this thread that reported failure: true when its new image may stand
    // on the device nonetheless (its flush or read-back failed once the image was at the
    // file's name or written in place), so that it is not known whether it landed; false when
    // the file is known to hold what it held before.
    static bool MayHaveLanded();

    // Every item the file layer and the tone clean-up leave beside the song files while they work
    // (hidden copies, tone files set aside) is named so.
    static constexpr char kHiddenPrefix[] = ".qx-";

    // The hidden names whose short forms the kernel's FAT driver gives are the file layer's own
    // where they stand without their long names (see GT::HiddenAliasesAt): its copies' and the tone
    // clean-up's.
    static const std::vector<std::string>& OwnHiddenNamings();

    // Whether nothing may be written, moved or deleted in the song folder held open until the card
    // has been checked: it holds a state that a card pulled in a rename leaves and only a card check
    // parts, an item of kHiddenPrefix, or a short name of OwnHiddenNamings, that may stand on the
    // clusters of a file beside it (see GT::LeftoversAt). Deleting or replacing either would leave
    // the other on freed clusters, for the next file written to take and a card check to empty.
    // Then true, with errno EUCLEAN, which every writer into the folder asks first and the editor
    // tells as a damaged card, naming the items (StCardCheckItems); true too, with its error, where
    // the folder could not be listed whole. Nothing is changed either way. Where the card tells no
    // clusters (to its user, on the kernel's FAT driver), a sound item that a kill, a crash or a
    // power loss left beside a file whose first bytes it holds looks the same: a whole copy once
    // the file holds its bytes (its write made again), a tone set aside beside the same tone given
    // its name back. It stops every write until the musician deletes it; the card check that the
    // refusal asks for first leaves it as it is, and after that check it shares nothing. Rewrite and
    // ReplaceWithImage ask it themselves. kind: the folder's volume, as the write asked it.
    static bool NeedsCardCheck(int folder, GT::EVolumeKind kind);
    // Whether a hidden item of a song folder (hidden, as the folder lists it) may stand on the
    // clusters of the file other beside it, as a pull inside a rename that only the file layer and
    // the tone clean-up make leaves them: a copy takes the name of the song file it replaces or
    // makes, and a tone set aside leaves the name of its own slot's file. Nothing else of the folder
    // is ever renamed to or from a hidden name. Where the card tells no blocks, only such a pair is
    // compared: another file that happens to hold the same bytes (two tone slots of one sound)
    // would stop every write into the song for good, since a card check finds nothing to mend there.
    static bool MayShareClusters(const std::string& hidden, const std::string& other);
    // The items that the checks of one write refused over (names as the folder lists them), for the
    // editor to name to the musician with the failure: while one lives, each NeedsCardCheck of its
    // thread that answers true leaves its items in the one begun last. Nothing before it, or on
    // another thread, shows in it. The collectors of a thread must end in the reverse order of their
    // beginning, as scope objects on its stack do: each, as it ends, hands the thread back to the one
    // begun before it, so that one begun later that outlived it would, as it ends, hand the thread
    // to a collector that is gone. One ended out of turn stops the program, in every build.
    class StCardCheckItems {
    public:
        StCardCheckItems();
        ~StCardCheckItems();
        StCardCheckItems(const StCardCheckItems&) = delete;
        StCardCheckItems& operator=(const StCardCheckItems&) = delete;
        // Empty where no check refused.
        const std::vector<std::string>& Items() const { return mItems; }

    private:
        friend class UDeviceFile;
        StCardCheckItems* mOuter;
        std::vector<std::string> mItems;
    };

    // Removes from the song folder held open the hidden copies that writes of its files cut off
    // by a kill, a crash or a pulled card left behind: those that begin with the family text
    // every song file begins with, and the empty short names of OwnHiddenNamings (see
    // GT::RemoveLeftoverCopiesAt). Anything else of that naming stays, and so does a copy still
    // held by the writer making it. kind: the folder's volume, as the write asked it.
    static void RemoveLeftoverCopies(int folder, GT::EVolumeKind kind);

    // Test seams. The write pass number pass (1 = the next pass) stops after the given number
    // of bytes: it fails, as a full or pulled device would (eFail), ends the process, as a kill
    // or a crash would (eKill), or stops the process (SIGSTOP) and goes on once it is
    // continued, as a card that stalls holds a write (eStop). A pass writes one whole image.
    enum class EFault { eFail, eKill, eStop };
    static void InjectWriteFault(int pass, std::int64_t bytesBeforeFailure, EFault fault = EFault::eFail);
    // The next write that finds its file locked by another writer stops the process (SIGSTOP)
    // before it waits, so that a test knows it is waiting.
    static void InjectStopAtLockWait();
    // The next rewrite stops the process (SIGSTOP) once its image is built, before it writes
    // and looks at the file again, as a copy the system holds between the two would.
    static void InjectStopBeforeWrite();
    // Moments at which a test's other writer may act, in this process.
    enum class ESeam {
        eEachBuild,         // each time a rewrite has built an image, before it writes it
        eBeforeReplacement, // when ReplaceWithImage begins, before it looks at the destination
        eBeforeToneRemoval, // when the tone clean-up has found a file its own by size and time,
                            // before it moves the file aside
        eToneSetAside       // once the clean-up has moved that file aside, before it reads it
    };
    static void InjectAt(ESeam seam, std::function<void()> other);
    // Runs what a test injected at the seam, if anything.
    static void RunSeam(ESeam seam);
    // Closing the file the next rewrite wrote reports an error, as a network volume may report a
    // late write error there.
    static void InjectCloseFault();
    static void ClearWriteFault();

    // The largest file these functions handle.
    static constexpr std::int64_t kMaxFileSize = 256LL * 1024 * 1024;
};
