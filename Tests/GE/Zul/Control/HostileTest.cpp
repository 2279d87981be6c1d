// Every control at once from a script, driven by a sweep of input records and value changes,
// and every control kind given hostile attributes: each is either refused with a line on the
// monitor or builds and survives input and drawing.

#include "ControlTestSupport.h"

#include "GE/Zul/FrameWork/ZulMidiMan.h"

#include <gtest/gtest.h>

namespace {

// Every kind of record at many points, then a draw of the whole panel.
void Drive(CControlFramework& f)
{
    for (long y = -10; y < 500; y += 7) {
        for (long x = -10; x < 660; x += 13) {
            f.Mouse(CZulMouseInfo::TypePress, x, y, (x / 13) % 4);
            f.Mouse(CZulMouseInfo::TypeMove, x + 3, y + 50);
            f.Tick(60);
            f.Mouse(CZulMouseInfo::TypeRelease, x + 3, y + 50);
            f.Wheel(x, y, (x % 2 != 0 ? 1.0 : -1.0) * 3000.0);
        }
    }
    for (int code = 256; code <= 271; ++code) {
        CZulKeyInfo key;
        key.mKeyCode = code;
        f.Root().HandleKey(&key);
        f.Tick(300);
        key.mType = CZulKeyInfo::TypeUp;
        f.Root().HandleKey(&key);
    }
    CFakeDrawInfo draw;
    f.Root().Draw(&draw);
}

bool BuildAll(CControlFramework& f, const std::string& panel)
{
    InstallZulMidi(*f.mZul);
    return f.Build(ReadViewFixture("Controls/Base.xml") + panel) && f.mViews->OpenRootPanel("main");
}

} // namespace

TEST(AllControls, BuildFromTheScriptAndSurviveASweepOfInput)
{
    CControlFramework f;
    f.mMenu.mAnswer = 12;
    f.mEdit.mTyped = "42";
    ASSERT_TRUE(BuildAll(f, ReadViewFixture("Controls/AllControls.xml"))) << f.mMonitor;
    EXPECT_EQ(f.mMonitor, "");
    Drive(f);
    for (long i = 0; i < 128; i += 9) {
        for (const char* value : {"vs.c.n", "gs.g.level", "gs.g.position", "gs.g.direction", "gs.g.cl", "gs.g.cu",
                                  "ls.l.wave", "ls.l.rate", "ls.l.mode", "lr.list.end", "lr.list.top"}) {
            f.Change(value, i);
        }
        CFakeDrawInfo draw;
        f.Root().Draw(&draw);
    }
    EXPECT_GT(f.mMenu.mCount, 0);
    EXPECT_GT(f.mEdit.mCount, 0);
}

TEST(AllControls, HostileAttributesAreRefusedOrSurvived)
{
    const std::string all = ReadViewFixture("Controls/AllControls.xml");
    // Attribute texts to put in the place of every attribute of the script in turn.
    const char* hostile[] = {"", "-1", "0", "-2147483648", "99999999999999999999", "0,0,0,0", "-5,-5,x"};
    std::size_t at = 0;
    int refused = 0;
    int built = 0;
    while ((at = all.find("</", at)) != std::string::npos) {
        const std::size_t open = all.rfind('>', at - 1);
        const std::size_t tagStart = all.rfind('<', open);
        const std::string tag = all.substr(tagStart + 1, open - tagStart - 1);
        if (tag == "type" || tag == "name" || tag.find('/') != std::string::npos ||
            all.compare(at + 2, tag.size(), tag) != 0) {
            ++at;
            continue;
        }
        for (const char* text : hostile) {
            std::string script = all;
            script.replace(open + 1, at - open - 1, text);
            CControlFramework f;
            if (BuildAll(f, script)) {
                ++built;
                f.mMenu.mAnswer = 3;
                f.mEdit.mTyped = text;
                for (long x = -10; x < 660; x += 97) {
                    for (long y = -10; y < 500; y += 79) {
                        f.Mouse(CZulMouseInfo::TypePress, x, y);
                        f.Mouse(CZulMouseInfo::TypeMove, x + 5, y + 5);
                        f.Tick(100);
                        f.Mouse(CZulMouseInfo::TypeRelease, x + 5, y + 5);
                        f.Wheel(x, y, 2000.0);
                    }
                }
                CFakeDrawInfo draw;
                f.Root().Draw(&draw);
            } else {
                ++refused;
                EXPECT_FALSE(f.mMonitor.empty()) << tag << " = " << text;
            }
        }
        ++at;
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(built, 0);
}
