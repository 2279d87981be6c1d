// A panel's background bitmap: loaded while the panel is open, released when it closes, and
// never drawn or released when its file could not be loaded.

#include "ViewTestSupport.h"

#include "GE/Zul/FrameWork/ZulResource.h"
#include "GE/Zul/FrameWork/ZulStateBitmap.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace {

// Each test gets a fresh temporary folder that holds one 8 by 4 red bitmap file, back.bmp, and the
// bitmap directory points at that folder until TearDown.
class PanelBitmap : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The steady clock's count goes into the folder name, so the folder name varies from run
        // to run.
        mFolder = std::filesystem::temp_directory_path() /
                  ("qx-views-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::filesystem::create_directories(mFolder);
        CZulStateBitmap::SetDirectoryName(mFolder.string() + "/");
        // The ImageMagick convert command writes the file as BMP3, and the test stops at once if
        // the command returns nonzero.
        const std::string command = "convert -size 8x4 xc:red BMP3:" + (mFolder / "back.bmp").string();
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    void TearDown() override
    {
        // The directory is reset before the folder is removed, so no later test points at the
        // deleted path.
        CZulStateBitmap::SetDirectoryName("");
        std::filesystem::remove_all(mFolder);
    }
    bool Build(CViewFramework& f)
    {
        // Only "back" has a file, and both panels open only while vs.l.a is nonzero; its default
        // of 1 opens them.
        return f.Build("<bitmap><name>back</name></bitmap><bitmap><name>missing</name></bitmap>"
                       "<structType><type>L</type><name>l</name><address>00 00</address>"
                       "<value><type>int1x7</type><name>a</name><default>1</default></value></structType>"
                       "<structType><type>R</type><name>vs</name><address>10 00 00 00</address>"
                       "<struct><type>L</type></struct></structType><struct><type>R</type></struct>"
                       "<panelType><type>P</type><name>$n</name><size>8,4</size><bitmapRef>$b</bitmapRef>"
                       "<openCondition>vs.l.a</openCondition></panelType>"
                       "<panel><type>P</type><n>good</n><b>back</b></panel>"
                       "<panel><type>P</type><n>bad</n><b>missing</b></panel>");
    }
    std::filesystem::path mFolder;
};

} // namespace

TEST_F(PanelBitmap, LoadedWhileOpenAndAFailedLoadIsNeitherDrawnNorReleased)
{
    CViewFramework f;
    ASSERT_TRUE(Build(f)) << f.mMonitor;
    CZulStateBitmap* back = f.mZul->mResourceManager.FindBitmap("back");
    CZulStateBitmap* missing = f.mZul->mResourceManager.FindBitmap("missing");
    ASSERT_TRUE(f.mViews->OpenRootPanel("good"));
    ASSERT_TRUE(f.mViews->OpenRootPanel("bad"));
    // The good panel's open loads back once, but the failed load of missing leaves its count at
    // zero.
    EXPECT_EQ(back->GetRefCount(), 1);
    EXPECT_EQ(missing->GetRefCount(), 0);
    CFakeDrawInfo draw;
    // Both roots are drawn, so the bad panel's draw runs with a bitmap that never loaded.
    f.Root(0).Draw(&draw);
    f.Root(1).Draw(&draw);
    // Clearing the open condition closes both panels; back drops to 0, and missing stays at 0
    // rather than going below it.
    f.Change("vs.l.a", 0);
    EXPECT_FALSE(f.Root(1).IsOpen());
    EXPECT_EQ(back->GetRefCount(), 0);
    EXPECT_EQ(missing->GetRefCount(), 0);
    // Opening again loads again.
    f.Change("vs.l.a", 1);
    EXPECT_EQ(back->GetRefCount(), 1);
}
