// The framework root's diagnostic listings: each manager's own listing under its heading, and
// the absolute names of the parameters and then of the views.

#include "ViewTestSupport.h"

#include "GE/Zul/FrameWork/ZulMidiMan.h"

#include <gtest/gtest.h>

namespace {

// One MIDI input and one MIDI output, so the MIDI manager has entries to list.
const char kMidi[] = "<midiIn><name>keys</name></midiIn>"
                     "<midiOut><name>synth</name><modelID>00 41</modelID><addressSize>2</addressSize></midiOut>";

// Where `line` starts in `text`, or npos.
std::size_t Find(const std::string& text, const std::string& line)
{
    return text.find(line);
}

} // namespace

TEST(ZulRoot, TheDumpHoldsEachManagersListingUnderItsHeading)
{
    CViewFramework f;
    InstallZulMidi(*f.mZul);
    ASSERT_TRUE(f.Build(ReadViewFixture("Views/Views.xml") + kMidi)) << f.mMonitor;
    std::string dump;
    CRecordingOut out(&dump);
    // Dump writes every manager's listing into the dump string through CRecordingOut.
    f.mZul->Dump(out);

    const std::size_t buffers = Find(dump, "<!-- buffer manager -->\n");
    const std::size_t midi = Find(dump, "<!-- MIDI manager -->\n");
    const std::size_t views = Find(dump, "<!-- view manager -->\n");
    const std::size_t resources = Find(dump, "<!-- resource manager -->\n");
    ASSERT_NE(buffers, std::string::npos) << dump;
    ASSERT_NE(resources, std::string::npos) << dump;
    // Only the buffer and resource headings are checked against npos. This chain of ASSERT_LT
    // still proves the MIDI and view headings were found, because each must lie below a position
    // that was found.
    ASSERT_LT(buffers, midi);
    ASSERT_LT(midi, views);
    ASSERT_LT(views, resources);

    // Each manager's own lines, in its own section.
    struct Case {
        const char* mLine;
        std::size_t mFrom;
        std::size_t mTo;
    };
    const Case cases[] = {
        {"<!-- MIDI inputs -->\n", midi, views},
        {"keys, venderId=", midi, views},
        {"<!-- MIDI outputs -->\n", midi, views},
        {"synth, venderId=", midi, views},
        {"modelId=00 41 , addressSize=2\n", midi, views},
        {"<!-- root panels -->\n", views, resources},
        {"main.pageB.level, position=130 20, size=20 60, ", views, resources},
        {"openCondition=vs.common.page,1,==\n", views, resources},
    };
    // A missing line is npos. That passes EXPECT_GT but fails EXPECT_LT, because every mTo is a
    // position that was found.
    for (const Case& c : cases) {
        const std::size_t at = Find(dump, c.mLine);
        EXPECT_GT(at, c.mFrom) << c.mLine << "\n" << dump;
        EXPECT_LT(at, c.mTo) << c.mLine << "\n" << dump;
    }
}

TEST(ZulRoot, TheAbsoluteNamesListTheParametersAndThenTheViews)
{
    CViewFramework f;
    ASSERT_TRUE(f.Build(ReadViewFixture("Views/Views.xml"))) << f.mMonitor;
    std::string names;
    CRecordingOut out(&names);
    f.mZul->DumpAbsoluteName(out);
    // Parameters appear as bare names, each on its own line.
    const std::size_t value = Find(names, "vs.common.tempo\n");
    ASSERT_NE(value, std::string::npos) << names;
    for (const char* view : {"main\n", "main.pageB\n", "main.pageB.level\n", "main.switchPanel.inner.caption\n"}) {
        // Each view name is preceded by a space and must come after the parameter's line.
        const std::size_t at = Find(names, std::string(" ") + view);
        EXPECT_NE(at, std::string::npos) << view << "\n" << names;
        EXPECT_GT(at, value) << view;
    }
}
