// qx_card_write: reads the song in a folder and makes one write into it through the library, as
// the editor does, so that a harness can run that write on a card mounted by a real kernel.
//
//   qx_card_write pattern SONG_FOLDER [SLOT]   the slot's test pattern into pattern slot SLOT (1-100,
//                                              default 5): pattern 11 renamed and lengthened, so
//                                              that the notes of every later slot move along
//   qx_card_write arrange SONG_FOLDER          arrangement 5 renamed, into arrangement slot 3
//   qx_card_write kit SONG_FOLDER              kit 1 with note 88's pan changed and note 35 (the
//                                              only note playing song tone 35) set to no tone,
//                                              into kit slot 1: its clean-up deletes SOUND035.QX0
//   qx_card_write kit-pan SONG_FOLDER PAN      kit 1 with note 88's pan set to PAN (0-127), into kit
//                                              slot 1, whatever its notes play: its clean-up
//                                              deletes the tones that no kit plays any more
//   qx_card_write tone SONG_FOLDER WAVE        WAVE loaded as the tone of note 40 of kit 1, which
//                                              plays a song tone of its own: its tone file is
//                                              written anew
//   qx_card_write tone-reload SONG_FOLDER WAVE_A WAVE_B
//                                              WAVE_A loaded for note 40 as "tone" does, then, in
//                                              the same session, WAVE_B loaded for note 40 again:
//                                              no kit on the card plays the tone WAVE_A became, so
//                                              WAVE_B replaces its file at that slot's name (fails
//                                              when it goes to another slot). $QX_BEFORE_WRITE
//                                              runs between the two loads: the write under test
//                                              is the second
//   qx_card_write check SONG_FOLDER [SLOT...]  only reads; with slots, fails unless each holds its
//                                              test pattern
//
// SONG_FOLDER "-" reads song folders from standard input, one a line, and makes the write on each
// in a process of its own, each line of output led by its folder: a kernel that runs programs
// slowly (user-mode Linux) starts the program once for them all. A line may name, after a tab,
// the folder the song is read from (as --song-from does for that folder alone).
//
// Options before the write: --song-name NAME (default "RICH ONE"), --preset FILE (default the
// build's preset waves), --as UID:GID (the song is read and written as that user and group, as
// the card's user on a desktop is; the commands below still run as the caller), --song-from
// FOLDER (the song is read from FOLDER, the write goes into SONG_FOLDER: an editor holds the song
// it read before the card went bad). Right when the library's call returns, before anything else,
// the command in $QX_AT_RETURN runs (through sh), if set. Prints what happened and, on failure,
// errno's name and whether the volume takes writes, whether the editor would say the card is
// damaged (which the kernel turned read-only, told from a card mounted read-only), and the items a
// card check found that the write refused for (the names the editor tells the musician); the exit
// status is 0 only when the library reported success (2: the song could not be read; 3: bad
// arguments).

#include "General/Com/Preset.h"
#include "General/Com/Song.h"
#include "General/Verso/DeviceFile.h"
#include "General/Verso/QXImporter.h"
#include "Library/GT/Com/FileSystemAbstract.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <grp.h>
#include <string>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kReadFailed = 2;
constexpr int kUsage = 3;

std::string ErrnoText(int error)
{
    const char* name = strerrorname_np(error);
    return std::string(name != nullptr ? name : std::to_string(error).c_str()) + " (" + std::strerror(error) + ")";
}

// The pattern a write into slot (1-based) puts there: pattern 11 under the slot's name, with
// notes added so that it is longer than any slot's pattern of the rich song.
bool SlotTestPattern(const CSong& song, int slot, CPattern& pattern)
{
    pattern = song.GetPatterns()[10];
    char name[9];
    std::snprintf(name, sizeof name, "SLOT %03d", slot);
    pattern.SetName(name);
    CPattern::EError error;
    for (std::uint32_t tick = 0; tick < 768; tick += 24) {
        if (!pattern.AddNoteByEdit(SEQNote{tick, 6, static_cast<std::uint8_t>(36 + slot % 8), 90}, error)) {
            return false;
        }
    }
    return true;
}

// Runs the command in the environment variable through sh as the caller (root, when the write
// runs as another user: marking a recording takes it), keeping errno as the library left it.
void RunHook(const char* variable)
{
    const int saved = errno;
    if (const char* command = std::getenv(variable); command != nullptr && *command != '\0') {
        std::fflush(stdout);
        const pid_t child = ::fork();
        if (child == 0) {
            uid_t real = 0;
            uid_t effective = 0;
            uid_t kept = 0;
            if (::getresuid(&real, &effective, &kept) == 0 && kept != effective) {
                gid_t realGroup = 0;
                gid_t effectiveGroup = 0;
                gid_t keptGroup = 0;
                if (::setresuid(kept, kept, kept) != 0 || ::getresgid(&realGroup, &effectiveGroup, &keptGroup) != 0
                    || ::setresgid(keptGroup, keptGroup, keptGroup) != 0) {
                    std::_Exit(126);
                }
            }
            ::execl("/bin/sh", "sh", "-c", command, static_cast<char*>(nullptr));
            std::_Exit(127);
        }
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "qx_card_write: %s failed: %s\n", variable, command);
        }
    }
    errno = saved;
}

void AtReturn()
{
    RunHook("QX_AT_RETURN");
}

// Becomes the user and group given as UID:GID for what is read and written, keeping the
// caller's user as the saved one so that the hooks can still run as the caller.
bool BecomeUser(const std::string& who)
{
    unsigned long user = 0;
    unsigned long group = 0;
    char rest = 0;
    if (std::sscanf(who.c_str(), "%lu:%lu%c", &user, &group, &rest) != 2 || user > 0xFFFFFFFEUL || group > 0xFFFFFFFEUL) {
        errno = EINVAL;
        return false;
    }
    const uid_t caller = ::geteuid();
    const gid_t callerGroup = ::getegid();
    return ::setgroups(0, nullptr) == 0
        && ::setresgid(static_cast<gid_t>(group), static_cast<gid_t>(group), callerGroup) == 0
        && ::setresuid(static_cast<uid_t>(user), static_cast<uid_t>(user), caller) == 0;
}

// The song held by an editor that read it before its folder went bad: read from one folder,
// written into another.
class CHeldSong : public CSong {
public:
    using CSong::CSong;
    void MoveTo(const std::string& folder) { mInfo.SetFolderPath(folder); }
};

// Whether the volume takes writes, asked of the folder or, where the kernel refuses the folder
// itself (a damaged one), of the nearest folder above it that it answers for.
std::string VolumeText(const std::string& folder)
{
    std::filesystem::path asked = std::filesystem::path(folder).lexically_normal();
    struct statvfs volume {};
    while (asked.has_relative_path() && ::statvfs(asked.c_str(), &volume) != 0) {
        asked = asked.parent_path();
    }
    switch (GT::GetVolumeWrites(asked.string())) {
    case GT::EVolumeWrites::eTaken:
        return "the volume takes writes";
    case GT::EVolumeWrites::eMountedReadOnly:
        return "the volume was mounted read-only";
    case GT::EVolumeWrites::eTurnedReadOnly:
        return "the volume turned read-only under its mount (a damaged card)";
    }
    return "";
}

int Usage()
{
    std::fprintf(stderr, "usage: qx_card_write [--song-name NAME] [--preset FILE] [--as UID:GID] [--song-from FOLDER] "
                         "pattern|arrange|kit|kit-pan|tone|tone-reload|check SONG_FOLDER [SLOT | PAN | WAVE | WAVE WAVE | "
                         "SLOT...]\n");
    return kUsage;
}

// Reads the song in folder and makes the write what names on it; the tool's exit status.
int WriteOne(const CPreset& preset, const std::string& songName, const std::string& what, const std::string& given,
             const std::string& songFrom, const std::vector<std::string>& rest)
{
    // The editor names song folders by absolute paths, which the library's room checks need.
    const auto absolute = [](const std::string& path) {
        std::string folder = std::filesystem::absolute(path).lexically_normal().string();
        return folder.back() == '/' ? folder : folder + '/';
    };
    const std::string folder = absolute(given);
    CHeldSong song(preset);
    CSong::CInfo info;
    info.SetFolderPath(songFrom.empty() ? folder : absolute(songFrom));
    info.SetName(songName);
    std::string unreadable;
    errno = 0;
    if (!song.Read(info, &unreadable)) {
        std::printf("read: failed%s%s: %s\n", unreadable.empty() ? "" : " at ", unreadable.c_str(),
                    ErrnoText(errno).c_str());
        return kReadFailed;
    }
    song.MoveTo(folder);
    // As the editor asks it as a write begins, to tell a damaged card from a failed write, and
    // takes the items a card check of this write refuses over.
    const GT::EVolumeWrites atStart = GT::GetVolumeWrites(folder);
    const UDeviceFile::StCardCheckItems checked;

    bool done = false;
    std::string description;
    if (what == "pattern") {
        const int slot = !rest.empty() ? std::atoi(rest[0].c_str()) : 5;
        CPattern pattern;
        if (slot < 1 || slot > 100 || !SlotTestPattern(song, slot, pattern)) {
            return Usage();
        }
        description = "pattern into slot " + std::to_string(slot);
        errno = 0;
        done = song.WritePattern(slot - 1, pattern);
        AtReturn();
    } else if (what == "arrange") {
        CArrange arrange = song.GetArranges()[4];
        arrange.SetName("ARRANGED");
        description = "arrangement into slot 3";
        errno = 0;
        done = song.WriteArrange(2, arrange);
        AtReturn();
    } else if (what == "kit" || what == "kit-pan") {
        CDrumKit kit = song.GetDrumKits()[0];
        if (what == "kit-pan") {
            const int pan = !rest.empty() ? std::atoi(rest[0].c_str()) : -1;
            if (pan < 0 || pan > 127) {
                return Usage();
            }
            kit.GetKitNote(88)->mPan = static_cast<unsigned char>(pan);
            description = "kit into slot 1, note 88's pan " + std::to_string(pan);
        } else {
            kit.GetKitNote(88)->mPan = 3;
            if (!kit.ToneToNoAssign(35)) {
                std::printf("kit: note 35 plays no tone to take away\n");
                return kReadFailed;
            }
            description = "kit into slot 1, tone 35 cleaned up";
        }
        bool kitWritten = false;
        CSong::SRefusedTone refused;
        errno = 0;
        done = song.WriteDrumKit(0, kit, &kitWritten, &refused);
        AtReturn();
        if (!done) {
            description += kitWritten ? " (the kit was written, its clean-up failed)" : " (the kit was not written)";
        }
        if (refused.mWhy == CSong::SRefusedTone::EWhy::eTaken) {
            description += " (taken: " + refused.mFile + ")";
        } else if (refused.mWhy == CSong::SRefusedTone::EWhy::eNotHeld) {
            description += " (not held whole: " + refused.mFile + ")";
        }
    } else if (what == "tone") {
        if (rest.empty()) {
            return Usage();
        }
        CDrumKit kit = song.GetDrumKits()[0];
        description = "tone " + rest[0] + " loaded for note 40";
        errno = 0;
        done = CQXImporter::ImportWave(rest[0], 40, kit, song);
        AtReturn();
        if (done) {
            const CDrumKit::CNote* note = kit.GetKitNote(40);
            description += ", now song tone " + std::to_string(note->mToneNumber);
        }
    } else if (what == "tone-reload") {
        if (rest.size() < 2) {
            return Usage();
        }
        CDrumKit kit = song.GetDrumKits()[0];
        if (!CQXImporter::ImportWave(rest[0], 40, kit, song)) {
            std::printf("tone %s loaded for note 40: failed before the write under test: %s\n", rest[0].c_str(),
                        ErrnoText(errno).c_str());
            return kReadFailed;
        }
        const int first = kit.GetKitNote(40)->mToneNumber;
        RunHook("QX_BEFORE_WRITE");
        description = "tone " + rest[1] + " loaded for note 40 over song tone " + std::to_string(first);
        errno = 0;
        done = CQXImporter::ImportWave(rest[1], 40, kit, song);
        AtReturn();
        if (done && kit.GetKitNote(40)->mToneNumber != first) {
            description += ", went to song tone " + std::to_string(kit.GetKitNote(40)->mToneNumber) + " instead";
            errno = 0;
            done = false;
        }
    } else if (what == "check") {
        done = true;
        description = "read";
        for (const std::string& slotText : rest) {
            const int slot = std::atoi(slotText.c_str());
            CPattern pattern;
            if (slot < 1 || slot > 100 || !SlotTestPattern(song, slot, pattern)) {
                return Usage();
            }
            // The name alone would not show a slot whose notes another write moved wrongly.
            const CPattern& read = song.GetPatterns()[static_cast<std::size_t>(slot - 1)];
            if (read.GetName() != pattern.GetName() || read.GetNotes() != pattern.GetNotes()
                || read.GetTimeSignature() != pattern.GetTimeSignature() || read.GetMeasure() != pattern.GetMeasure()) {
                done = false;
                description += ", slot " + std::to_string(slot) + " does not hold its test pattern";
            }
        }
    } else {
        return Usage();
    }

    const int error = errno;
    if (done) {
        std::printf("%s: done\n", description.c_str());
        return 0;
    }
    std::string found;
    if (error == EUCLEAN) {
        for (const std::string& item : checked.Items()) {
            found += (found.empty() ? "; the card check found: " : ", ") + item;
        }
    }
    std::printf("%s: failed: %s; %s%s%s\n", description.c_str(), ErrnoText(error).c_str(), VolumeText(folder).c_str(),
                GT::FailedOnDamagedVolume(folder, atStart, error) ? "; the editor says the card is damaged" : "",
                found.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    std::string songName = "RICH ONE";
    std::string presetFile = QX_BINARY_DIR "/Script/QXE/qx410wavE.dat";
    std::string user;
    std::string songFrom;
    std::vector<std::string> args(argv + 1, argv + argc);
    while (args.size() >= 2 && args[0].rfind("--", 0) == 0) {
        if (args[0] == "--song-name") {
            songName = args[1];
        } else if (args[0] == "--preset") {
            presetFile = args[1];
        } else if (args[0] == "--as") {
            user = args[1];
        } else if (args[0] == "--song-from") {
            songFrom = args[1];
        } else {
            return Usage();
        }
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.size() < 2) {
        return Usage();
    }
    const std::string& what = args[0];
    CPreset preset;
    if (!preset.Load(presetFile)) {
        std::fprintf(stderr, "qx_card_write: the preset waves %s could not be read\n", presetFile.c_str());
        return kReadFailed;
    }
    if (!user.empty() && !BecomeUser(user)) {
        std::fprintf(stderr, "qx_card_write: could not become %s: %s\n", user.c_str(), ErrnoText(errno).c_str());
        return kUsage;
    }
    if (args[1] != "-") {
        return WriteOne(preset, songName, what, args[1], songFrom, std::vector<std::string>(args.begin() + 2, args.end()));
    }

    // Many folders: each written in a process of its own, forked once the presets are read, so
    // that no folder's write sees what another left in the library's memory; one at a time, so
    // that their lines do not mix.
    int status = 0;
    std::string line;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, stdin) != nullptr) {
        line = buffer;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
            line.pop_back();
        }
        if (line.empty()) {
            continue;
        }
        std::string from = songFrom;
        if (const std::size_t tab = line.find('\t'); tab != std::string::npos) {
            from = line.substr(tab + 1);
            line.erase(tab);
        }
        std::printf("%s: ", line.c_str());
        std::fflush(stdout);
        const pid_t child = ::fork();
        if (child == 0) {
            const int result = WriteOne(preset, songName, what, line, from, std::vector<std::string>(args.begin() + 2, args.end()));
            std::fflush(stdout);
            std::_Exit(result);
        }
        int wait = 0;
        if (child < 0 || ::waitpid(child, &wait, 0) != child || !WIFEXITED(wait)) {
            std::printf("the write's process ended without a status\n");
            status = 1;
        } else if (WEXITSTATUS(wait) != 0) {
            status = 1;
        }
        std::fflush(stdout);
    }
    return status;
}
