#pragma once
// The editor's pop-up combo ("combo") and the entity selection combos built on it. A combo shows
// its value as a row of a string table and pops up a menu of the rows; the editor's combo adds a
// name table of its own that subclasses fill from the rhythm data, an option that hides the text
// area, and a cache update guarded against re-entry that ends with UpdateModel, through which a
// subclass reacts to the value.

#include "GE/Zul/Control/ZulPopComboControl.h"
#include "GE/Zul/FrameWork/ZulTable.h"

#include <string>
#include <vector>

class CPatterns;
class CArranges;
class CDrumKits;

class CComboControl : public CZulPopComboControl {
public:
    CComboControl() = default;
    ~CComboControl() override = default;
    static const std::string& Type();

    // The framework combo's attributes, then "isDrawText" (0 hides the text area).
    bool ConvertFromElementDefs(CZulElementDefs& elements) override;
    bool Create(CZulPanel* parent) override;
    void Draw(UL::ADrawInfo* drawInfo) override;
    void UpdateCache() override;
    const std::string& GetType() const override { return Type(); }
    // The name table's rows when it is in use, else the framework combo's.
    void DoPopup() override;
    // A menu of count rows with the row current marked (none when outside), written as the
    // value's index when chosen, even when it is the current one.
    void DoPopup(long count, long current);
    // Runs at the end of every cache update that is not nested in another.
    virtual void UpdateModel() {}

    const CZulStringTable& GetNameTable() const { return mNameTable; }
    bool IsNameTableInUse() const { return mStringTable == &mNameTable; }
    bool IsDrawText() const { return mIsDrawText; }

protected:
    // Replaces the name table's rows and puts it in use.
    void SetNameRows(std::vector<std::string> rows);
    // The text shown becomes the row of the bound value as the rows stand now.
    void ShowRowOfValue();

private:
    CZulStringTable mNameTable;
    bool mIsDrawText = true;
    bool mUpdating = false;
    // The framework combo keeps its division table to itself; its menu depends on whether there
    // is one.
    bool mHasDivisionTable = false;
};

// The preset library's patterns, "P001 : name" onwards, built once when the script is read.
class ASelectPresetPatternCombo : public CComboControl {
public:
    static const std::string& Type();
    bool ConvertFromElementDefs(CZulElementDefs& elements) override;
    const std::string& GetType() const override { return Type(); }
    virtual const CPatterns* GetPresetPatterns() const = 0;
};

// The 50 preset arrangements, "P01 : name" onwards, from the preset tables themselves.
class ASelectPresetArrangeCombo : public CComboControl {
public:
    static const std::string& Type();
    bool ConvertFromElementDefs(CZulElementDefs& elements) override;
    const std::string& GetType() const override { return Type(); }
};

// The loaded song's patterns, "S001 : name" onwards, rebuilt at every cache update.
class ASelectSongPatternCombo : public CComboControl {
public:
    static const std::string& Type();
    void UpdateCache() override;
    const std::string& GetType() const override { return Type(); }
    virtual const CPatterns* GetSongPatterns() const = 0;
    void UpdateNameTable();
};

// The loaded song's arrangements, "S1 : name" onwards, rebuilt at every cache update.
class ASelectSongArrangeCombo : public CComboControl {
public:
    static const std::string& Type();
    void UpdateCache() override;
    const std::string& GetType() const override { return Type(); }
    virtual const CArranges* GetSongArranges() const = 0;
    void UpdateNameTable();
};

// The kits of the song ("S1 : name") or of the preset library ("P1 : name"), rebuilt after every
// cache update that finds kits; an empty answer keeps the rows shown.
class ASelectDrumKitCombo : public CComboControl {
public:
    static const std::string& Type();
    void UpdateCache() override;
    const std::string& GetType() const override { return Type(); }
    // Sets fromSong to whether the kits are the song's.
    virtual const CDrumKits* GetDrumKits(bool& fromSong) const = 0;
};
