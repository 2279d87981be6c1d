#pragma once
// The edit views on a panel of the editor's test script, built through the editor's own control
// factory: the script's velocity value holds -1 (no note selected), and three values of the
// test's own carry the grid's tick resolution, cell width and cell height.

#include "EditorTestSupport.h"

#include "GE/QXE_Editor/Executable/Com/ControlFactory.h"
#include "Tests/GeneralControls/FreeRectsTestSupport.h"

#include <algorithm>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace EditorTest {

// The note picture has nine velocity states (the last for shared cells).
inline std::string ViewsResources()
{
    return "<bitmap><name>btn3.bmp</name><stateCount>9</stateCount></bitmap>"
           "<structType><type>Geometry</type><name>g</name><address>00 00 00 00</address>"
           "<value><type>int5x7</type><name>tickResolution</name><range>0,384</range><default>24</default></value>"
           "<value><type>int5x7</type><name>cellWidth</name><range>0,100</range><default>20</default></value>"
           "<value><type>int5x7</type><name>cellHeight</name><range>0,100</range><default>18</default></value>"
           "</structType>"
           "<structType><type>GeometryRoot</type><name>gr</name><address>60 00 00 00</address>"
           "<struct><type>Geometry</type></struct></structType>"
           "<struct><type>GeometryRoot</type></struct>";
}

// The grid at (10, 10), 340 x 250, labels 80 wide and a ruler 20 high: its list area is
// (90, 30)-(350, 260), thirteen cells of 20 and all twelve rows of 18.
inline std::string GridControl(const std::string& extra = std::string())
{
    return "<control><type>patternMatrixEdit</type><name>grid</name><position>10,10</position>"
           "<size>340,250</size><embankmentLeft>80</embankmentLeft><embankmentTop>20</embankmentTop>"
           "<textWriterRef>w0</textWriterRef><noteItemPictureRef>btn3.bmp</noteItemPictureRef>"
           "<maskCurrentPictureRef>pic3</maskCurrentPictureRef>"
           "<tickResolutionValueRef>gr.g.tickResolution</tickResolutionValueRef>"
           "<cellWidthValueRef>gr.g.cellWidth</cellWidthValueRef>"
           "<cellHeightValueRef>gr.g.cellHeight</cellHeightValueRef>" +
           extra + "</control>";
}

// The drawings that differ between two recordings of a control and have a point outside every
// invalidated rectangle: what a partial redraw would leave stale on the screen.
inline std::vector<std::string> ChangedOutside(std::vector<std::string> before, std::vector<std::string> after,
                                               const std::vector<GT::CRectT<long>>& invalid)
{
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    std::vector<std::string> changed;
    std::set_symmetric_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(changed));
    std::vector<std::string> outside;
    const std::regex pair("(-?[0-9]+),(-?[0-9]+)");
    for (const std::string& line : changed) {
        for (auto it = std::sregex_iterator(line.begin(), line.end(), pair); it != std::sregex_iterator(); ++it) {
            const long x = std::stol((*it)[1]);
            const long y = std::stol((*it)[2]);
            const bool inside = std::any_of(invalid.begin(), invalid.end(), [&](const GT::CRectT<long>& r) {
                return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
            });
            if (!inside) {
                outside.push_back(line);
                break;
            }
        }
    }
    return outside;
}

struct CViewsFramework : CEditorFramework {
    // controls: those of the panel "main"; others: more script after it (values, panels);
    // types: panel types before it, for panels that "main" holds.
    bool BuildViews(const std::string& controls, const std::string& others = std::string(),
                    const std::string& types = std::string())
    {
        const std::string base = ReadViewFixture("Controls/Base.xml");
        std::string script = ReadViewFixture("Editor/Core.xml");
        const std::string velocity =
            "<value><type>int1x7</type><name>velocity</name><range>1,127</range><default>100</default></value>";
        const std::size_t at = script.find(velocity);
        if (at == std::string::npos) {
            return false;
        }
        // Of the encodings only this one reads -1 back.
        script.replace(at, velocity.size(),
                       "<value><type>int5x7</type><name>velocity</name><range>0,127</range>"
                       "<default>100</default></value>");
        return Build(base.substr(0, base.find("<structType>")) + ViewsResources() + script + types +
                     "<panelType><type>M</type><name>main</name><size>400,300</size>" + controls +
                     "</panelType><panel><type>M</type></panel>" + others) &&
               mViews->OpenRootPanel("main");
    }
    // Stores a number (not an index) and refreshes the views.
    void Set(const std::string& name, long n) { U::ModifyIntegerValue(Value(name), n, nullptr, false, true); }
    bool Key(int code, int modifiers = 0)
    {
        CZulKeyInfo info;
        info.mType = CZulKeyInfo::TypeDown;
        info.mKeyCode = code;
        info.mModifiers = modifiers;
        const bool taken = Root().HandleKey(&info);
        info.mType = CZulKeyInfo::TypeUp;
        Root().HandleKey(&info);
        return taken;
    }
    bool WheelAt(long x, long y, double delta, int modifiers)
    {
        CZulWheelInfo info(GT::CPointT<long>(x, y), delta, modifiers, 0);
        return Root().HandleWheel(&info);
    }

    CControlFactory mFactory;
    CRecordingCursor mCursor;
};

} // namespace EditorTest
