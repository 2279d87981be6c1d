/*
 * Gives the editor its named script values and small helpers around them. The table below holds
 * the names in enum order, and one function-local accessor fills a slot per name when
 * ImplementInterface runs. The free functions read, store, refresh and reference those values, and
 * all of them go through EditorRoot for lookups and monitor output. TakeEditValueRef pulls one
 * attribute out of a control's element list and binds the value it names.
 */
#include "GE/QXE_Editor/Executable/Com/BufferAccessor.h"

#include "GE/Zul/Control/ZulView.h"
#include "GE/Zul/Control/ZulViewManager.h"
#include "GE/Zul/FrameWork/Zul.h"
#include "GE/Zul/FrameWork/ZulValue.h"
#include "GE/Zul/FrameWork/ZulValueRef.h"
#include "GE/Zul/Control/ZulControl.h"
#include "General/Com/Controls/Utilities.h"

namespace {

// Name and ImplementInterface index this table by EValue, so its entries must stay in the enum's
// order.
const char* const kNames[CBufferAccessor::eValueCount] = {
    "vs.common.songName",
    "vs.common.tempo",
    "vs.common.volume",
    "vs.patternEdit.currentBank",
    "vs.arrangeEdit.currentBank",
    "vs.drumKitEdit.currentBank",
    "vs.patternEdit.currentNumber",
    "vs.arrangeEdit.currentNumber",
    "vs.drumKitEdit.currentNumber",
    "vs.patternEdit.update",
    "vs.arrangeEdit.update",
    "vs.drumKitEdit.update",
    "vs.patternEdit.isEdit",
    "vs.arrangeEdit.isEdit",
    "vs.drumKitEdit.isEdit",
    "vs.patternEdit.name",
    "vs.patternEdit.length",
    "vs.patternEdit.timeSig",
    "vs.patternEdit.velocity",
    "vs.patternEdit.tickResolution",
    "vs.patternEdit.visibleMeasure",
    "vs.arrangeEdit.name",
    "vs.arrangeEdit.cellWidth",
    "vs.drumKitEdit.noteNumber",
    "vs.drumKitEdit.pan",
    "vs.panel.readSong",
    "vs.panel.writePattern",
    "vs.panel.writeArrange",
    "vs.panel.writeDrumKit",
    "vs.panel.toneCopy",
};

} // namespace

const char* CBufferAccessor::Name(EValue which)
{
    // A value outside 0..eValueCount-1 yields an empty name instead of reading past the table.
    return which >= 0 && which < eValueCount ? kNames[which] : "";
}

void CBufferAccessor::Setup()
{
    BufferAccessor().Initialize(EditorRoot().mBufferManager);
}

void CBufferAccessor::ImplementInterface()
{
    for (int i = 0; i < eValueCount; ++i) {
        // The slot is cleared before the lookup, so a name the script lacks leaves null rather
        // than an earlier binding.
        mValues[i] = nullptr;
        InitializeAccessor<CZulValue>(kNames[i], &mValues[i], 1, 1, 1);
        if (mValues[i] == nullptr) {
            if (CZulTextOut* monitor = EditorRoot().GetMonitorOut()) {
                monitor->Write("%s is not defined in the script. : CBufferAccessor\n", kNames[i]);
            }
        }
    }
}

void CBufferAccessor::Reset()
{
    for (CZulValue*& value : mValues) {
        value = nullptr;
    }
}

CBufferAccessor& BufferAccessor()
{
    // Built on first use and shared by every caller for the life of the process.
    static CBufferAccessor sAccessor;
    return sAccessor;
}

long ValueInteger(const CZulValue* value, long otherwise)
{
    return value != nullptr ? value->GetInteger() : otherwise;
}

CZul& EditorRoot()
{
    // Without an installed view manager, this falls back to the process's own framework root.
    return CZulView::sViewManager != nullptr ? CZulView::sViewManager->Root() : Zul();
}

CZulValue* NamedValue(CBufferAccessor::EValue which)
{
    // When the slot was never bound, the name is searched at call time instead.
    return U::FindZulValueIfNull(BufferAccessor().Get(which), CBufferAccessor::Name(which));
}

void SetNamedInteger(CBufferAccessor::EValue which, long n)
{
    U::ModifyIntegerValue(NamedValue(which), n, nullptr, false, false);
}

void RefreshViews()
{
    U::UpdateViewAndClearModify(nullptr);
}

void AppendValueRef(CZulControl& control, const CZulValue* value)
{
    if (value != nullptr) {
        control.ValueRefs().push_back(CZulValueRef(value->GetAbsoluteName()));
    }
}

void WriteInvalidAttribute(const std::string& attribute, const CZulControl& control, const std::string& content)
{
    if (CZulTextOut* monitor = EditorRoot().GetMonitorOut()) {
        monitor->Write("%s is invalid for %s. : %s : %s\n", attribute.c_str(), control.GetType().c_str(),
                       control.GetAbsoluteName().c_str(), content.c_str());
    }
}

bool TakeEditValueRef(CZulControl& control, CZulElementDefs& elements, CZulValue*& value)
{
    static const std::string kTag = "isEditValueRef";
    std::string name;
    bool given = false;
    // Every matching element is removed, so the control's later parsing never sees it, and each
    // match overwrites name. With two elements "a" and "b", "b" is bound.
    for (auto it = elements.begin(); it != elements.end();) {
        if (it->mName == kTag) {
            name = it->mContent;
            given = true;
            it = elements.erase(it);
        } else {
            ++it;
        }
    }
    // A missing attribute is reported with empty content.
    if (!given) {
        WriteInvalidAttribute(kTag, control, "");
        return false;
    }
    CZulValueRef ref{CZulName(name)};
    // An unresolved name is reported with that name, and the caller's value is left untouched.
    if (!ref.Associate() || ref.GetValue() == nullptr) {
        WriteInvalidAttribute(kTag, control, name);
        return false;
    }
    // The output parameter is written only on success.
    value = ref.GetValue();
    AppendValueRef(control, value);
    return true;
}
