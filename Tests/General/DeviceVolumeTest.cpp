// What a write takes its volume for, and where its hidden copy's directory entry lies: on a
// tmpfs, and on a card image under a real kernel's vfat driver mounted as a desktop mounts it
// (flush), mounted dirsync and mounted sync. A card check keeps the clusters that a pulled rename
// leaves on two entries for the entry it meets first, so on every mount the copy's entry must lie
// behind the song file's, however many free entries the folder has before the song file.

#include "RunCommand.h"
#include "SongFixture.h"
#include "TestSupport.h"

#include "General/Verso/DeviceFile.h"
#include "General/Verso/DeviceVolume.h"
#include "Tests/Support/TestNeeds.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The folder's entries in the order the folder holds them.
std::vector<std::string> EntriesInOrder(const fs::path& folder)
{
    std::vector<std::string> names;
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) {
        return names;
    }
    while (const struct dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    ::closedir(listing);
    return names;
}

GT::EVolumeKind KindOf(const fs::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const CDeviceVolume volume(fd);
    ::close(fd);
    return volume.Kind();
}

bool ChangeLastByte(const std::vector<unsigned char>& bytes, std::vector<unsigned char>& image)
{
    image = bytes;
    if (!image.empty()) {
        image.back() ^= 0x5a;
    }
    return !image.empty();
}

const char* NameOf(GT::EVolumeKind kind)
{
    switch (kind) {
    case GT::EVolumeKind::eKernelFat:
        return "fat";
    case GT::EVolumeKind::eKernelFatDirSync:
        return "fat-dirsync";
    case GT::EVolumeKind::eKernelFatSync:
        return "fat-sync";
    case GT::EVolumeKind::eOther:
    case GT::EVolumeKind::eUnknown:
        break;
    }
    return "other";
}

} // namespace

// Without the raw device (a desktop's mount, as the card's user) the file layer tells a hidden item
// on a song file's clusters by its bytes; only the song file it can have been renamed onto or from
// counts (UDeviceFile::MayShareClusters says why).
TEST(DeviceVolume, ACardCheckIsAskedForOnlyWhereAHiddenItemCanShareTheFileItLooksLike)
{
    struct Case {
        const char* hidden;
        const char* alike; // the file of the same bytes and time beside it
        bool check;
    };
    const Case cases[] = {
        {".qx-gone-028-Ab3xYz", "SOUND027.QX0", false},
        {".qx-gone-027-Ab3xYz", "SOUND027.QX0", true},
        {".qx-copy-Ab3x", "PATTERN.QX0", true},
        {".qx-copy-Ab3x", "DRUMKIT.QX0", true},
        {".qx-copy-Ab3x", "SOUND027.QX0", true},
        {".qx-copy-Ab3x", "NOTES.TXT", false},
    };
    QxTest::CTempFolder temp;
    // A tmpfs tells no blocks, as the kernel's FAT driver does not to the card's user.
    const QxTest::StTmpfs card(temp.Path() / "card", "size=1m");
    if (card.Error() != 0) {
        QX_NEED_MISSING("mounting a tmpfs was refused (" << std::strerror(card.Error()) << ")");
    }
    const fs::path song = card.Path();
    const std::string bytes(3000, 't');
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.hidden) + " beside " + c.alike);
        for (const char* name : {c.hidden, c.alike}) {
            std::ofstream(song / name, std::ios::binary) << bytes;
            const struct timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, (song / name).c_str(), times, 0), 0);
        }
        const int folder = ::open(song.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(folder, 0);
        errno = 0;
        const UDeviceFile::StCardCheckItems checked;
        EXPECT_EQ(UDeviceFile::NeedsCardCheck(folder, GT::EVolumeKind::eKernelFat), c.check);
        EXPECT_EQ(checked.Items(), c.check ? std::vector<std::string>{c.hidden} : std::vector<std::string>());
        if (c.check) {
            EXPECT_EQ(errno, EUCLEAN);
        }
        ::close(folder);
        fs::remove(song / c.hidden);
        fs::remove(song / c.alike);
    }
}

// The collectors of a thread hand it back to the one begun before them as they end: one ended
// while a collector begun after it lives would leave the thread pointing at a collector that is
// gone, and is stopped.
TEST(DeviceVolume, ACardCheckCollectorEndedBeforeOneBegunAfterItStops)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            auto outer = std::make_unique<UDeviceFile::StCardCheckItems>();
            const UDeviceFile::StCardCheckItems inner;
            outer.reset();
        },
        "a card check collector ended while one begun after it on its thread still lives");
}

// The kernel's FAT driver shows an item whose long name a pull took off the card by the short name
// it made up: only the card tells those (the card tests); what each may share is told here.
TEST(DeviceVolume, AnAliasLeftOfAHiddenNameMaySharePerhapsAnySongFileOfItsKind)
{
    struct Case {
        const char* hidden;
        const char* other;
        bool may;
    };
    const Case cases[] = {
        // A tone set aside, of a slot the alias no longer says.
        {"QX-GON~1", "SOUND027.QX0", true},
        {"QX-GON~1", "ARRANGE2.QX0", false},
        {"QX-GON~1", "NOTES.TXT", false},
        {"QX-GONE-", "SOUND027.QX0", true},
        {"QX-GONE-", "PATTERN.QX0", false},
        // A copy, or a hidden name of the hashed form: any song file.
        {"QX-COP~1", "ARRANGE2.QX0", true},
        {"QXF0D1~8", "DRUMKIT.QX0", true},
        {"QX-COP~1", "SOUND199.QX0", true},
        {"QX-COP~1", "SOUND200.QX0", false},
        {"QX-COP~1", "NOTES.TXT", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UDeviceFile::MayShareClusters(c.hidden, c.other), c.may) << c.hidden << " and " << c.other;
    }
}

TEST(DeviceVolume, AFolderOffTheCardIsNoFatCard)
{
    QxTest::CTempFolder temp;
    EXPECT_STREQ(NameOf(KindOf(temp.Path())), "other");
}

TEST(DeviceVolumeOnVfat, TheMountTellsTheKindAndTheCopyLiesBehindTheSongFile)
{
    struct Case {
        const char* options;
        const char* kind;
    };
    const Case cases[] = {
        {"shortname=mixed,utf8=1,showexec,flush", "fat"},
        {"shortname=mixed,utf8=1,showexec,flush,dirsync", "fat-dirsync"},
        {"shortname=mixed,utf8=1,showexec,sync", "fat-sync"},
    };
    // Files with long names (four entries each) before the song file, removed inside before the
    // write: more free entries in front of it than a bounded number of tries would fill.
    constexpr int kSpacers = 12;
    if (const char* inside = std::getenv("QX_VFAT_CASE")) {
        // Inside the kernel, on the card it mounted: report what the write saw, for the host.
        const Case& c = cases[std::atoi(inside)];
        const fs::path folder = fs::path(std::getenv("QX_CARD")) / "SONG";
        // Entries freed before the song file: a copy made by first fit would take them.
        for (int i = 0; i < kSpacers; ++i) {
            const fs::path spacer = folder / ("spacer-file-with-a-long-name-" + std::to_string(i));
            ASSERT_TRUE(fs::remove(spacer)) << spacer;
        }
        ::sync();
        std::vector<std::string> seen;
        const auto before = [&](const std::vector<unsigned char>&, UDeviceFile::EHold) {
            seen = EntriesInOrder(folder);
            return true;
        };
        ASSERT_TRUE(UDeviceFile::Rewrite((folder / "PATTERN.QX0").string(), UDeviceFile::kMaxFileSize, ChangeLastByte, before));
        std::ofstream(std::getenv("QX_VFAT_REPORT")) << NameOf(KindOf(folder)) << "\n";
        std::size_t song = seen.size();
        std::size_t copy = seen.size();
        for (std::size_t i = 0; i < seen.size(); ++i) {
            song = seen[i] == "PATTERN.QX0" ? i : song;
            copy = seen[i].rfind(".qx-", 0) == 0 ? i : copy;
        }
        ASSERT_LT(song, seen.size());
        ASSERT_LT(copy, seen.size()) << "no hidden copy beside the file before its rename";
        EXPECT_GT(copy, song) << c.options;
        return;
    }
    const std::string runner = QX_SOURCE_DIR "/Tests/Card/uml_run.py";
    if (!fs::exists(runner)) {
        QX_NEED_MISSING("needs the kernel runner " << runner);
    }
    QX_NEED_TOOLS("mkfs.vfat", "mmd", "mcopy");
    QxTest::CTempFolder temp;
    std::string output;
    ASSERT_EQ(QxTest::RunTool("make_device_folder.py", "'" + temp.Path().string() + "'", &output), 0) << output;
    const fs::path pattern = temp.Path() / "CORVAN/QX0/SONG0001.QX0/PATTERN.QX0";
    // This program, or in the sanitized build its unsanitized twin of these tests.
    const std::string self = QX_IN_TEST_KERNEL_PROGRAM;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.options);
        const fs::path image = temp.Path() / ("card" + std::to_string(i) + ".img");
        const fs::path report = temp.Path() / ("kind" + std::to_string(i));
        std::string make = "export MTOOLS_SKIP_CHECK=1; truncate -s 16M '" + image.string() + "' && mkfs.vfat -F 16 '"
                         + image.string() + "' >/dev/null && mmd -i '" + image.string() + "' ::SONG";
        for (int s = 0; s < kSpacers; ++s) {
            make += " && mcopy -i '" + image.string() + "' '" + pattern.string() + "' ::SONG/spacer-file-with-a-long-name-" + std::to_string(s);
        }
        make += " && mcopy -i '" + image.string() + "' '" + pattern.string() + "' ::SONG/PATTERN.QX0";
        ASSERT_EQ(QxTest::RunCommand(make, &output), 0) << output;
        const int status = QxTest::RunCommand("env QX_VFAT_CASE=" + std::to_string(i) + " QX_VFAT_REPORT='" + report.string()
                                                  + "' python3 '" + runner + "' --card '" + image.string() + "' --mount-options "
                                                  + c.options + " -- '" + self
                                                  + "' --gtest_filter=DeviceVolumeOnVfat.* 2>&1",
                                              &output);
        if (status == 77) {
            QX_NEED_MISSING("the kernel runner cannot run here: " << output);
        }
        ASSERT_EQ(status, 0) << output;
        ASSERT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
        std::string kind;
        std::ifstream(report) >> kind;
        EXPECT_EQ(kind, c.kind);
        ASSERT_EQ(QxTest::RunCommand("MTOOLS_SKIP_CHECK=1 fsck.fat -n '" + image.string() + "' 2>&1", &output), 0) << output;
    }
}
