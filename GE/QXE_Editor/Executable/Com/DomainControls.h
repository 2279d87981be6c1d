#pragma once
// The domain's own script controls. The display and edit controls tie single named values to
// the model, the preview and the synthesizer: four invisible watchers (play, pan, current tone,
// modified) and eight controls for one field of the editors each. The lists of the domain's
// modal panels follow. Each keeps the row the user picks in a class-wide
// static that the domain's panel commands prime before the panel opens and its read, write and
// tone-copy operations read when they run; a double click closes the panel and runs the
// operation.

#include "General/Com/Controls/ComboControl.h"
#include "General/Com/Controls/DecimalEditControl.h"
#include "General/Com/Controls/DrumPadControl.h"
#include "General/Com/Controls/QXNameListControls.h"
#include "General/Com/Preview.h"
#include "GE/Zul/Control/ZulControl.h"
#include "GE/Zul/Control/ZulKnobControl.h"
#include "GE/Zul/Control/ZulPopEditControl.h"
#include "GE/Zul/Control/ZulStaticTextControl.h"

#include <string>

class CDrumKit;
class CZulTextWriter;
class CZulValue;

// Pans of a kit note run 0 to 127, the pan the user edits 0 to 100; each gives the nearest of
// the other.
long PanToValue(long pan);
long ValueToPan(long value);
// The volume curve: 0 to 1 onto a level of 0 to 1.
double ToLogLevel(double x);

// Hands the volume (its own value, 0 to 100) to the synthesizer and "vs.common.tempo" to the
// previewers; a tempo change after the first is announced as ePlayControl.
class CPlayControl : public CZulControl, public CPreview::IListener {
public:
    static const std::string& Type();
    bool ConvertFromElementDefs(CZulElementDefs& elements) override;
    void Draw(UL::ADrawInfo*) override {}
    void UpdateCache() override;
    const std::string& GetType() const override { return Type(); }

private:
    bool mUpdating = false;
    CZulValue* mTempoValue = nullptr;
    long mLastTempo = -1;
};

// Writes the pan the user set (its own value, 0 to 100) into the current note of the working kit.
class CPanControl : public CZulControl {
public:
    static const std::string& Type();
    void Draw(UL::ADrawInfo*) override {}
    void UpdateCache() override;
    const std::string& GetType() const override { return Type(); }

private:
    bool mUpdating = false;
    bool mHasShown = false;
    long mShown = 0;
};

// Shows the pan of the kit note its own value names in "vs.drumKitEdit.pan".
class CCurrentToneListener : public CZulControl {
public:
    static const std::string& Type();
    void Draw(UL::ADrawInfo*) override {}
    void UpdateCache() override;
    const std::string& GetType() const override { return Type(); }

private:
    bool mUpdating = false;
};

// Lets the domain notice the first edit made while no song is loaded.
class CModifiedListener : public CZulControl {
public:
    static const std::string& Type();
    bool ConvertFromElementDefs(CZulElementDefs& elements) override;
    void Draw(UL::ADrawInfo*) override {}
    void UpdateCache() override;
    const std::string& GetType() const override { return Type(); }

private:
    bool mUpdating = false;
    CZulValue* mPatternEdit = nullptr;
    CZulValue* mArrangeEdit = nullptr;
    CZulValue* mDrumKitEdit = nullptr;
};

// A number shown as "---" while the value of "isEditValueRef" is not 0.
class CNumberStatic : public CZulStaticTextControl {
public:
    static const std::string& Type();
    bool ConvertFromElementDefs(CZulElementDefs& elements) override;
    void UpdateCache() override;
    const std::string& GetType() const override { return Type(); }

private:
    CZulValue* mEditValue = nullptr;
};

// A name edit that drops every "~" typed.
class CNameEdit : public CZulPopEditControl {
public:
    static const std::string& Type();
    const std::string& GetType() const override { return Type(); }
    void SetValueText(const std::string& text) override;
};

// A velocity edit showing "---", and opening nothing, while its value is below its minimum.
class CVelocityEdit : public CDecimalEditControl {
public:
    static const std::string& Type();
    const std::string& GetType() const override { return Type(); }
    std::string GetText() const override;
    void DoPopup() override;
};

// A knob that selects every tenth index.
class CTempoKnob : public CZulKnobControl {
public:
    static const std::string& Type();
    const std::string& GetType() const override { return Type(); }
    long AngleToIndex(long angle) const override;
};

class CCurrentKitTone : public CComboControl {
public:
    static const std::string& Type();
    const std::string& GetType() const override { return Type(); }
    std::string GetText() const override;
};

// Lists the time signatures of its value's codes ("4/4", "3/8" ...).
class CSelectTimeSigCombo : public CComboControl {
public:
    static const std::string& Type();
    bool Create(CZulPanel* parent) override;
    const std::string& GetType() const override { return Type(); }
};

// A fixed text ("text") drawn with a text writer ("textWriterRef").
class CSilkText : public CZulControl {
public:
    static const std::string& Type();
    bool ConvertFromElementDefs(CZulElementDefs& elements) override;
    void Draw(UL::ADrawInfo* drawInfo) override;
    const std::string& GetType() const override { return Type(); }

private:
    CZulTextWriter* mTextWriter = nullptr;
    std::string mText;
};

// A drum pad drawn from its second pair of states when its note cannot sound; releasing it
// stops a playing arrangement preview.
class CNoteDrumPad : public CDrumPadControl {
public:
    static const std::string& Type();
    void Draw(UL::ADrawInfo* drawInfo) override;
    const std::string& GetType() const override { return Type(); }
    void HandleRelease(CZulMouseInfo* info) override;
};

// The song folders of the device; the choice is an index in the model's song list.
class CReadSongModalList : public ASongNameListControl {
public:
    bool Open() override;
    void SetCurrentRow(long row) override;
    void HandleDblClk() override;
    const CSongInfos* GetSongInfos() const override;
    static long sSelectedIndex;
};

// The loaded song's patterns; the choice is a slot, 0 to 99.
class CWritePatternModalList : public APatternNameListControl {
public:
    bool Open() override;
    void SetCurrentRow(long row) override;
    void HandleDblClk() override;
    const CQXCollection* GetSong() const override;
    static long sSelectedIndex;
};

// The loaded song's arrangements; the choice is a slot, 0 to 4.
class CWriteArrangeModalList : public AArrangeNameListControl {
public:
    bool Open() override;
    void SetCurrentRow(long row) override;
    void HandleDblClk() override;
    const CQXCollection* GetSong() const override;
    static long sSelectedIndex;
};

// The loaded song's drum kits; the choice is a slot, 0 to 4.
class CWriteDrumKitModalList : public ADrumKitNameListControl {
public:
    bool Open() override;
    void SetCurrentRow(long row) override;
    void HandleDblClk() override;
    const CQXCollection* GetSong() const override;
    static long sSelectedIndex;
};

// The preset kits, then the song's; the choice is the row minus 1. The kit itself is kept as
// group and index rather than as an address: the song's kits are replaced when the song is read
// again or dropped while the panel is open.
class CToneCopyModalList : public ADrumKitNameListControl {
public:
    static const std::string& Type();
    bool Open() override;
    const std::string& GetType() const override { return Type(); }
    void SetCurrentRow(long row) override;
    void HandleDblClk() override;
    const CQXCollection* GetPreset() const override;
    const CQXCollection* GetSong() const override;
    static long sSelectedIndex;
    static long sSelectedGroup;
    static long sSelectedKit;
    // The chosen kit as the model now holds it; null when there is none (any more).
    static const CDrumKit* SelectedDrumKit();
};
