// The control factory's keywords, an application factory's fallback, and what the teardown of
// a view tree releases.

#include "ViewTestSupport.h"

#include "GE/Zul/Control/ZulEditDoubleControl.h"
#include "GE/Zul/Control/ZulIncrementButton.h"
#include "GE/Zul/Control/ZulKnobControl.h"
#include "GE/Zul/Control/ZulLabelControl.h"
#include "GE/Zul/Control/ZulListControl.h"
#include "GE/Zul/Control/ZulPopEditControl.h"
#include "GE/Zul/Control/ZulScrollButton.h"
#include "GE/Zul/Control/ZulScrollControl.h"
#include "GE/Zul/Control/ZulSliderControl.h"

#include <gtest/gtest.h>

TEST(ControlFactory, CreatesEachFrameworkKeywordExactly)
{
    // The order must match GetFrameworkTypes exactly, not just the contents.
    const std::vector<std::string> expected = {
        "slider", "knob", "staticText", "picture", "staticTextPicture", "combo", "unlatchButton", "latchButton",
        "incrementButton", "bias", "envelope", "fadeRange", "lfo", "keyboard", "listControl", "scroll",
        "scrollButton", "label", "barGraph", "edit", "editDouble", "display"};
    EXPECT_EQ(CZulControlFactory::GetFrameworkTypes(), expected);
    for (const std::string& type : expected) {
        std::unique_ptr<CZulControl> control = ControlFactory().CreateControl(type);
        ASSERT_NE(control, nullptr) << type;
        EXPECT_EQ(control->GetType(), type);
        // Both instances return the same string object, so the type name is shared per type rather
        // than held per control.
        EXPECT_EQ(&control->GetType(), &CZulControl::Construct(type)->GetType()) << type;
    }
    // Matching is exact: different case, a trailing space, empty text, a longer name and a prefix
    // are all refused.
    for (const char* type : {"Slider", "slider ", "", "protoListControl", "edi"}) {
        EXPECT_EQ(ControlFactory().CreateControl(type), nullptr) << type;
    }
    EXPECT_NE(dynamic_cast<CZulEditDoubleControl*>(ControlFactory().CreateControl("editDouble").get()), nullptr);
    auto edit = ControlFactory().CreateControl("edit");
    EXPECT_NE(dynamic_cast<CZulPopEditControl*>(edit.get()), nullptr);
    EXPECT_EQ(dynamic_cast<CZulEditDoubleControl*>(edit.get()), nullptr);
    // scrollButton yields an increment button, and edit yields the plain pop edit rather than the
    // decimal one.
    EXPECT_NE(dynamic_cast<CZulIncrementButton*>(ControlFactory().CreateControl("scrollButton").get()), nullptr);
    auto label = ControlFactory().CreateControl("label");
    EXPECT_EQ(static_cast<CZulLabelControl&>(*label).GetText(), "");
    EXPECT_EQ(static_cast<CZulLabelControl&>(*label).GetTextWriter(), nullptr);
    // IsNoSelection is false on a fresh list control.
    EXPECT_FALSE(static_cast<CZulListControl&>(*ControlFactory().CreateControl("listControl")).IsNoSelection());
}

namespace {

// Points at the vector that collects the names of destroyed counted controls; the destructor
// writes through it without a check, so it must be set whenever one is destroyed.
std::vector<std::string>* sDestroyed = nullptr;

class CCountedControl : public CZulControl {
public:
    static const std::string& Type()
    {
        // A function-local static, so every counted control reports the same string object.
        static const std::string sType = "counted";
        return sType;
    }
    ~CCountedControl() override { sDestroyed->push_back(GetAbsoluteName()); }
    const std::string& GetType() const override { return Type(); }
    void Draw(UL::ADrawInfo*) override {}
};

} // namespace

TEST(ControlFactory, AnApplicationFactoryFallsBackToTheFrameworks)
{
    // Before an application factory exists, the framework factory does not know "counted".
    EXPECT_EQ(ControlFactory().CreateControl("counted"), nullptr);
    {
        // While alive, the application factory is the one ControlFactory returns; it makes counted
        // controls and passes framework keywords such as knob on to the framework factory.
        TAppFactory<CCountedControl> app;
        EXPECT_EQ(&ControlFactory(), &app);
        std::vector<std::string> destroyed;
        sDestroyed = &destroyed;
        // The created control is a temporary destroyed at once, which is why sDestroyed is set
        // around these calls.
        EXPECT_NE(ControlFactory().CreateControl("counted"), nullptr);
        EXPECT_NE(ControlFactory().CreateControl("knob"), nullptr);
        sDestroyed = nullptr;
    }
    // Once the application factory is gone, "counted" is unknown again while framework types still
    // work.
    EXPECT_EQ(ControlFactory().CreateControl("counted"), nullptr);
    EXPECT_NE(ControlFactory().CreateControl("display"), nullptr);
}

TEST(Teardown, APanelReleasesEachControlOnceControlsBeforeChildPanels)
{
    TAppFactory<CCountedControl> app;
    std::vector<std::string> destroyed;
    sDestroyed = &destroyed;
    {
        CViewFramework f;
        // Leaf and Node panel types take their names from $n, so nesting gives absolute names such
        // as main.x.x1.c; only the counted controls record their destruction, and the knob does
        // not.
        ASSERT_TRUE(f.Build("<bitmap><name>knob</name><stateCount>4</stateCount></bitmap><panelType><type>Leaf</type><name>$n</name>"
                            "<control><type>counted</type><name>c</name></control></panelType>"
                            "<panelType><type>Node</type><name>$n</name>"
                            "<panel><type>Leaf</type><n>$n1</n></panel><panel><type>Leaf</type><n>$n2</n></panel>"
                            "<control><type>counted</type><name>c</name></control></panelType>"
                            "<panelType><type>M</type><name>main</name>"
                            "<panel><type>Node</type><n>x</n><n1>x1</n1><n2>x2</n2></panel>"
                            "<panel><type>Node</type><n>y</n><n1>y1</n1><n2>y2</n2></panel>"
                            "<control><type>counted</type><name>c</name></control>"
                            "<control><type>knob</type><name>k</name><bitmapRef>knob</bitmapRef><valueRef>$v</valueRef><useTipBar>0</useTipBar>"
                            "</control></panelType>"
                            "<panel><type>M</type><v>vs.l.a</v></panel>"
                            "<structType><type>L</type><name>l</name><address>00 00</address>"
                            "<value><type>int1x7</type><name>a</name></value></structType>"
                            "<structType><type>R</type><name>vs</name><address>10 00 00 00</address>"
                            "<struct><type>L</type></struct></structType><struct><type>R</type></struct>"))
            << f.mMonitor;
        f.mViews->OpenRootPanel("main");
        // A focused, dragging control going away leaves no stale pointer behind.
        f.Control("main.k")->Activate(true);
        f.Control("main.k")->SetDragging(true);
        // Initialize tears down the panel tree, and the focus and drag pointers must be cleared
        // rather than left on the released knob.
        f.mViews->Initialize();
        EXPECT_EQ(f.mViews->mFocusedView, nullptr);
        EXPECT_EQ(f.mViews->mDraggingView, nullptr);
        // A panel releases its own controls before its child panels, depth-first: main.c, then x
        // with its children, then y with its children.
        const std::vector<std::string> expected = {"main.c", "main.x.c", "main.x.x1.c", "main.x.x2.c",
                                                   "main.y.c", "main.y.y1.c", "main.y.y2.c"};
        EXPECT_EQ(destroyed, expected);
        EXPECT_EQ(f.mViews->GetRootPanelCount(), 0u);
    }
    // Reset only after the framework is gone, since its teardown destroys the last counted
    // controls.
    sDestroyed = nullptr;
}

TEST(Teardown, DragPositionsStartEmptyAndTimeoutsAreFixed)
{
    // Drag positions start at this sentinel, meaning no position, and mouse offsets start at zero.
    const GT::CPointT<long> none(-2147483647, -2147483647);
    EXPECT_EQ(CZulSliderControl::sCurrentPosition, none);
    EXPECT_EQ(CZulScrollControl::sCurrentPosition, none);
    EXPECT_EQ(CZulSliderControl::sMouseOffset, GT::CPointT<long>(0, 0));
    EXPECT_EQ(CZulScrollControl::sMouseOffset, GT::CPointT<long>(0, 0));
    // The first timeout and the repeat interval: 200, then 50.
    EXPECT_EQ(CZulIncrementButton::sTimeouts[0], 200);
    EXPECT_EQ(CZulIncrementButton::sTimeouts[1], 50);
    EXPECT_EQ(CZulSingleKeyOperator::sTimeouts[0], 4000);
    EXPECT_EQ(CZulScrollControl::sTimeouts[1], 50);
    EXPECT_EQ(CZulDragDropInfo::Delimiter(), "////");
    // Delimiter returns the same object on each call.
    EXPECT_EQ(&CZulDragDropInfo::Delimiter(), &CZulDragDropInfo::Delimiter());
}

TEST(ControlFactory, TheViewFactoryKnowsTheSameKeywords)
{
    // A bare subclass of the view factory, used to check that it creates the same keywords as the
    // control factory.
    struct CViewFactory : CZulViewFactory {
        void Reserved1() override {}
        void Reserved2() override {}
    };
    const CViewFactory factory;
    for (const std::string& type : CZulControlFactory::GetFrameworkTypes()) {
        auto control = factory.CreateControl(type);
        ASSERT_NE(control, nullptr) << type;
        EXPECT_EQ(control->GetType(), type);
    }
    // Matching is case-sensitive here too.
    EXPECT_EQ(factory.CreateControl("Knob"), nullptr);
}

TEST(ViewAttributes, NamePositionAndSizeAreReadAndTakenFromTheList)
{
    struct Case {
        CZulElementDefs mElements;
        bool mOk;
        std::string mName;
        GT::CRectT<long> mRect;
        std::size_t mLeft;
    };
    // In the first case the later name wins and its entity is decoded, position plus size gives
    // 3,4 to 13,24, and each element read is removed, leaving only the unknown glow. The second
    // case shows that all value references are taken, and the third that a size with one number
    // fails.
    const Case cases[] = {
        {{{"name", "a"}, {"name", "b&amp;c"}, {"position", "3,4"}, {"size", "10,20"}, {"glow", "1"}},
         true, "b&c", GT::CRectT<long>(3, 4, 13, 24), 1},
        {{{"valueRef", "x.y"}, {"valueRef", "x.z"}}, true, "", GT::CRectT<long>(0, 0, 0, 0), 0},
        {{{"size", "7"}}, false, "", GT::CRectT<long>(), 0},
    };
    for (const Case& c : cases) {
        auto control = ControlFactory().CreateControl("label");
        CZulElementDefs elements = c.mElements;
        EXPECT_EQ(control->ConvertFromElementDefs(elements), c.mOk);
        if (!c.mOk) {
            continue;
        }
        EXPECT_EQ(control->GetName(), c.mName);
        EXPECT_EQ(control->GetRect(), c.mRect);
        EXPECT_EQ(elements.size(), c.mLeft);
    }
    auto control = ControlFactory().CreateControl("label");
    CZulElementDefs elements{{"valueRef", "x.y"}, {"valueRef", "x.z"}};
    control->ConvertFromElementDefs(elements);
    // Both value references are kept, in order.
    ASSERT_EQ(control->ValueRefs().size(), 2u);
    EXPECT_EQ(control->ValueRefs()[1].GetName(), "x.z");
    // Without references a control never changes by a refresh.
    auto bare = ControlFactory().CreateControl("label");
    // An empty update list gives false for a control with no references.
    EXPECT_FALSE(bare->Update({}));
}
