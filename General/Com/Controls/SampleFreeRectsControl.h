#pragma once
// A demonstration of the free-rectangles control: fifty named rectangles in a grid of ten
// columns that can be selected, walked with the keys, moved and stretched on snapping grids.
// Present in the program; no factory creates it.

#include "General/Com/Controls/FreeRectsControlAbstract.h"

#include <memory>
#include <string>

class CSampleFreeRectsControl : public AFreeRectsControl {
public:
    static constexpr long kItemCount = 50;
    static constexpr long kColumns = 10;
    // Where item i stands: column i % 10, row i / 10.
    static GT::CRectT<long> ItemRect(long index);

    class CModelItem : public AModelItem {
    public:
        CModelItem(const CModelItems* owner, std::string name, const GT::CRectT<long>& rect)
            : AModelItem(owner), mName(std::move(name)), mRect(rect)
        {
        }
        std::string mName;
        GT::CRectT<long> mRect;
    };

    class CItem : public ACache::AItem {
    public:
        CItem(const GT::CRectT<long>& rect, long index, std::uint64_t id, std::string name)
            : AItem(rect, index, id), mName(std::move(name))
        {
        }
        // The item's name, so the tips say which items lie under the pointer.
        void MakeTipbarTexts(std::vector<std::string>& texts) const override { texts.push_back(mName); }

    private:
        std::string mName;
    };

    class CCache : public ACache {
    public:
        explicit CCache(const CSetupInfo& setup) : ACache(setup) {}
        std::unique_ptr<AItem> CreateCacheItem(const AModelItem& item, long index, long count) override;
        // Moves snap the left edge to 20 and the top to 5; stretches snap a moved left edge to
        // 10, a right edge to 5, a top edge to 10 and a bottom edge to 20.
        GT::CRectT<long> GetProhibitionMotionRect(const CMotionInfo& motion, const AItem& item, EItemArea area,
                                                  bool clampLeft, bool clampTop, bool third) override;
        // The item's absolute id in it, unless the control's edges cut it.
        bool DrawItem(UL::ADrawInfo* drawInfo, bool active, CDrawItemInfo info, bool motion) override;
    };

    static const std::string& Type();
    const std::string& GetType() const override;

    bool Create(CZulPanel* parent) override;
    bool CreateCache(const ACache::CSetupInfo& setup, std::string& error) override;
    ACache* Cache() const override { return mCache.get(); }
    void SetMotionCursor(const CMotionInfo& motion, ACache::EItemArea area, bool enable) override;
    void HandleMouseRelease(const CMotionInfo& motion, bool cancelled) override;
    // Left and right walk the items in order, up and down by rows; Home and End go to the ends.
    const ACache::AItem* GetNextItemByKey(int key, const ACache::AItem* current) override;

private:
    std::unique_ptr<CCache> mCache;
};
