/*
 * Maps the script's control keywords to constructors through a fixed table that is compared in
 * order before the framework factory gets the keyword. Each entry pairs a static Type() keyword
 * function with a creator for a concrete class, and that class may differ from the one that gives
 * the keyword. The one factory instance lives in a function-local static and hands Registered to
 * its base's constructor. GetEditorTypes reads the same table, so the list it returns and the
 * lookup order stay the same.
 */
#include "GE/QXE_Editor/Executable/Com/ControlFactory.h"

#include "GE/QXE_Editor/Executable/Com/ArrangeEdit.h"
#include "GE/QXE_Editor/Executable/Com/CommandButton.h"
#include "GE/QXE_Editor/Executable/Com/ConnectButton.h"
#include "GE/QXE_Editor/Executable/Com/DomainControls.h"
#include "GE/QXE_Editor/Executable/Com/DragSymbol.h"
#include "GE/QXE_Editor/Executable/Com/PatternMatrixEdit.h"
#include "GE/QXE_Editor/Executable/Com/PlayButton.h"
#include "GE/QXE_Editor/Executable/Com/SelectControls.h"
#include "GE/QXE_Editor/Executable/Com/WriteButton.h"
#include "General/Com/Controls/Buttons.h"
#include "General/Com/Controls/ComboControl.h"
#include "General/Com/Controls/DecimalEditControl.h"
#include "General/Com/Controls/QXNameListControls.h"
#include "General/Com/Controls/VoiceMonitor.h"
#include "General/Com/Controls/ZoomControls.h"

namespace {

// Both members are plain function pointers, so the table needs no control objects to exist until a
// keyword matches.
struct SCreator {
    const std::string& (*mType)();
    std::unique_ptr<CZulControl> (*mCreate)();
};

// Each created class gets its own instantiation, a non-capturing function whose address fits
// mCreate.
template <class T> std::unique_ptr<CZulControl> Make()
{
    return std::make_unique<T>();
}

// Keyword of the class that answers it (an abstract base for some), and the class created.
template <class TKeyword, class TCreated = TKeyword> SCreator Entry()
{
    // Entry<ASelectDrumKitCombo, CSelectDrumKitCombo>() answers the abstract base's keyword but
    // builds the derived combo; with one argument the same class does both.
    return {&TKeyword::Type, &Make<TCreated>};
}

// The editor's keywords in the order of precedence.
const std::vector<SCreator>& Creators()
{
    // Built once on first call. The first entry whose keyword matches wins, so an earlier entry
    // shadows any later entry with the same keyword, and the framework's own keywords as well.
    static const std::vector<SCreator> sCreators = {
        Entry<CPatternMatrixEdit>(),
        Entry<CArrangeEdit>(),
        Entry<CConnectButton>(),
        Entry<CNameEdit>(),
        Entry<CNoteDrumPad>(),
        Entry<CTempoKnob>(),
        Entry<CZoomBar>(),
        Entry<CZoomButton>(),
        Entry<CDecimalEditControl>(),
        Entry<CComboControl>(),
        Entry<CSelectPatternBankCombo>(),
        Entry<CSelectArrangeBankCombo>(),
        Entry<CSelectDrumKitBankCombo>(),
        Entry<ASelectPresetPatternCombo, CSelectPresetPatternCombo>(),
        Entry<ASelectPresetArrangeCombo, CSelectPresetArrangeCombo>(),
        Entry<ASelectSongPatternCombo, CSelectSongPatternCombo>(),
        Entry<ASelectSongArrangeCombo, CSelectSongArrangeCombo>(),
        Entry<ASelectDrumKitCombo, CSelectDrumKitCombo>(),
        Entry<CSelectKitListener>(),
        Entry<CSelectTimeSigCombo>(),
        Entry<CWriteButton>(),
        Entry<CCommandButton>(),
        Entry<CPlayButton>(),
        Entry<CPlayControl>(),
        Entry<CPanControl>(),
        Entry<CCurrentToneListener>(),
        Entry<CModifiedListener>(),
        Entry<CNumberStatic>(),
        Entry<CVelocityEdit>(),
        Entry<CRectButton>(),
        Entry<CCircleButton>(),
        Entry<CCurrentKitTone>(),
        Entry<CDragSymbol>(),
        Entry<ASongNameListControl, CReadSongModalList>(),
        Entry<APatternNameListControl, CWritePatternModalList>(),
        Entry<AArrangeNameListControl, CWriteArrangeModalList>(),
        Entry<ADrumKitNameListControl, CWriteDrumKitModalList>(),
        Entry<CToneCopyModalList>(),
        Entry<CSilkText>(),
        Entry<CVoiceMonitor>(),
    };
    return sCreators;
}

} // namespace

// Registered is handed to the framework base.
CControlFactory::CControlFactory() : CZulControlFactory(Registered) {}

CControlFactory::~CControlFactory() = default;

std::unique_ptr<CZulControl> CControlFactory::CreateControl(const std::string& type) const
{
    // A linear scan that calls each entry's Type() again on every lookup, in table order.
    for (const SCreator& creator : Creators()) {
        if (creator.mType() == type) {
            return creator.mCreate();
        }
    }
    // Keywords with no editor entry, including an empty one, go to the framework's factory
    // unchanged.
    return CZulControlFactory::CreateControl(type);
}

std::vector<std::string> CControlFactory::GetEditorTypes()
{
    std::vector<std::string> types;
    for (const SCreator& creator : Creators()) {
        // Same order as the lookup, so the first listed keyword is the first compared.
        types.push_back(creator.mType());
    }
    return types;
}

CControlFactory& ControlFactoryA()
{
    // Constructed on the first call and destroyed at program exit; later calls return the same
    // object.
    static CControlFactory sFactory;
    return sFactory;
}
