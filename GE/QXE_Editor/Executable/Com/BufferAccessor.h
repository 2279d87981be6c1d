#pragma once
// The 30 named values ("vs." names) where the editor's logic and the script's screens meet,
// found once by name and then reached through one accessor per value. A value the script does
// not define stays null: callers test before reading it.

#include "GE/Zul/FrameWork/ZulBufferAccessor.h"
#include "GE/Zul/FrameWork/ZulDef.h"

#include <string>

class CZul;
class CZulControl;
class CZulValue;

class CBufferAccessor : public CZulBufferAccessor {
public:
    enum EValue {
        eSongName, eTempo, eVolume,
        eCurrentBankPattern, eCurrentBankArrange, eCurrentBankDrumKit,
        eCurrentNumberPattern, eCurrentNumberArrange, eCurrentNumberDrumKit,
        eUpdatePattern, eUpdateArrange, eUpdateDrumKit,
        eIsEditPattern, eIsEditArrange, eIsEditDrumKit,
        ePatternName, ePatternLength, ePatternTimeSig, ePatternVelocity, eTickResolution, eVisibleMeasure,
        eArrangeName, eArrangeMapItemWidth,
        eDrumKitNoteNumber, eDrumKitPan,
        ePanelReadSong, ePanelWritePattern, ePanelWriteArrange, ePanelWriteDrumKit, ePanelToneCopy,
        eValueCount
    };

    // The dotted name of each value, in the order above.
    static const char* Name(EValue which);

    // Binds the accessor to the framework's buffer manager, once the script has been read. Each
    // name the script lacks is reported on the framework's monitor output.
    static void Setup();

    // Forgets every value, for when the framework that held them is torn down.
    void Reset();

    CZulValue* Get(EValue which) const { return mValues[which]; }

    CZulValue* VsSongName() const { return mValues[eSongName]; }
    CZulValue* VsTempo() const { return mValues[eTempo]; }
    CZulValue* VsVolume() const { return mValues[eVolume]; }
    CZulValue* VsCurrentBankPattern() const { return mValues[eCurrentBankPattern]; }
    CZulValue* VsCurrentBankArrange() const { return mValues[eCurrentBankArrange]; }
    CZulValue* VsCurrentBankDrumKit() const { return mValues[eCurrentBankDrumKit]; }
    CZulValue* VsCurrentNumberPattern() const { return mValues[eCurrentNumberPattern]; }
    CZulValue* VsCurrentNumberArrange() const { return mValues[eCurrentNumberArrange]; }
    CZulValue* VsCurrentNumberDrumKit() const { return mValues[eCurrentNumberDrumKit]; }
    CZulValue* VsUpdatePattern() const { return mValues[eUpdatePattern]; }
    CZulValue* VsUpdateArrange() const { return mValues[eUpdateArrange]; }
    CZulValue* VsUpdateDrumKit() const { return mValues[eUpdateDrumKit]; }
    CZulValue* VsIsEditPattern() const { return mValues[eIsEditPattern]; }
    CZulValue* VsIsEditArrange() const { return mValues[eIsEditArrange]; }
    CZulValue* VsIsEditDrumKit() const { return mValues[eIsEditDrumKit]; }
    CZulValue* VsPatternName() const { return mValues[ePatternName]; }
    CZulValue* VsPatternLength() const { return mValues[ePatternLength]; }
    CZulValue* VsPatternTimeSig() const { return mValues[ePatternTimeSig]; }
    CZulValue* VsPatternVelocity() const { return mValues[ePatternVelocity]; }
    CZulValue* VsTickResolution() const { return mValues[eTickResolution]; }
    CZulValue* VsVisibleMeasure() const { return mValues[eVisibleMeasure]; }
    CZulValue* VsArrangeName() const { return mValues[eArrangeName]; }
    CZulValue* VsArrangeMapItemWidth() const { return mValues[eArrangeMapItemWidth]; }
    CZulValue* VsDrumKitNoteNumber() const { return mValues[eDrumKitNoteNumber]; }
    CZulValue* VsDrumKitPan() const { return mValues[eDrumKitPan]; }
    CZulValue* VsPanelReadSong() const { return mValues[ePanelReadSong]; }
    CZulValue* VsPanelWritePattern() const { return mValues[ePanelWritePattern]; }
    CZulValue* VsPanelWriteArrange() const { return mValues[ePanelWriteArrange]; }
    CZulValue* VsPanelWriteDrumKit() const { return mValues[ePanelWriteDrumKit]; }
    CZulValue* VsPanelToneCopy() const { return mValues[ePanelToneCopy]; }

protected:
    void ImplementInterface() override;

private:
    CZulValue* mValues[eValueCount] = {};
};

CBufferAccessor& BufferAccessor();

// The integer of a bound value, or `otherwise` when the script lacks it.
long ValueInteger(const CZulValue* value, long otherwise = 0);

// The framework root the editor works in: the root of the installed view manager (the process's
// framework root in the program), so that the editor and the views it refreshes share one
// buffer manager, text outputs and pop-up menu.
CZul& EditorRoot();

// The value of one of the names: the bound one, else the one the name finds now (null when the
// script has none).
CZulValue* NamedValue(CBufferAccessor::EValue which);
// Stores an integer into a named value (not clamped), to be shown at the next refresh.
void SetNamedInteger(CBufferAccessor::EValue which, long n);
// Refreshes every view bound to a changed value.
void RefreshViews();

// Appends a reference to the value after the control's own, so that its changes refresh the
// control too; nothing for a null value.
void AppendValueRef(CZulControl& control, const CZulValue* value);
// "%s is invalid for %s. : %s : %s" on the monitor output: attribute, keyword, control, content.
void WriteInvalidAttribute(const std::string& attribute, const CZulControl& control, const std::string& content);
// Takes the "isEditValueRef" elements (the last one counts) and binds the value it names,
// appending a reference to it; false, after the monitor line, when there is none or it names no
// value.
bool TakeEditValueRef(CZulControl& control, CZulElementDefs& elements, CZulValue*& value);
