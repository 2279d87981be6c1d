#pragma once
// The arrangement timeline: one item per map of the working arrangement on a measure grid, with
// four text rows (pattern number, tempo, time signature, step). Maps move from their body,
// stretch from their right edge, get copies (menu, N key), are deleted, take a typed pattern
// number or tempo, load their pattern on a double click elsewhere, take the working pattern
// dragged from its symbol, and follow the arrangement preview.
//
// Every edit is made on a copy of the arrangement and put into the model only when it
// succeeded, so a refused edit neither changes nor marks the working arrangement.

#include "GE/QXE_Editor/Executable/Com/DragSymbol.h"
#include "GE/QXE_Editor/Executable/Com/Model.h"
#include "General/Com/Controls/BitmapOperator.h"
#include "General/Com/Controls/FreeRectsControlAbstract.h"
#include "General/Com/Preview.h"

#include <memory>
#include <string>
#include <vector>

class CArrangeEdit : public AFreeRectsControl,
                     public IModelEventListener,
                     public CDragSymbol::IListener,
                     public CPreview::IListener {
public:
    // The cursor type over an item's right edge, where a drag stretches the item.
    static constexpr int kCursorStretch = 1;

    // One map: a copy of it and its position, so an item never follows storage that changed.
    class CModelItem : public AModelItem {
    public:
        CModelItem(const CModelItems* owner, long index, const CArrange::CMap& map)
            : AModelItem(owner), mIndex(index), mMap(map)
        {
        }
        const CArrange::CMap& MapRef() const { return mMap; }
        void SetMap(const CArrange::CMap& map) { mMap = map; }
        long GetIndex() const { return mIndex; }

    private:
        long mIndex;
        CArrange::CMap mMap;
    };

    class CCache : public ACache {
    public:
        enum ESubItemArea {
            SUB_ITEM_AREA_PATTERN = 0,
            SUB_ITEM_AREA_TEMPO = 1,
            SUB_ITEM_AREA_TIME_SIG = 2,
            SUB_ITEM_AREA_STEP = 3,
            SUB_ITEM_AREA_NONE = 4,
        };
        enum EInsertKind { INSERT_NONE = 0, INSERT_STRETCH = 1, INSERT_MOVE = 2 };

        class CItem : public AItem {
        public:
            CItem(const GT::CRectT<long>& rect, long index, std::uint64_t id, long mapIndex, const CArrange::CMap& map,
                  const std::string& timeSignature, long patternMeasures);
            GT::CRectT<long> GetBodyRect(const GT::CRectT<long>& rect) const override;
            void MakeTipbarTexts(std::vector<std::string>& texts) const override;
            const std::string& Text(ESubItemArea area) const;

            CArrange::CMap mMap;
            std::string mNumberText;
            std::string mTempoText;
            std::string mTimeSigText;
            std::string mStepText;
            long mPatternMeasures;
        };

        struct SInsertInfo {
            long mKind = INSERT_NONE;
            long mStart = 0;
            long mTarget = 0;
            long mAmount = 0;
        };

        CCache(const CSetupInfo& setup, long measureWidth, long itemHeight);

        bool Create(const CZulControl& control) override;
        std::unique_ptr<AItem> CreateCacheItem(const AModelItem& item, long index, long count) override;
        void UpdateMain(AFreeRectsControl& control) override;
        bool DrawItems(UL::ADrawInfo* drawInfo, bool active, const AItem* motionItem) override;
        bool DrawItem(UL::ADrawInfo* drawInfo, bool active, CDrawItemInfo info, bool motion) override;
        bool DrawEmbankment(UL::ADrawInfo* drawInfo, bool active, EControlArea area) override;
        bool DrawListFrame(UL::ADrawInfo* drawInfo, bool active) override;
        void DrawMotionItem(UL::ADrawInfo* drawInfo, bool active, const CMotionInfo& motion, const AItem& item,
                            bool origin) override;
        GT::CRectT<long> GetProhibitionMotionRect(const CMotionInfo& motion, const AItem& item, EItemArea area,
                                                  bool clampLeft, bool clampTop, bool third) override;
        GT::CRectT<long> CheckedContainRect(const GT::CRectT<long>& rect, SChippedInfo& chipped,
                                            const AItem* item) override;

        static const CItem& CastItem(const AItem& item) { return static_cast<const CItem&>(item); }
        static long GetSubItemWidth(long width, ESubItemArea area);
        GT::CRectT<long> CalcSubItemRect(const GT::CRectT<long>& itemRect, ESubItemArea area) const;
        GT::CRectT<long> CalcDrawRect(const CItem& item, const GT::CRectT<long>& rect, bool moving) const;
        void DrawArrangeItem(UL::ADrawInfo* drawInfo, const AItem& item, GT::CRectT<long> rect, bool moving,
                             bool current);
        void DrawArrangeItemBack(UL::ADrawInfo* drawInfo, const GT::CRectT<long>& cell, long state, int mode);
        void DrawEmbankmentLeft(UL::ADrawInfo* drawInfo);
        void DrawEmbankmentTopLeft(UL::ADrawInfo* drawInfo);
        void DrawEmbankmentTop(UL::ADrawInfo* drawInfo);
        void UpdateInsertInfo(bool stretching, const GT::CRectT<long>& rect, const GT::CPointT<long>& point,
                              const CArrange& arrange, const CModelItem& item);

        // A width below 1 is refused; the last good one stays. True when it changed.
        bool SetMeasureWidth(long width);
        long GetMeasureWidth() const { return mMeasureWidth; }
        long GetItemHeight() const { return mItemHeight; }
        void SetItemPicture(CZulStateBitmap* picture) { mItemPicture.SetBitmap(picture); }
        SInsertInfo& InsertInfo() { return mInsert; }
        double GetPlayRatio() const { return mPlayRatio; }
        void SetPlayRatio(double ratio) { mPlayRatio = ratio; }
        // What the current item's play-position line covers, in control coordinates; none
        // without a current item or a play position.
        GT::CRectT<long> PlayLineRect() const;
        // Where an item is drawn, in control coordinates: its rectangle and its text rows, which
        // reach past the right edge of a narrow item.
        GT::CRectT<long> ItemDrawnRect(const AItem& item) const;
        const GT::CRectT<long>& GetRulerRect() const { return mRulerRect; }

    private:
        // Where the play-position line stands in an item drawn at rect.
        long PlayLineX(const GT::CRectT<long>& rect) const;
        // The shift of a stretch or move feedback for an item starting at start.
        long InsertShift(long start, bool stretch) const;

        long mItemHeight;
        long mItemTop = 0;
        CBitmapOperator mItemPicture;
        long mMeasureWidth;
        GT::CRectT<long> mRulerRect = U::NoneRect();
        GT::CRectT<long> mLabelRect = U::NoneRect();
        GT::CRectT<long> mCornerRect = U::NoneRect();
        struct SRow {
            long mLeft;
            long mTop;
            long mBottom;
        };
        SRow mRows[4];
        SInsertInfo mInsert;
        double mPlayRatio = 0.0;
    };

    static const std::string& Type();

    CArrangeEdit();
    ~CArrangeEdit() override;

    void SetDragging(bool dragging) override;
    bool ConvertFromElementDefs(CZulElementDefs& elements) override;
    bool Create(CZulPanel* parent) override;
    bool HandleKey(CZulKeyInfo* info) override;
    bool HandleTimer(CZulTimerInfo* info) override;
    void UpdateCache() override;
    const std::string& GetType() const override { return Type(); }

    bool CreateCache(const ACache::CSetupInfo& setup, std::string& error) override;
    ACache* Cache() const override { return mCache.get(); }
    bool IsEnableMotion(const CItemAreaInfo& info) override;
    void SetMotionCursor(const CMotionInfo& motion, ACache::EItemArea area, bool enable) override;
    void HoldingScroll(const GT::CPointT<long>& point, const CMotionInfo& motion) override;
    bool ScrollToVisible(GT::CRectT<long> rect, bool redraw, long interval, bool checkVisible, bool fixHorizontal,
                         bool fixVertical) override;
    void HandleMouseHolding(const CMotionInfo& motion) override;
    void HandleMouseRelease(const CMotionInfo& motion, bool cancelled) override;
    void HandleMouseContextMenu(const CItemAreaInfo& area) override;
    void HandleMouseDblClk(const CItemAreaInfo& area) override;
    bool HandleDelKeyDelete(const std::vector<std::uint64_t>& ids) override;
    const ACache::AItem* GetNextItemByKey(int key, const ACache::AItem* current) override;

    void Handle(const CModelEvent& event, long first, long second) override;
    void Handle(CPreview::IListener::EEvent event) override;
    void Handle(CDragSymbol::IListener::EEvent event) override;

    void DdoDragBegin(const CZulMouseInfo*, bool) override;
    void DdoDragEnd(const CZulMouseInfo*, bool) override;
    bool DdoIsDraggingEnable(const GT::CPointT<long>& point, CInfo info) override;
    bool DdoIsDraggingEnable(const std::string& text, CInfo info) override;
    void DdoDropedItem(const std::string& text, CInfo info) override;

    bool InsertArrangeItem(std::uint64_t id, bool fromWorkingPattern, bool updateTarget);
    bool DeleteArrangeItem(std::uint64_t id);
    bool ReplaceArrangeItemToTemporaryPattern(std::uint64_t id);
    bool AddArrangeItemToLast();
    bool SetupArngMapByTemporaryPattern(_SEQArngMap_& map) const;
    void UpdateTarget(const CArrange& arrange, long measure, bool letDrumKitFollow, bool scroll);
    const ACache::AItem* GetLastItem() const;
    // Edits the text of the row of an item's rect that starts rowTop below its top; false when cancelled.
    // Edits the text of one row of an item in a box laid over the row.
    bool PopupEditRow(const GT::CRectT<long>& itemRect, CCache::ESubItemArea row, const std::string& initial,
                      std::string& text);
    void PopupEditPatternNumber(const CCache::CItem& item);
    void PopupEditTempo(const CCache::CItem& item);
    CCache::ESubItemArea GetSubItemArea(const CItemAreaInfo& info) const;

    CCache& TimelineCache() const { return *mCache; }
    long GetTempo() const { return mTempo; }

    // The host's key code of the N key.
    static constexpr int kKeyN = 45;

private:
    const CModelItem* FindArrangeItem(std::uint64_t id) const;
    // Puts an edited copy into the working arrangement (marking it edited).
    static void Commit(const CArrange& edited);

    std::unique_ptr<CCache> mCache;
    CZulValue* mCellWidthValue = nullptr;
    CZulValue* mNameValue = nullptr;
    long mTempo = 0;
    long mLastPreviewFrame = -1;
    long mFeedbackMapIndex = -1;
    long mFeedbackTick = -1;
    bool mInPlaceEditing = false;
};
