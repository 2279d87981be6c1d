// Files dragged from another program onto a framework window, and drops that outlive their
// window.

#include "HostTestSupport.h"

#include <filesystem>

namespace {

struct SDragSource {
    // Starts the drag source at (x, y) offering the URIs; true once it is on the screen.
    bool Start(int x, int y, const std::vector<std::string>& uris)
    {
        std::string command = "/usr/bin/python3 '" + std::string(QX_FIXTURES_DIR) + "/Script/Host/drag-source.py' " +
                              std::to_string(x) + " " + std::to_string(y);
        for (const auto& uri : uris)
            command += " '" + uri + "'";
        pipe = popen(command.c_str(), "r");
        if (pipe == nullptr)
            return false;
        auto ready = std::async(std::launch::async, [this] {
            char line[64] = {};
            return fgets(line, sizeof line, pipe) != nullptr && std::string(line) == "ready\n";
        });
        WaitFor([&ready] { return ready.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60.0);
        return ready.get();
    }
    ~SDragSource() { Finish(); }
    // Waits until the source has quit (its drag ended).
    void Finish()
    {
        if (pipe != nullptr) {
            auto closed = std::async(std::launch::async, [this] { return pclose(pipe); });
            WaitFor([&closed] { return closed.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 90.0);
            closed.get();
            pipe = nullptr;
        }
    }
    FILE* pipe = nullptr;
};

// A press on the source and moves in steps to the point, the button held.
std::string DragOnto(const GT::CPointT<long>& to)
{
    std::string steps = "mousemove 740 640 sleep 0.3 mousedown 1";
    for (int i = 1; i <= 10; ++i) {
        const long x = 740 + (to.x - 740) * i / 10;
        const long y = 640 + (to.y - 640) * i / 10;
        steps += " mousemove " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.05";
    }
    return "xdotool " + steps;
}

// The same, and a release there.
std::string DragTo(const GT::CPointT<long>& to)
{
    return DragOnto(to) + " sleep 0.3 mouseup 1";
}

// A move of one pixel, so that the source hears the window's answer to the drag again, and then
// the release.
constexpr char kMoveAndRelease[] = "xdotool mousemove_relative 1 0 sleep 0.3 mouseup 1";

class Drops : public ::testing::Test {
protected:
    void SetUp() override
    {
        QX_REQUIRE_DISPLAY();
        if (std::system("/usr/bin/python3 -c 'import gi' 2>/dev/null") != 0)
            QX_NEED_MISSING("python3-gi is needed for the drag source");
        ASSERT_TRUE(mF.Build()) << mF.mMonitor;
        ASSERT_TRUE(mF.OpenShown("main"));
        mFolder = std::filesystem::temp_directory_path() / ("qx-drop-" + std::to_string(::getpid()));
        std::filesystem::create_directories(mFolder);
        mFirst = (mFolder / "a song.mid").string();
        mSecond = (mFolder / "take.wav").string();
        std::ofstream(mFirst) << "x";
        std::ofstream(mSecond) << "x";
    }
    void TearDown() override { std::filesystem::remove_all(mFolder); }

    CHostFramework mF;
    std::filesystem::path mFolder;
    std::string mFirst;
    std::string mSecond;
};

TEST_F(Drops, TwoFilesArriveJoinedAndTheFirstIsOfferedWhileDragging)
{
    SDragSource source;
    // The second URI is written with doubled slashes: paths never hold the delimiter.
    const std::string doubled = "file://" + mFolder.string() + "//take.wav";
    ASSERT_TRUE(source.Start(700, 600, {"file://" + mFolder.string() + "/a%20song.mid", doubled}));
    Records().Clear();
    ASSERT_EQ(RunBeside(DragOnto(mF.Screen("main", 60, 50))), 0);
    // Released only once the window has been offered the drag: on a busy machine a release that
    // comes before the window's answer reaches the source ends the drag with no drop.
    EXPECT_TRUE(WaitFor([&] { return Records().Has("recorder: drop 1 file:" + mFirst); })) << Records().Text();
    ASSERT_EQ(RunBeside(kMoveAndRelease), 0);
    const std::string dropped = "recorder: drop 0 file:" + mFirst + "////" + mSecond;
    EXPECT_TRUE(WaitFor([&] { return Records().Has(dropped); })) << Records().Text();
}

TEST_F(Drops, ADragWithAnythingButLocalFilesIsRefused)
{
    SDragSource source;
    ASSERT_TRUE(source.Start(700, 600, {"file://" + mFirst, "http://example.invalid/x.mid"}));
    Records().Clear();
    ASSERT_EQ(RunBeside(DragTo(mF.Screen("main", 60, 50))), 0);
    // Let the source's drag end, then nothing may have reached the panel.
    source.Finish();
    for (const auto& line : Records().lines)
        EXPECT_EQ(line.rfind("recorder: drop", 0), std::string::npos) << line;
}

TEST(DropsAfterClose, ADropForAWindowThatClosedReachesNothing)
{
    QX_REQUIRE_DISPLAY();
    CHostFramework f;
    ASSERT_TRUE(f.Build()) << f.mMonitor;
    ASSERT_TRUE(f.OpenShown("main"));
    Records().Clear();
    Platform::Ui::SDropEvent drop;
    drop.x = 10;
    drop.y = 10;
    drop.paths = {"/tmp/one.mid"};
    drop.allFiles = true;
    f.Root("main")->GetWindow()->OnDrop(drop);
    f.Root("main")->Close();
    Platform::Ui::ProcessPending();
    EXPECT_TRUE(Records().lines.empty()) << Records().Text();
    // An open window gets its drop once the loop runs.
    ASSERT_TRUE(f.OpenShown("main"));
    f.Root("main")->GetWindow()->OnDrop(drop);
    EXPECT_TRUE(WaitFor([] { return Records().Has("recorder: drop 0 file:/tmp/one.mid"); })) << Records().Text();
}

}  // namespace
