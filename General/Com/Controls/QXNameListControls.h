#pragma once
// Two-column lists of the editor's modal panels: a slot label and an entity's name, one row per
// song folder, or per pattern, arrangement or drum kit of the preset library and the loaded
// song. The rows are filled from the entities each time the list opens, the list opens at a
// remembered row, and every change of the current row and every double click goes to the
// subclass, which maps rows back to entities through the row entities.

#include "GE/Zul/Control/ZulListControl.h"
#include "General/Com/Song.h"

#include <string>
#include <vector>

class CArrange;
class CDrumKit;
class CPattern;
class CQXCollection;
class CSongInfos;

class ANameListControl : public CZulListControl {
public:
    using CRows = std::vector<std::vector<std::string>>;

    // Single selection: the list always has one current row.
    ANameListControl() : CZulListControl(true) {}

    bool ConvertFromElementDefs(CZulElementDefs& elements) override;
    bool Create(CZulPanel* parent) override;
    bool HandleMouse(CZulMouseInfo* info) override;
    bool HandleKey(CZulKeyInfo* info) override;
    bool HandleTimer(CZulTimerInfo* info) override;
    // Fills the rows and selects the initial row (row 1 when it is none of them).
    bool Open() override;
    // The table of the rows in view.
    void UpdateCache() override;
    // Every row change goes through here, and on to SetCurrentRow.
    void SetValues(long firstVisibleRow, long currentRow) override;

    // The subclass's hooks for a new current row (counting from 1) and for a double click.
    virtual void SetCurrentRow(long) {}
    virtual void HandleDblClk() {}
    virtual void UpdateContents(CRows& rows) = 0;

    // The stored texts of a row counting from 1; the texts stay as they are for any other.
    void UpdateRowTexts(std::vector<std::string>& texts, long row) const;

    const CRows& GetRows() const { return mRows; }
    long GetInitialRow() const { return mInitialRow; }
    void SetInitialRow(long row) { mInitialRow = row; }

private:
    CRows mRows;
    long mInitialRow = -1;
};

// Song folders, labelled "001" onwards in the song list's order.
class ASongNameListControl : public ANameListControl {
public:
    static const std::string& Type();
    const std::string& GetType() const override { return Type(); }
    void UpdateContents(CRows& rows) override;
    virtual const CSongInfos* GetSongInfos() const { return nullptr; }
    // Valid while the song list the rows were built from is unchanged.
    const std::vector<const CSong::CInfo*>& GetRowEntities() const { return mEntities; }

private:
    std::vector<const CSong::CInfo*> mEntities;
};

// The rows of one kind of entity from the preset library and from the song, in that order.
template <class TEntity> class ACollectionNameListControl : public ANameListControl {
public:
    virtual const CQXCollection* GetPreset() const { return nullptr; }
    virtual const CQXCollection* GetSong() const { return nullptr; }
    // Valid while the collections the rows were built from are unchanged.
    const std::vector<const TEntity*>& GetRowEntities() const { return mEntities; }

protected:
    std::vector<const TEntity*> mEntities;
};

// Patterns of the preset library ("P001") and of the song ("S001").
class APatternNameListControl : public ACollectionNameListControl<CPattern> {
public:
    static const std::string& Type();
    const std::string& GetType() const override { return Type(); }
    void UpdateContents(CRows& rows) override;
};

// Arrangements of the preset library ("P01") and of the song ("S01").
class AArrangeNameListControl : public ACollectionNameListControl<CArrange> {
public:
    static const std::string& Type();
    const std::string& GetType() const override { return Type(); }
    void UpdateContents(CRows& rows) override;
};

// Drum kits of the preset library ("P01") and of the song ("S01").
class ADrumKitNameListControl : public ACollectionNameListControl<CDrumKit> {
public:
    static const std::string& Type();
    const std::string& GetType() const override { return Type(); }
    void UpdateContents(CRows& rows) override;
};
