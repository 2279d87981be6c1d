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
//   qx_card_write tone SONG_FOLDER WAVE        WAVE loaded as the tone of note 40 of kit 1, which
//                                              plays a song tone of its own: its tone file is
//                                              written anew
//   qx_card_write check SONG_FOLDER [SLOT...]  only reads; with slots, fails unless each holds its
//                                              test pattern
//
// SONG_FOLDER "-" reads song folders from standard input, one a line, and makes the write on each
// in a process of its own, each line of output led by its folder: a kernel that runs programs
// slowly (user-mode Linux) starts the program once for them all.
//
// Options before the write: --song-name NAME (default "RICH ONE"), --preset FILE (default the
// build's preset waves). Right when the library's call returns, before anything else, the
// command in $QX_AT_RETURN runs (through sh), if set. Prints what happened and, on failure,
// errno's name; the exit status is 0 only when the library reported success (2: the song could
// not be read; 3: bad arguments).

#include "General/Com/Preset.h"
#include "General/Com/Song.h"
#include "General/Verso/QXImporter.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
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

// Runs $QX_AT_RETURN, keeping errno as the library left it.
void AtReturn()
{
    const int saved = errno;
    if (const char* command = std::getenv("QX_AT_RETURN"); command != nullptr && *command != '\0') {
        if (std::system(command) != 0) {
            std::fprintf(stderr, "qx_card_write: QX_AT_RETURN failed: %s\n", command);
        }
    }
    errno = saved;
}

int Usage()
{
    std::fprintf(stderr, "usage: qx_card_write [--song-name NAME] [--preset FILE] "
                         "pattern|arrange|kit|tone|check SONG_FOLDER [SLOT | WAVE | SLOT...]\n");
    return kUsage;
}

// Reads the song in folder and makes the write what names on it; the tool's exit status.
int WriteOne(const CPreset& preset, const std::string& songName, const std::string& what, const std::string& given,
             const std::vector<std::string>& rest)
{
    // The editor names song folders by absolute paths, which the library's room checks need.
    std::string folder = std::filesystem::absolute(given).lexically_normal().string();
    if (folder.back() != '/') {
        folder += '/';
    }
    CSong song(preset);
    CSong::CInfo info;
    info.SetFolderPath(folder);
    info.SetName(songName);
    std::string unreadable;
    errno = 0;
    if (!song.Read(info, &unreadable)) {
        std::printf("read: failed%s%s: %s\n", unreadable.empty() ? "" : " at ", unreadable.c_str(),
                    ErrnoText(errno).c_str());
        return kReadFailed;
    }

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
    } else if (what == "kit") {
        CDrumKit kit = song.GetDrumKits()[0];
        kit.GetKitNote(88)->mPan = 3;
        if (!kit.ToneToNoAssign(35)) {
            std::printf("kit: note 35 plays no tone to take away\n");
            return kReadFailed;
        }
        description = "kit into slot 1, tone 35 cleaned up";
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
    std::printf("%s: failed: %s\n", description.c_str(), ErrnoText(error).c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    std::string songName = "RICH ONE";
    std::string presetFile = QX_BINARY_DIR "/Script/QXE/qx410wavE.dat";
    std::vector<std::string> args(argv + 1, argv + argc);
    while (args.size() >= 2 && args[0].rfind("--", 0) == 0) {
        if (args[0] == "--song-name") {
            songName = args[1];
        } else if (args[0] == "--preset") {
            presetFile = args[1];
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
    if (args[1] != "-") {
        return WriteOne(preset, songName, what, args[1], std::vector<std::string>(args.begin() + 2, args.end()));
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
        std::printf("%s: ", line.c_str());
        std::fflush(stdout);
        const pid_t child = ::fork();
        if (child == 0) {
            const int result = WriteOne(preset, songName, what, line, std::vector<std::string>(args.begin() + 2, args.end()));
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
