// The editor's control factory: its keywords before the framework's, the framework's still
// reachable, unknown keywords refused, and registration for the factory's lifetime.

#include "ViewsTestSupport.h"

#include "GE/QXE_Editor/Executable/Com/ControlFactory.h"
#include "GE/QXE_Editor/Executable/Com/DomainControls.h"
#include "General/Com/Controls/ComboControl.h"

#include <set>

using namespace EditorTest;

TEST(ControlFactory, EveryKeywordBuildsItsClass)
{
    CControlFactory factory;
    const std::vector<std::string> types = CControlFactory::GetEditorTypes();
    EXPECT_EQ(types.front(), "patternMatrixEdit");
    EXPECT_EQ(std::set<std::string>(types.begin(), types.end()).size(), types.size());
    for (const std::string& type : types) {
        const std::unique_ptr<CZulControl> control = factory.CreateControl(type);
        ASSERT_NE(control, nullptr) << type;
        EXPECT_EQ(control->GetType(), type);
    }
    // Abstract list keywords build the panels' concrete lists.
    EXPECT_NE(dynamic_cast<CReadSongModalList*>(factory.CreateControl("songNameList").get()), nullptr);
    EXPECT_NE(dynamic_cast<CWriteDrumKitModalList*>(factory.CreateControl("drumKitNameList").get()), nullptr);
    // The editor's "combo" wins over the framework's pop-up combo.
    EXPECT_NE(dynamic_cast<CComboControl*>(factory.CreateControl("combo").get()), nullptr);
    const std::unique_ptr<CZulControl> slider = factory.CreateControl("slider");
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->GetType(), "slider");
    EXPECT_EQ(factory.CreateControl("PatternMatrixEdit"), nullptr);
    EXPECT_EQ(factory.CreateControl("noSuchControl"), nullptr);
}

TEST(ControlFactory, RegisteredForItsLifetime)
{
    {
        CControlFactory factory;
        EXPECT_EQ(&ControlFactory(), &factory);
    }
    EXPECT_EQ(CZulControlFactory::sInstance, nullptr);
    EXPECT_EQ(ControlFactory().CreateControl("patternMatrixEdit"), nullptr);
}

TEST(ControlFactory, AScriptNamingTheEditorsKeywordsBuilds)
{
    CViewsFramework f;
    std::string controls = GridControl();
    // A framework keyword beside the editor's, and one nobody knows with its monitor line.
    controls += "<control><type>slider</type><name>sl</name><position>360,0</position><size>20,100</size>"
                "<bitmapRef>sknob</bitmapRef><valueRef>vs.common.volume</valueRef></control>";
    ASSERT_TRUE(f.BuildViews(controls)) << f.mMonitor;
    EXPECT_EQ(f.Control("main.grid")->GetType(), "patternMatrixEdit");
    EXPECT_NE(f.Control("main.sl"), nullptr);

    CViewsFramework g;
    EXPECT_FALSE(g.BuildViews("<control><type>noSuchControl</type><name>x</name><position>0,0</position>"
                              "<size>1,1</size></control>"));
    EXPECT_NE(g.mMonitor.find("noSuchControl"), std::string::npos) << g.mMonitor;
}
