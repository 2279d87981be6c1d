/*
 * Tests a custom view class bound to a toolkit widget instance, and the plain CView wrapper.
 * CProbeView registers itself as a subclass with a factory and an event list. Init then binds the
 * C++ object to a new instance, and events sent to the instance reach HandleEvent. Three tests
 * cover the orders of teardown: the program deletes the view first, the instance goes first, or a
 * factory-made view dies with its instance. The CView tests cover rebinding, the values an unbound
 * wrapper returns, autoresize bindings and point conversion.
 */
#include "GE/LibLinux/HIToolbox/CustomView.h"
#include "Platform/Ui/WidgetClass.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

namespace UI = Platform::Ui;

// Counts live CProbeView objects, so a test can see the factory's object being deleted.
int sLiveProbes = 0;

class CProbeView : public CCustomView {
public:
    CProbeView() { ++sLiveProbes; }
    ~CProbeView() override { --sLiveProbes; }
    // CreateInstance in the factory test makes an instance of the subclass by this id.
    CFString ClassId() const override { return "com.velt.test.Probe"; }
    bool InitObjectSelf(EventRef) override {
        ++inits;
        return true;
    }
    // Records each event kind delivered, so the tests can check the routing and the order.
    OSStatus HandleEvent(EventHandlerCallRef, EventRef event) override {
        kinds.push_back(GetEventKind(event));
        return noErr;
    }
    static CCustomView* Make() { return new CProbeView; }
    // Every test calls this, so RegisterSubclass must also succeed when the class is already
    // registered. A temporary probe does the registering.
    static void Register() {
        CProbeView probe;
        CEventList events;
        const EventTypeSpec specs[] = {{kEventClassControl, kEventControlDraw},
                                       {kEventClassHIObject, kEventHIObjectConstruct}};
        events.Add(specs, 2);
        // RegisterSubclass adds its own specs to the list. It also leaves the construct spec
        // present once, although the list passed in already had it.
        ASSERT_TRUE(probe.RegisterSubclass(&CProbeView::Make, events));
        int constructs = 0;
        for (UInt32 i = 0; i < events.Count(); ++i)
            constructs += events.Specs()[i] == EventTypeSpec{kEventClassHIObject, kEventHIObjectConstruct};
        EXPECT_EQ(constructs, 1);
        // Two specs given plus two added by registration.
        EXPECT_EQ(events.Count(), 4u);
    }
    int inits = 0;
    std::vector<UInt32> kinds;
};

TEST(CustomView, AnInstanceIsBoundToItsViewAndRoutesItsEvents) {
    QX_NEED_DISPLAY();
    CProbeView::Register();
    WidgetTest::SWindow window;
    auto* view = new CProbeView;
    // Init makes a new instance in the window's content view with this frame and calls
    // InitObjectSelf once.
    ASSERT_TRUE(view->Init(window.Content(), CGRectMake(10, 20, 30, 40), true, true, nullptr));
    EXPECT_EQ(view->inits, 1);
    // FetchObject maps the instance back to the C++ view bound to it.
    EXPECT_EQ(CCustomView::FetchObject(view->GetViewRef()), view);
    ASSERT_NE(view->Object(), nullptr);
    CGRect frame;
    ASSERT_TRUE(view->GetFrameRect(frame));
    EXPECT_EQ(frame, CGRectMake(10, 20, 30, 40));

    CCarbonEvent draw(kEventClassControl, kEventControlDraw);
    // A draw sent to the view's target reaches HandleEvent exactly once.
    EXPECT_EQ(draw.SendTo(view->GetEventTarget(), 0), noErr);
    ASSERT_EQ(view->kinds.size(), 1u);
    EXPECT_EQ(view->kinds[0], kEventControlDraw);

    // A destruct record naming another instance leaves the object alone.
    CCarbonEvent destruct(kEventClassHIObject, kEventHIObjectDestruct);
    HIObjectRef other = window.Content();
    destruct.SetValue(kParamInstance, typeHIObjectRef, other);
    EXPECT_EQ(CCustomView::CObject::ObjectEventCallback(nullptr, destruct, view->Object()), noErr);
    EXPECT_EQ(view->Object()->View(), view);

    // The program deletes the view first: the instance stays in its window without it.
    HIViewRef instance = view->GetViewRef();
    CCustomView::CObject* object = view->Object();
    // Deleting the view clears the object's back pointer, and events reaching the object after
    // that go unhandled.
    delete view;
    EXPECT_EQ(object->View(), nullptr);
    EXPECT_EQ(CCustomView::CObject::ObjectEventCallback(nullptr, draw, object), eventNotHandledErr);
    UI::RemoveFromParent(instance);  // the last reference: the instance and its object go
}

TEST(CustomView, WhenTheInstanceGoesFirstTheViewForgetsIt) {
    QX_NEED_DISPLAY();
    CProbeView::Register();
    CProbeView view;
    ASSERT_TRUE(view.Init(nullptr));
    HIViewRef instance = view.GetViewRef();
    // The extra retain keeps the instance alive after Detach(true). The release then destroys it,
    // and its destruction clears the view's object pointer.
    UI::WidgetRetain(instance);
    // Another holder drops the view's reference for it and destroys the instance.
    view.Detach(true);
    UI::WidgetRelease(instance);
    EXPECT_EQ(view.Object(), nullptr);
    EXPECT_FALSE(view.IsValid());
}

TEST(CustomView, AFactoryMadeViewGoesWithItsInstance) {
    QX_NEED_DISPLAY();
    CProbeView::Register();
    const int before = sLiveProbes;
    // Creating by class id runs the registered factory, which makes one more probe.
    UI::WidgetRef instance = UI::CreateInstance("com.velt.test.Probe", nullptr);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(sLiveProbes, before + 1);
    CCustomView* made = CCustomView::FetchObject(instance);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetViewRef(), instance);
    // Releasing the only reference destroys the instance and deletes the probe the factory made
    // with it.
    UI::WidgetRelease(instance);
    EXPECT_EQ(sLiveProbes, before);
}

TEST(View, RebindingToTheSameViewKeepsItAndReleasesOnce) {
    QX_NEED_DISPLAY();
    UI::WidgetRef raw = UI::CreateView();
    {
        CView a;
        ASSERT_TRUE(a.Init(raw, true));
        // The same widget is bound twice. After the scope ends raw must still be valid for the
        // final release, so the wrapper releases no more than it took.
        ASSERT_TRUE(a.Init(raw, true));
        EXPECT_TRUE(a.IsValid());
        EXPECT_TRUE(a.SetMaxValue(100));
        EXPECT_EQ(a.GetMaxValue(), 100);
        EXPECT_EQ(a.GetMinValue(), 0);
        // A null subview is refused.
        EXPECT_FALSE(a.AddSubView(nullptr));
    }
    EXPECT_TRUE(UI::WidgetIsValid(raw));
    UI::WidgetRelease(raw);

    CView unbound;
    CGRect r = CGRectMake(1, 1, 1, 1);
    // On failure GetFrameRect zeroes the caller's rect rather than leaving its old value.
    EXPECT_FALSE(unbound.GetFrameRect(r));
    EXPECT_EQ(r, CGRectZero);
    EXPECT_EQ(unbound.GetValue(), 0);
    EXPECT_EQ(unbound.LocalToGlobalPoint({4, 5}), CGPointZero);
}

TEST(View, BindingsKeepOrGrowWithTheSuperview) {
    QX_NEED_DISPLAY();
    WidgetTest::SWindow window(200, 100);
    CView fixed, growing;
    fixed.Init(UI::CreateView(), false);
    growing.Init(UI::CreateView(), false);
    ASSERT_TRUE(fixed.AddToSuperView(window.Content()));
    ASSERT_TRUE(growing.AddToSuperView(window.Content()));
    fixed.SetFrameRect(CGRectMake(10, 10, 50, 20));
    growing.SetFrameRect(CGRectMake(10, 40, 50, 20));
    fixed.SetBindings(true, true, false, false);
    // The window grows by 60 across and 30 down, from 200 by 100 to 260 by 130. So the growing
    // view's 50 by 20 becomes 110 by 50, and the fixed view keeps 50 by 20.
    growing.SetBindings(true, true, true, true);
    UI::ShowWindow(window.window);
    // The resize must start from the laid-out width of 200, or the growth would be measured from a
    // different size.
    ASSERT_TRUE(WidgetTest::WaitFor([&] { return UI::GetFrame(window.Content()).width == 200; }));
    UI::ResizeWindow(window.window, 260, 130);
    ASSERT_TRUE(WidgetTest::WaitFor([&] { return UI::GetFrame(window.Content()).width == 260; }));
    CGRect r;
    fixed.GetFrameRect(r);
    EXPECT_EQ(r, CGRectMake(10, 10, 50, 20));
    growing.GetFrameRect(r);
    EXPECT_EQ(r, CGRectMake(10, 40, 110, 50));
    // Local and global points convert both ways.
    const CGPoint p{3, 4};
    EXPECT_EQ(growing.GlobalToLocalPoint(growing.LocalToGlobalPoint(p)), p);
    // LocalToPortPoint adds the view's origin: (3, 4) plus (10, 40) gives (13, 44).
    EXPECT_EQ(growing.LocalToPortPoint(p), (CGPoint{13, 44}));
}

}  // namespace
