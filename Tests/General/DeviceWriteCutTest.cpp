// Song writes cut off by a kill, a crash or a pulled card at any moment: on a card that takes one
// 512-byte sector a call, the write is run in a process of its own that is killed right before
// its first, second, ... call that changes a file, until it is no longer killed. After each cut
// every song file of the card is the old file or the new one, whole (a tone file the write deletes
// is there with its old bytes or gone), nothing else the card shows has changed, and the next
// write into the folder leaves no hidden copy behind and lands.

#include "SongFixture.h"
#include "TestSupport.h"

#include "General/Com/BufferedWaveSamples.h"
#include "General/Com/Song.h"
#include "Tests/Support/ShimChanges.h"
#include "Tests/Support/TestNeeds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using QxTest::ReadBytes;

namespace {

// The rich card's current song, which every write goes into.
constexpr const char* kSong = "CORVAN/QX0/SONG0001.QX0";
constexpr const char* kSongName = "RICH ONE";

// One write into a slot of the song as read from its folder; true when it reports success.
struct SSlotWrite {
    // Its test's name.
    const char* name;
    const char* what;
    bool (*write)(CSong& song);
    // The tone file the write's clean-up deletes, or null.
    const char* goneTone;
    // How many tests share its cuts, so that each stays well inside its timeout on a loaded
    // machine: the pattern write copies a file of some 40 KB, one sector a call, about 90 calls;
    // the others make about 10.
    long tests;
};

const SSlotWrite kWrites[] = {
    {"Pattern", "a pattern written into slot 5",
     [](CSong& song) {
         // Longer than the slot's pattern was: the notes of every later slot move along.
         CPattern pattern = song.GetPatterns()[10];
         pattern.SetName("CUT OFF ");
         CPattern::EError error;
         for (std::uint32_t tick = 0; tick < 768; tick += 24) {
             if (!pattern.AddNoteByEdit(SEQNote{tick, 6, 37, 90}, error)) {
                 return false;
             }
         }
         return song.WritePattern(4, pattern);
     },
     nullptr, 3},
    {"Arrange", "an arrangement written into slot 3",
     [](CSong& song) {
         CArrange arrange = song.GetArranges()[4];
         arrange.SetName("CUT OFF ");
         return song.WriteArrange(2, arrange);
     },
     nullptr, 1},
    {"Kit", "a kit written into slot 1 that no longer plays tone 35, which its clean-up deletes",
     [](CSong& song) {
         // Note 35 is the only note of any kit that plays song tone 35. Note 88's record lies in
         // another sector of the file than note 35's.
         CDrumKit kit = song.GetDrumKits()[0];
         kit.GetKitNote(88)->mPan = 3;
         return kit.ToneToNoAssign(35) && song.WriteDrumKit(0, kit);
     },
     "SOUND035.QX0", 1},
};

// Reads the song in folder and runs the write on it.
bool ReadAndWrite(const SSlotWrite& write, const fs::path& folder)
{
    CSong song(QxTest::LoadedPreset());
    CSong::CInfo info;
    info.SetFolderPath(folder.string());
    info.SetName(kSongName);
    return song.Read(info) && write.write(song);
}

// The card's visible files by their paths below it; our hidden copies (".qx-") left out.
using CFiles = std::map<std::string, std::vector<unsigned char>>;

bool IsHiddenCopy(const fs::path& path)
{
    return path.filename().string().rfind(".qx-", 0) == 0;
}

CFiles VisibleFiles(const fs::path& card)
{
    CFiles files;
    for (const auto& entry : fs::recursive_directory_iterator(card)) {
        if (entry.is_regular_file() && !IsHiddenCopy(entry.path())) {
            files[fs::relative(entry.path(), card).string()] = ReadBytes(entry.path());
        }
    }
    return files;
}

std::vector<std::string> HiddenCopies(const fs::path& card)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(card)) {
        if (IsHiddenCopy(entry.path())) {
            names.push_back(fs::relative(entry.path(), card).string());
        }
    }
    return names;
}

// A song file of the song written: its slot files and tone files.
bool IsSongFile(const std::string& path)
{
    static const std::regex songFile(std::string(kSong) + "/(PATTERN|ARRANGE2|DRUMKIT|SOUND[0-9]{3})\\.QX0");
    return std::regex_match(path, songFile);
}

const std::vector<unsigned char>* Find(const CFiles& files, const std::string& path)
{
    const auto found = files.find(path);
    return found == files.end() ? nullptr : &found->second;
}

bool Same(const std::vector<unsigned char>* a, const std::vector<unsigned char>* b)
{
    return a == nullptr || b == nullptr ? a == b : *a == *b;
}

// A file as it is against one it should be: how long each is, and where they first differ.
std::string Against(const std::vector<unsigned char>* now, const std::vector<unsigned char>* other, const char* name)
{
    std::ostringstream text;
    if (other == nullptr) {
        text << "the " << name << " state has no such file";
    } else if (now == nullptr) {
        text << "the " << name << " file has " << other->size() << " bytes";
    } else {
        const auto differ = std::mismatch(now->begin(), now->end(), other->begin(), other->end());
        text << "differs from the " << name << " file (" << other->size() << " bytes) first at byte "
             << (differ.first - now->begin());
    }
    return text.str();
}

// The paths of the files of any of the states.
std::set<std::string> PathsOf(std::initializer_list<const CFiles*> states)
{
    std::set<std::string> paths;
    for (const CFiles* files : states) {
        for (const auto& file : *files) {
            paths.insert(file.first);
        }
    }
    return paths;
}

std::string StateOf(const std::vector<unsigned char>* file)
{
    return file == nullptr ? "absent" : std::to_string(file->size()) + " bytes";
}

// What the card shows now that a cut may not leave: a song file of the song written that is
// neither the old file nor the new one (absent where that state has none), or any other file
// changed; empty when there is none.
std::string Torn(const CFiles& now, const CFiles& old, const CFiles& written)
{
    std::ostringstream torn;
    for (const std::string& path : PathsOf({&now, &old, &written})) {
        const auto* is = Find(now, path);
        const auto* was = Find(old, path);
        const auto* becomes = Find(written, path);
        if (IsSongFile(path)) {
            if (!Same(is, was) && !Same(is, becomes)) {
                torn << "  " << path << " is torn, " << StateOf(is) << ": it " << Against(is, was, "old") << " and "
                     << Against(is, becomes, "new") << "\n";
            }
        } else if (!Same(is, was)) {
            torn << "  " << path << " changed, " << StateOf(is) << ": it " << Against(is, was, "old") << "\n";
        }
    }
    return torn.str();
}

// Where the card's files are not the new ones; empty when they all are.
std::string NotLanded(const CFiles& now, const CFiles& written)
{
    std::ostringstream differs;
    for (const std::string& path : PathsOf({&now, &written})) {
        const auto* is = Find(now, path);
        const auto* becomes = Find(written, path);
        if (!Same(is, becomes)) {
            differs << "  " << path << ", " << StateOf(is) << ": it " << Against(is, becomes, "new") << "\n";
        }
    }
    return differs.str();
}

// The card as it was: everything on it removed, the pristine copy put back.
void PutBack(const fs::path& card, const fs::path& pristine)
{
    for (const auto& entry : fs::directory_iterator(card)) {
        fs::remove_all(entry.path());
    }
    fs::copy(pristine, card, fs::copy_options::recursive);
}

// This test program run again for this test alone, with the variables given besides its own;
// its wait status and what it printed.
struct SRun {
    int status = -1;
    std::string output;
};

SRun RunThisTestAgain(const std::vector<std::string>& variables)
{
    std::vector<std::string> environment = variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        environment.emplace_back(*entry);
    }
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string program = "/proc/" + std::to_string(::getpid()) + "/exe";
    std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    char* argv[] = {program.data(), filter.data(), nullptr};

    SRun run;
    int pipe[2];
    if (::pipe(pipe) != 0) {
        return run;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipe[1], 1);
        ::dup2(pipe[1], 2);
        ::close(pipe[0]);
        ::close(pipe[1]);
        ::execve(argv[0], argv, envp.data());
        ::_exit(127);
    }
    ::close(pipe[1]);
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(pipe[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR)) {
        run.output.append(buffer, static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
    }
    ::close(pipe[0]);
    if (child > 0) {
        ::waitpid(child, &run.status, 0);
    }
    return run;
}

bool WasKilled(int status)
{
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// The card the writes go into: the rich card on a small tmpfs of its own, and a pristine copy of
// it beside.
class DeviceWriteCut : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* which = std::getenv("QX_CUT_WRITE")) {
            // The write itself, in the process the test kills; nothing else is made there.
            std::_Exit(ReadAndWrite(kWrites[std::atoi(which)], std::getenv("QX_CUT_SONG")) ? 0 : 1);
        }
        mTemp = std::make_unique<QxTest::CTempFolder>();
        mCard = std::make_unique<QxTest::StTmpfs>(mTemp->Path() / "card", "size=8m");
        if (mCard->Error() != 0) {
            QX_NEED_MISSING("mounting a tmpfs was refused (" << std::strerror(mCard->Error()) << ")");
        }
        mCardPath = fs::canonical(mCard->Path());
        mPristine = mTemp->Path() / "pristine";
        std::string output;
        ASSERT_EQ(QxTest::RunTool("make_device_folder.py", "'" + mPristine.string() + "' --rich", &output), 0) << output;
    }

    // The card's song files checked by the project's checker, the device's own bytes (header
    // texts, reserved fields) against the pristine song; empty when it accepts them.
    std::string Check() const
    {
        std::string output;
        const int status = QxTest::RunTool("check_song_files.py", "'" + (mCardPath / kSong).string() + "' --original '"
                                                                      + (mPristine / kSong).string() + "'",
                                           &output);
        return status == 0 ? "" : output;
    }

    const QxTest::StWaveCacheCleaner mCleaner;
    std::unique_ptr<QxTest::CTempFolder> mTemp;
    std::unique_ptr<QxTest::StTmpfs> mCard;
    fs::path mCardPath;
    fs::path mPristine;
};

// One test's share of the cuts of a write (its entry of kWrites): the write killed before its call
// share, share + shares, share + 2 * shares, ... (counted from 1), so that the shares of a write
// together cut it before every call.
struct SCutShare {
    std::size_t write;
    long share;
    long shares;
};

void PrintTo(const SCutShare& share, std::ostream* out)
{
    if (share.shares == 1) {
        *out << "every call";
    } else {
        *out << "calls " << share.share << ", " << share.share + share.shares << ", " << share.share + 2 * share.shares
             << ", ...";
    }
}

std::vector<SCutShare> CutShares()
{
    std::vector<SCutShare> shares;
    for (std::size_t write = 0; write < std::size(kWrites); ++write) {
        for (long share = 1; share <= kWrites[write].tests; ++share) {
            shares.push_back({write, share, kWrites[write].tests});
        }
    }
    return shares;
}

std::string ShareName(const ::testing::TestParamInfo<SCutShare>& info)
{
    const SCutShare& share = info.param;
    const std::string name = kWrites[share.write].name;
    return share.shares == 1 ? name : name + std::to_string(share.share) + "of" + std::to_string(share.shares);
}

class DeviceWriteCutShare : public DeviceWriteCut, public ::testing::WithParamInterface<SCutShare> {};

} // namespace

INSTANTIATE_TEST_SUITE_P(EachWrite, DeviceWriteCutShare, ::testing::ValuesIn(CutShares()), ShareName);

TEST_P(DeviceWriteCutShare, AWriteKilledBeforeAnyOfItsCallsLeavesEachSongFileOldOrNew)
{
#ifndef QX_REFUSING_VOLUME_SHIM
    QX_NEED_MISSING("needs the refusing volume shim");
#else
    const fs::path song = mCardPath / kSong;
    const SCutShare& share = GetParam();
    const SSlotWrite& write = kWrites[share.write];
    SCOPED_TRACE(write.what);
    const std::vector<std::string> card = {std::string("LD_PRELOAD=") + QX_REFUSING_VOLUME_SHIM,
                                           "ASAN_OPTIONS=verify_asan_link_order=0", "QX_REFUSE=long-write",
                                           "QX_CARD=" + mCardPath.string(),
                                           "QX_CUT_WRITE=" + std::to_string(share.write), "QX_CUT_SONG=" + song.string()};
    const auto cutAt = [&](long call) {
        std::vector<std::string> variables = card;
        variables.push_back(call > 0 ? "QX_KILL_AT=" + std::to_string(call) : "QX_CHANGES_TELL=1");
        return RunThisTestAgain(variables);
    };

    // The new state is what the write makes uncut; it tells each call it makes.
    PutBack(mCardPath, mPristine);
    const CFiles old = VisibleFiles(mCardPath);
    const SRun whole = cutAt(0);
    ASSERT_TRUE(WIFEXITED(whole.status) && WEXITSTATUS(whole.status) == 0) << "the write uncut: " << whole.output;
    const CFiles written = VisibleFiles(mCardPath);
    ASSERT_TRUE(written != old) << "the write changed the card";
    if (write.goneTone != nullptr) {
        ASSERT_EQ(Find(written, std::string(kSong) + "/" + write.goneTone), nullptr) << "the clean-up deleted " << write.goneTone;
    }
    const std::map<long, std::string> calls = QxTest::ShimChanges(whole.output);
    ASSERT_FALSE(calls.empty()) << "the shim saw the write's calls: " << whole.output;
    ASSERT_EQ(calls.rbegin()->first, static_cast<long>(calls.size())) << "every call told: " << whole.output;

    for (long call = share.share;; call += share.shares) {
        PutBack(mCardPath, mPristine);
        const SRun cut = cutAt(call);
        if (!WasKilled(cut.status)) {
            EXPECT_TRUE(WIFEXITED(cut.status) && WEXITSTATUS(cut.status) == 0) << cut.output;
            EXPECT_GT(call, static_cast<long>(calls.size())) << "the write made as many calls as uncut";
            break;
        }
        if (call > static_cast<long>(calls.size())) {
            ADD_FAILURE() << "killed at call " << call << " of a write that made " << calls.size() << " uncut";
            break;
        }
        const std::string before = "cut before change " + std::to_string(call) + " of " + std::to_string(calls.size())
                                 + " (uncut: " + calls.at(call) + ")";
        const std::string torn = Torn(VisibleFiles(mCardPath), old, written);
        if (!torn.empty()) {
            // A torn card is not written on: what a write builds on it tells nothing more.
            ADD_FAILURE() << before << ":\n" << torn;
            continue;
        }

        // The next write into the folder takes away what the cut left and lands.
        EXPECT_TRUE(ReadAndWrite(write, song)) << "the write after the " << before;
        EXPECT_EQ(HiddenCopies(mCardPath), std::vector<std::string>()) << "left behind after the " << before;
        const std::string landed = NotLanded(VisibleFiles(mCardPath), written);
        EXPECT_TRUE(landed.empty()) << "the write after the " << before << " did not land:\n" << landed;
        EXPECT_EQ(Check(), "") << "after the write that followed the " << before;
    }
#endif
}

// The device's own bytes in the song files (the header texts, bytes 16 to 47, which a card may
// hold otherwise than the editor writes them, and the reserved fields) and each file's mode stay
// as they were through a write of each kind.
TEST_F(DeviceWriteCut, AWriteKeepsTheDevicesOwnBytesAndTheFilesMode)
{
    const fs::path song = mPristine / kSong;
    const char* files[] = {"PATTERN.QX0", "ARRANGE2.QX0", "DRUMKIT.QX0"};
    std::vector<unsigned char> texts(32);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        texts[i] = static_cast<unsigned char>(i == 5 ? 0 : 0xFF - 7 * i);
    }
    for (const char* file : files) {
        std::vector<unsigned char> bytes = ReadBytes(song / file);
        ASSERT_GT(bytes.size(), 48u);
        std::copy(texts.begin(), texts.end(), bytes.begin() + 16);
        QxTest::WriteBytes(song / file, bytes);
        ASSERT_EQ(::chmod((song / file).c_str(), 0640), 0);
    }
    for (const SSlotWrite& write : kWrites) {
        SCOPED_TRACE(write.what);
        PutBack(mCardPath, mPristine);
        const CFiles old = VisibleFiles(mCardPath);
        ASSERT_TRUE(ReadAndWrite(write, mCardPath / kSong));
        EXPECT_TRUE(VisibleFiles(mCardPath) != old) << "the write changed the card";
        for (const char* file : files) {
            const std::vector<unsigned char> bytes = ReadBytes(mCardPath / kSong / file);
            ASSERT_GT(bytes.size(), 48u) << file;
            EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 16, bytes.begin() + 48), texts) << file << ": bytes 16 to 47";
            struct stat status {};
            ASSERT_EQ(::stat((mCardPath / kSong / file).c_str(), &status), 0) << file;
            EXPECT_EQ(status.st_mode & 07777, 0640u) << file;
        }
        EXPECT_EQ(Check(), "");
    }
}
