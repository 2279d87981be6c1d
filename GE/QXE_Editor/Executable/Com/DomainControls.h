#pragma once
// The lists of the domain's modal panels. Each keeps the row the user picks in a class-wide
// static that the domain's panel commands prime before the panel opens and its read, write and
// tone-copy operations read when they run; a double click closes the panel and runs the
// operation.

#include "General/Com/Controls/QXNameListControls.h"

#include <string>

class CDrumKit;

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
