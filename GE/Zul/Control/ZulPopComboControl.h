#pragma once
// The combo: a pop-up menu of every index of its value, long lists split into sub-menus,
// either automatically or by a division string table that names a fixed sub-menu tree.

#include "GE/Zul/Control/ZulPopControl.h"
#include "GE/Zul/FrameWork/ZulPopupMenu.h"
#include "GE/Zul/FrameWork/ZulPopupMenuBuilder.h"

#include <cstdint>
#include <string>

class CZulPopComboControl : public CZulPopControl {
public:
    // Prints the text of an index as the combo shows it.
    class CPrinter : public CZulPopupMenuBuilder<long>::IItemCreator::IPrinter {
    public:
        explicit CPrinter(const CZulPopComboControl& combo) : mCombo(combo) {}
        std::string Print(long index) override;
        std::string PrintUseDivisionString(long index) const;

    private:
        const CZulPopComboControl& mCombo;
    };

    CZulPopComboControl() : CZulPopControl(WheelOn) {}
    static const std::string& Type();

    bool ConvertFromElementDefs(CZulElementDefs& elements) override;
    bool Create(CZulPanel* parent) override;
    void UpdateCache() override;
    const std::string& GetType() const override { return Type(); }
    long GetIndexRange() const override;
    void ModifyValueIndex(long index) override;
    void DoPopup() override;

    void DoPopup(long count);
    void MakeRootItemUseDefault(CZulPopupMenu::CItem& root, long count);
    void MakeRootItemUseDivisionString(CZulPopupMenu::CItem& root);

private:
    std::string mDelimiter;
    std::int32_t mDivisionItemOffset = 0;
    CZulStringTable* mDivisionStringTable = nullptr;
};
