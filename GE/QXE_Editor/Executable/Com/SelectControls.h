#pragma once
// The script's controls through which the user chooses the pattern, arrangement or drum kit of
// the preset library or the loaded song that becomes the working copy: the entity selection
// combos, the bank combos ("PRESET" or "SONG", "EDIT" while edited) and the kit listener that
// takes the chosen drum kit. A choice only writes a bound value; the reaction to it asks the
// model to take the entity, unless the model is writing those values itself
// (CDisableSetTemporary).

#include "General/Com/Controls/ComboControl.h"
#include "GE/Zul/Control/ZulControl.h"

#include <string>

class CZulValue;

class CSelectPresetPatternCombo : public ASelectPresetPatternCombo {
public:
    void UpdateModel() override;
    const CPatterns* GetPresetPatterns() const override;
};

class CSelectPresetArrangeCombo : public ASelectPresetArrangeCombo {
public:
    void UpdateModel() override;
};

// The combo constructed last is the one whose rows the model refreshes after a song read. Like
// every combo it shows the chosen row unless the script says "isDrawText" 0: where the script
// shows it in place of the preset combo while the bank is the song's, the user reads which slot
// is loaded.
class CSelectSongPatternCombo : public ASelectSongPatternCombo {
public:
    CSelectSongPatternCombo();
    ~CSelectSongPatternCombo() override;
    void UpdateModel() override;
    const CPatterns* GetSongPatterns() const override;
    static CSelectSongPatternCombo* sSingletonObj;
};

class CSelectSongArrangeCombo : public ASelectSongArrangeCombo {
public:
    CSelectSongArrangeCombo();
    ~CSelectSongArrangeCombo() override;
    void UpdateModel() override;
    const CArranges* GetSongArranges() const override;
    static CSelectSongArrangeCombo* sSingletonObj;
};

// Lists the kits of the bank "vs.drumKitEdit.currentBank" names and shows the bare kit name.
class CSelectDrumKitCombo : public ASelectDrumKitCombo {
public:
    bool ConvertFromElementDefs(CZulElementDefs& elements) override;
    std::string GetText() const override;
    const CDrumKits* GetDrumKits(bool& fromSong) const override;

private:
    CZulValue* mBankValue = nullptr;
};

// "PRESET" (0) or "SONG" (1); "EDIT" while the value of "isEditValueRef" is not 0. Without a
// loaded song the menu offers only "PRESET".
class CSelectBankCombo : public CComboControl {
public:
    static const std::string& Type();
    bool ConvertFromElementDefs(CZulElementDefs& elements) override;
    const std::string& GetType() const override { return Type(); }
    std::string GetText() const override;
    void DoPopup() override;

private:
    CZulValue* mEditValue = nullptr;
};

class CSelectPatternBankCombo : public CSelectBankCombo {
public:
    static const std::string& Type();
    const std::string& GetType() const override { return Type(); }
};

class CSelectArrangeBankCombo : public CSelectBankCombo {
public:
    static const std::string& Type();
    const std::string& GetType() const override { return Type(); }
};

class CSelectDrumKitBankCombo : public CSelectBankCombo {
public:
    static const std::string& Type();
    const std::string& GetType() const override { return Type(); }
};

// Draws nothing; takes the drum kit of the current bank and number whenever either changes.
class CSelectKitListener : public CZulControl {
public:
    static const std::string& Type();
    bool ConvertFromElementDefs(CZulElementDefs& elements) override;
    void Draw(UL::ADrawInfo*) override {}
    void UpdateCache() override;
    const std::string& GetType() const override { return Type(); }

private:
    bool mUpdating = false;
};
