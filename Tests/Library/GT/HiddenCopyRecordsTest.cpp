// Where the records of hidden copies are kept, and which folders are trusted with them. A record
// says a leftover was made under the mount that is still there, so that a sweep may read and
// remove it; one that anyone else could have put there would have a copy whose chain a pulled card
// broke taken for a sound one. So the records live only in a real folder of the user's alone (no
// link, no other owner, no bits for the group or others), in a parent that no one else can
// rename or replace it in: the runtime folder, else /tmp under the user's number.
//
// Each case runs in a child of its own, in a mount namespace of its own with a tmpfs on /tmp, so
// that the host's /tmp and runtime folder are never touched.

#include "Library/GT/Linux/HiddenCopyRecords.h"
#include "Tests/Support/TestNeeds.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A user who is neither the test's nor root.
constexpr uid_t kSomeoneElse = 4321;
constexpr char kRuntime[] = "/tmp/run";
constexpr char kCard[] = "/tmp/card";
constexpr char kFirst[] = ".qx-copy-First0";
constexpr char kSecond[] = ".qx-copy-Second";

std::string RuntimeRecords()
{
    return std::string(kRuntime) + "/qx-hidden-copies";
}

std::string TmpRecords()
{
    return "/tmp/qx-hidden-copies-" + std::to_string(::geteuid());
}

// The folder below /tmp that holds a record for the copy name, links not followed; empty for none.
std::string FolderRecording(const std::string& name)
{
    std::error_code error;
    for (fs::recursive_directory_iterator at("/tmp", error), end; !error && at != end; at.increment(error)) {
        const std::string found = at->path().filename().string();
        if (found.size() > name.size() && found.compare(found.size() - name.size(), name.size(), name) == 0)
            return at->path().parent_path().string();
    }
    return "";
}

// A copy of that name made in the card folder, recorded as made under the records as they stand:
// the folder that then holds its record, empty for none.
std::string RecordCopy(int card, const char* name)
{
    const int fd = ::openat(card, name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    struct stat made {};
    if (fd < 0 || ::fstat(fd, &made) != 0)
        return "(the copy could not be made)";
    ::close(fd);
    GT::Implement::CHiddenCopyRecords::Record(card, made, name);
    return FolderRecording(name);
}

// Runs body in a child with a private tmpfs on /tmp and /tmp its working folder; what it returned,
// or "need: ..." where the child could not have its /tmp.
std::string InOwnTmp(const std::function<std::string()>& body)
{
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return std::string("need: no pipe: ") + std::strerror(errno);
    const pid_t child = ::fork();
    if (child < 0)
        return std::string("need: no fork: ") + std::strerror(errno);
    if (child == 0) {
        ::close(pipe[0]);
        std::string said;
        if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("qxtest", "/tmp", "tmpfs", MS_NOSUID | MS_NODEV, "size=1m,mode=1777") != 0
            || ::chdir("/tmp") != 0)
            said = std::string("need: a tmpfs on /tmp in a mount namespace of the test's own was refused (")
                 + std::strerror(errno) + "); this test needs root";
        else
            said = body();
        (void)!::write(pipe[1], said.data(), said.size());
        ::_exit(0);
    }
    ::close(pipe[1]);
    std::string said;
    char buffer[512];
    for (;;) {
        const ssize_t got = ::read(pipe[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        said.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status))
        said += " (the child ended by signal " + std::to_string(WTERMSIG(status)) + ")";
    return said;
}

void MoveAway(const std::string& records)
{
    ::rename(records.c_str(), (records + ".real").c_str());
}

} // namespace

TEST(HiddenCopyRecordsTest, OnlyAFolderOfTheUsersAloneIsTrustedWithTheRecords)
{
    enum class EMadeIn { eRuntime, eTmp };
    struct Case {
        const char* what;
        EMadeIn madeIn;                   // where the first copy's record is made, while that is sound
        std::function<void()> change;     // what then becomes of the folders
        bool trusted;                     // the first copy is then known as made under this mount
        std::string next;                 // the folder a copy made then is recorded in; empty: none
    };
    const std::string runtime = RuntimeRecords();
    const std::string tmp = TmpRecords();
    const auto setRuntime = [](const char* value) { return [value] { ::setenv("XDG_RUNTIME_DIR", value, 1); }; };
    const Case cases[] = {
        {"the runtime folder as a login makes it, the user's alone", EMadeIn::eRuntime, [] {}, true, runtime},
        {"the runtime folder anyone may write in, sticky as /tmp is", EMadeIn::eRuntime, [] { ::chmod(kRuntime, 01777); },
         true, runtime},
        {"the runtime folder anyone may write in", EMadeIn::eRuntime, [] { ::chmod(kRuntime, 0777); }, false, tmp},
        {"the runtime folder its group may write in", EMadeIn::eRuntime, [] { ::chmod(kRuntime, 0770); }, false, tmp},
        {"the runtime folder someone else's", EMadeIn::eRuntime, [] { (void)!::chown(kRuntime, kSomeoneElse, kSomeoneElse); },
         false, tmp},
        {"no runtime folder named", EMadeIn::eRuntime, [] { ::unsetenv("XDG_RUNTIME_DIR"); }, false, tmp},
        {"an empty runtime folder named", EMadeIn::eRuntime, setRuntime(""), false, tmp},
        {"the runtime folder named by a relative path", EMadeIn::eRuntime, setRuntime("run"), false, tmp},
        {"the runtime folder missing", EMadeIn::eRuntime, [] { ::rename(kRuntime, "/tmp/gone"); }, false, tmp},
        {"the records folder readable by others", EMadeIn::eRuntime, [runtime] { ::chmod(runtime.c_str(), 0755); }, false,
         tmp},
        {"the records folder its group may enter", EMadeIn::eRuntime, [runtime] { ::chmod(runtime.c_str(), 0710); }, false,
         tmp},
        {"the records folder someone else's", EMadeIn::eRuntime,
         [runtime] { (void)!::chown(runtime.c_str(), kSomeoneElse, kSomeoneElse); }, false, tmp},
        {"the records folder a link to a folder of the user's alone", EMadeIn::eRuntime,
         [runtime] {
             MoveAway(runtime);
             (void)!::symlink("qx-hidden-copies.real", runtime.c_str());
         },
         false, tmp},
        {"the records folder a file", EMadeIn::eRuntime,
         [runtime] {
             MoveAway(runtime);
             ::close(::open(runtime.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600));
         },
         false, tmp},
        {"no runtime folder, the one in /tmp the user's alone", EMadeIn::eTmp, [] {}, true, tmp},
        {"no runtime folder, the one in /tmp readable by others", EMadeIn::eTmp, [tmp] { ::chmod(tmp.c_str(), 0755); },
         false, ""},
        {"no runtime folder, the one in /tmp someone else's", EMadeIn::eTmp,
         [tmp] { (void)!::chown(tmp.c_str(), kSomeoneElse, kSomeoneElse); }, false, ""},
        {"no runtime folder, the one in /tmp a link", EMadeIn::eTmp,
         [tmp] {
             MoveAway(tmp);
             (void)!::symlink((tmp + ".real").c_str(), tmp.c_str());
         },
         false, ""},
        {"no runtime folder, and /tmp anyone may write in without the sticky bit", EMadeIn::eTmp,
         [] { ::chmod("/tmp", 0777); }, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string said = InOwnTmp([&]() -> std::string {
            if (::mkdir(kRuntime, 0700) != 0 || ::mkdir(kCard, 0755) != 0)
                return std::string("the folders could not be made: ") + std::strerror(errno);
            if (c.madeIn == EMadeIn::eRuntime)
                ::setenv("XDG_RUNTIME_DIR", kRuntime, 1);
            else
                ::unsetenv("XDG_RUNTIME_DIR");
            const int card = ::open(kCard, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            const std::string made = RecordCopy(card, kFirst);
            const std::string meant = c.madeIn == EMadeIn::eRuntime ? runtime : tmp;
            struct stat records {};
            if (made != meant || ::lstat(meant.c_str(), &records) != 0 || !S_ISDIR(records.st_mode)
                || (records.st_mode & 07777) != 0700 || records.st_uid != ::geteuid())
                return "the first copy's record went to " + (made.empty() ? "none" : made) + ", not to a folder "
                     + meant + " of the user's alone (0700)";
            c.change();
            struct stat first {};
            GT::Implement::CHiddenCopyRecords read;
            const bool trusted = ::fstatat(card, kFirst, &first, 0) == 0 && read.Read(card) && read.Made(kFirst, first);
            const std::string next = RecordCopy(card, kSecond);
            return std::string(trusted ? "trusted" : "not trusted") + ", the next record in "
                 + (next.empty() ? "none" : next);
        });
        if (said.rfind("need: ", 0) == 0)
            QX_NEED_MISSING(said.substr(6));
        EXPECT_EQ(said, std::string(c.trusted ? "trusted" : "not trusted") + ", the next record in "
                            + (c.next.empty() ? "none" : c.next));
    }
}
