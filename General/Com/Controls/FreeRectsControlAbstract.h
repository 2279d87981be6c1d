#pragma once
// The abstract item editor the step grid and the arrangement timeline stand on: axis-aligned
// item rectangles in a scrollable list area bordered by up to four fixed embankments. The
// user selects (click, shift range, command toggle, rubber band), moves and stretches items
// with auto-scroll, scrolls with the wheel, keys and bound scroll values, walks the current
// item with the arrow keys, edits texts in place and sees item tips.
//
// Two parallel lists: the model items (one per document object, owned by the control, named by
// a process-wide absolute id) and the cache items (one per model item at the same index, owned
// by the subclass's cache, with the rectangle in content coordinates and the selection). Cache
// items are rebuilt wholesale, so only absolute ids survive a rebuild: keep ids, never item
// pointers, across anything that may rebuild (a modal pop-up runs timer ticks and notices).
//
// Control coordinates are the panel's (mouse records, the control's rectangle); content
// coordinates have their origin at the top-left of the scrollable contents:
// content = control - list area top-left + visible position.

#include "GE/Zul/Control/ZulControl.h"
#include "GE/Zul/Control/ZulKeyOperator.h"
#include "GE/Zul/FrameWork/ZulColor.h"
#include "GE/Zul/FrameWork/ZulTimeCounter.h"
#include "General/Com/Controls/BitmapOperator.h"
#include "General/Com/Controls/DragDropOperator.h"
#include "General/Com/Controls/TipBarOperator.h"
#include "General/Com/Controls/Utilities.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CZulGraphDrawer;
class CZulStateBitmap;
class CZulTextWriter;

class IFreeRectsControl {
public:
    virtual ~IFreeRectsControl() = default;
    class ICache {
    public:
        virtual ~ICache() = default;
        class IItem {
        public:
            virtual ~IItem() = default;
        };
    };
};

class IControlModelItem {
public:
    virtual ~IControlModelItem() = default;
};

class AFreeRectsControl : public CZulControl, public IFreeRectsControl, public CDragDropOperator::IHandler {
public:
    enum EMotionState {
        MOTION_NONE = 0,
        MOTION_OUTSIDE_LIST = 1,
        MOTION_OVER_BODY = 2,
        MOTION_MOVE = 3,
        MOTION_OVER_EDGE = 4,
        MOTION_STRETCH = 5,
        MOTION_OVER_SPACE = 6,
        MOTION_AROUND = 7,
    };

    class AModelItem;
    using CModelItems = std::vector<std::unique_ptr<AModelItem>>;

    class AModelItem : public IControlModelItem {
    public:
        // owner: the list the item is meant for (stored, never followed).
        explicit AModelItem(const CModelItems* owner = nullptr);
        ~AModelItem() override = default;
        AModelItem(const AModelItem&) = delete;
        AModelItem& operator=(const AModelItem&) = delete;

        std::uint64_t GetAbsoluteId() const { return mAbsoluteId; }
        const CModelItems* GetOwner() const { return mOwner; }

        static AModelItem* FindModelItem(const CModelItems& items, std::uint64_t id);
        static long FindModelItemIndex(const CModelItems& items, std::uint64_t id);

        // The next id to issue; 0 and 1 are never issued (0 means no item).
        static std::uint64_t sAbsoluteIdCounter;

    private:
        const CModelItems* mOwner;
        std::uint64_t mAbsoluteId;
    };

    class ACache;
    struct CMotionInfo;
    struct CItemAreaInfo;

    class ACache : public IFreeRectsControl::ICache {
    public:
        enum EItemArea {
            ITEM_AREA_BODY = 0,
            ITEM_AREA_LEFT = 1,
            ITEM_AREA_TOP = 2,
            ITEM_AREA_RIGHT = 3,
            ITEM_AREA_BOTTOM = 4,
            ITEM_AREA_LEFT_TOP = 5,
            ITEM_AREA_RIGHT_TOP = 6,
            ITEM_AREA_LEFT_BOTTOM = 7,
            ITEM_AREA_RIGHT_BOTTOM = 8,
            ITEM_AREA_OUTSIDE = 9,
        };
        // Note the corners: 6 is the bottom-left and 7 the top-right, unlike EItemArea.
        enum EControlArea {
            CONTROL_AREA_LIST = 0,
            CONTROL_AREA_LEFT = 1,
            CONTROL_AREA_TOP = 2,
            CONTROL_AREA_RIGHT = 3,
            CONTROL_AREA_BOTTOM = 4,
            CONTROL_AREA_LEFT_TOP = 5,
            CONTROL_AREA_LEFT_BOTTOM = 6,
            CONTROL_AREA_RIGHT_TOP = 7,
            CONTROL_AREA_RIGHT_BOTTOM = 8,
            CONTROL_AREA_COUNT = 9,
        };
        enum EDrawState {
            DRAW_STATE_NORMAL = 0,
            DRAW_STATE_CURRENT = 1,
            DRAW_STATE_AROUND = 2,
        };

        class AItem : public IFreeRectsControl::ICache::IItem {
        public:
            AItem(const GT::CRectT<long>& rect, long index, std::uint64_t absoluteId)
                : mRect(rect), mIndex(index), mAbsoluteId(absoluteId)
            {
            }
            ~AItem() override = default;

            virtual void SetSelect(bool select) { mSelect = select; }
            virtual GT::CPointT<long> GetFeaturePoint() const;
            // The given rectangle inset by 2 on every side.
            virtual GT::CRectT<long> GetBodyRect(const GT::CRectT<long>& rect) const;
            virtual void MakeTipbarTexts(std::vector<std::string>& texts) const;

            const GT::CRectT<long>& GetRect() const { return mRect; }
            long GetIndex() const { return mIndex; }
            std::uint64_t GetAbsoluteId() const { return mAbsoluteId; }
            bool IsSelect() const { return mSelect; }

        protected:
            GT::CRectT<long> mRect;
            long mIndex;
            std::uint64_t mAbsoluteId;
            bool mSelect = false;
        };
        using CItems = std::vector<std::unique_ptr<AItem>>;

        struct CSetupInfo {
            long mEmbankmentLeft = 0;
            long mEmbankmentTop = 0;
            long mEmbankmentRight = 0;
            long mEmbankmentBottom = 0;
            long mContentsMarginRight = 0;
            long mContentsMarginBottom = 0;
            CZulColor mListBackColor{0x8000, 0x8000, 0x8000};
            CZulColor mEmbankmentBackColor{0, 0, 0};
            CZulColor mItemBackColor{0xCC00, 0xCC00, 0xCC00};
            CZulColor mItemSelectColor{0xCC00, 0x2000, 0x2000};
            CZulColor mItemCurrentColor{0x4000, 0xE000, 0xF000};
            CZulColor mDragAroundColor{0xC000, 0xC000, 0xC000};
        };

        struct SChippedInfo {
            GT::CRectT<long> mRect = U::NoneRect();
            bool mChippedLeft = false;
            bool mChippedTop = false;
            bool mChippedRight = false;
            bool mChippedBottom = false;
        };

        struct CDrawItemInfo {
            const AItem* mItem = nullptr;
            EDrawState mDrawState = DRAW_STATE_NORMAL;
            // Control coordinates, not clipped.
            GT::CRectT<long> mRect;
            SChippedInfo mChipped;
        };

        explicit ACache(const CSetupInfo& setup);
        ~ACache() override;
        ACache(const ACache&) = delete;
        ACache& operator=(const ACache&) = delete;

        // Loads the panel picture when one is set.
        virtual bool Create(const CZulControl& control);
        // A new item for the model item at index of count; null fails the whole rebuild.
        virtual std::unique_ptr<AItem> CreateCacheItem(const AModelItem& item, long index, long count) = 0;
        virtual void RestructItems(const CModelItems& items, bool keepSelect, bool keepCurrent);
        virtual void UpdateMain(AFreeRectsControl& control);
        virtual void UpdateAreaRects(AFreeRectsControl& control);
        virtual void UpdateContentsArea(AFreeRectsControl& control);
        virtual void DrawItemMain(UL::ADrawInfo* drawInfo, bool active, GT::CRectT<long> around,
                                  const CMotionInfo& motion, const AItem* motionItem);
        virtual bool DrawItems(UL::ADrawInfo* drawInfo, bool active, const AItem* motionItem);
        virtual bool DrawItem(UL::ADrawInfo* drawInfo, bool active, CDrawItemInfo info, bool motion);
        virtual bool DrawEmbankment(UL::ADrawInfo* drawInfo, bool active, EControlArea area);
        virtual bool DrawListBack(UL::ADrawInfo* drawInfo, bool active);
        virtual bool DrawListFrame(UL::ADrawInfo* drawInfo, bool active);
        virtual bool DrawAroundRect(UL::ADrawInfo* drawInfo, bool active, GT::CRectT<long> rect);
        virtual void DrawMotionItem(UL::ADrawInfo* drawInfo, bool active, const CMotionInfo& motion,
                                    const AItem& item, bool origin);
        // Where the item in motion would go (content coordinates), none while the pointer is
        // outside the control. Subclasses restrict it further.
        virtual GT::CRectT<long> GetProhibitionMotionRect(const CMotionInfo& motion, const AItem& item, EItemArea area,
                                                          bool clampLeft, bool clampTop, bool third);
        virtual void PreClearCacheItems() {}
        virtual void CalcContentsRange(long& width, long& height);
        virtual void PostRestructItems(CItems& items, const CModelItems& modelItems);
        // The rectangle in control coordinates; none when wholly outside the control, with
        // the cut recorded in chipped when it reaches beyond it.
        virtual GT::CRectT<long> CheckedContainRect(const GT::CRectT<long>& rect, SChippedInfo& chipped,
                                                    const AItem* item);

        bool DrawEmphasisItems(UL::ADrawInfo* drawInfo, bool active, EDrawState state,
                               const std::vector<const AItem*>* items, const AItem* skip);
        EItemArea GetItemArea(const GT::CPointT<long>& point, const AItem* item, GT::CPointT<long>* local) const;
        // The items under a control point in cache order; the result is the last (topmost).
        const AItem* GetExistItems(const GT::CPointT<long>& point, std::vector<const AItem*>* items = nullptr) const;
        static GT::CRectT<long> GetAroundRect(GT::CPointT<long> a, GT::CPointT<long> b);
        void GetContainItemInAroundRect(const GT::CPointT<long>& a, const GT::CPointT<long>& b,
                                        std::vector<const AItem*>& items) const;
        bool IsContainControl(const GT::CRectT<long>& rect, bool whole) const;
        const AItem* GetVisibleItemH(bool left) const;
        long GetMaxVisibleLeft() const;
        long GetMaxVisibleTop() const;
        void ClearCacheItems();
        void GetSelectedAbsoluteIds(std::vector<std::uint64_t>& ids) const;
        const AItem* FindNearSelectedCacheItem(const AItem* item) const;

        GT::CPointT<long> ControlToContents(const GT::CPointT<long>& p) const;
        GT::CPointT<long> ContentsToControl(const GT::CPointT<long>& p) const;
        GT::CRectT<long> ContentsToControl(const GT::CRectT<long>& r) const;
        GT::CRectT<long> ControlToContents(const GT::CRectT<long>& r) const;

        const CItems& GetItems() const { return mItems; }
        const AItem* GetCurrentItem() const { return mCurrentItem; }
        void SetCurrentItem(const AItem* item) { mCurrentItem = item; }
        const GT::CRectT<long>& GetAreaRect(EControlArea area) const { return mAreaRects[area]; }
        const GT::CRectT<long>& GetControlRect() const { return mControlRect; }
        long GetContentsWidth() const { return mContentsWidth; }
        long GetContentsHeight() const { return mContentsHeight; }
        long GetVisibleLeft() const { return mVisibleLeft; }
        long GetVisibleTop() const { return mVisibleTop; }
        void SetVisibleLeft(long left) { mVisibleLeft = left; }
        void SetVisibleTop(long top) { mVisibleTop = top; }
        long GetContentsMarginRight() const { return mContentsMarginRight; }
        long GetContentsMarginBottom() const { return mContentsMarginBottom; }
        CZulTextWriter* GetTextWriter() const { return mTextWriter; }
        void SetTextWriter(CZulTextWriter* writer) { mTextWriter = writer; }
        // The panel picture is the bitmap of the cache's bitmap operator.
        CZulStateBitmap* GetPanelPicture() const { return mBitmapOperator.GetBitmap(); }
        void SetPanelPicture(CZulStateBitmap* picture) { mBitmapOperator.SetBitmap(picture); }
        CBitmapOperator& BitmapOperator() { return mBitmapOperator; }
        CZulGraphDrawer* GetGraphDrawer() const { return mGraphDrawer.get(); }

        CZulColor mListBackColor;
        CZulColor mEmbankmentBackColor;
        CZulColor mItemBackColor;
        CZulColor mItemSelectColor;
        CZulColor mItemCurrentColor;
        CZulColor mDragAroundColor;

    protected:
        // The cache owns its items; the control changes their selection through it.
        static AItem* Writable(const AItem* item) { return const_cast<AItem*>(item); }
        friend class AFreeRectsControl;

        std::unique_ptr<CZulGraphDrawer> mGraphDrawer;
        CZulTextWriter* mTextWriter = nullptr;
        CBitmapOperator mBitmapOperator;
        GT::CRectT<long> mControlRect = U::NoneRect();
        GT::CRectT<long> mAreaRects[CONTROL_AREA_COUNT];
        long mContentsWidth = 0;
        long mContentsHeight = 0;
        long mVisibleTop = 0;
        long mVisibleLeft = 0;
        GT::CRectT<long> mEmbankment;
        long mContentsMarginRight = 0;
        long mContentsMarginBottom = 0;
        const AItem* mCurrentItem = nullptr;
        CItems mItems;
    };

    struct CItemAreaInfo {
        ACache::EItemArea mArea = ACache::ITEM_AREA_OUTSIDE;
        // Content coordinates.
        GT::CPointT<long> mPoint;
        std::uint64_t mAbsoluteId = 0;
        GT::CRectT<long> mRect = U::NoneRect();
    };

    struct CMotionInfo {
        long mState = MOTION_NONE;
        long mModifiers = 0;
        // All points in content coordinates.
        GT::CPointT<long> mPoint = U::NonePoint();
        GT::CPointT<long> mPressPoint = U::NonePoint();
        GT::CPointT<long> mAroundStart = U::NonePoint();
        GT::CPointT<long> mAroundPoint = U::NonePoint();
        std::uint64_t mModelItemId = 0;
        bool mContext = false;
        void Reset() { *this = CMotionInfo(); }
        bool IsActiveGesture() const
        {
            return mState == MOTION_MOVE || mState == MOTION_STRETCH || mState == MOTION_AROUND;
        }
    };

    // Walks the current item with the arrow keys: once at the press, again after 200 ms, then
    // every 50 ms until the key is released or the control loses the focus.
    class CKeyOperator : public CZulKeyOperator {
    public:
        enum ETimer { TimerFocus = 0, TimerFirstRepeat = 1, TimerRepeat = 2, TimerRemove = 3 };
        static const std::int32_t sTimeouts[3];

        explicit CKeyOperator(AFreeRectsControl& control);

        long ConvertFromElementDefs(CZulElementDefs&) override { return 1; }
        bool Create() override { return true; }
        bool HandleMouse(CZulMouseInfo*) override { return false; }
        bool HandleWheel(CZulWheelInfo*) override { return false; }
        bool HandleKey(CZulKeyInfo* info) override;
        bool HandleTimer(CZulTimerInfo* info) override;
        void Activate(bool active) override;
        virtual long GetIndexRange() const;
        virtual void SetTimeCounter(int state);
        virtual bool IsTimeout() const;

        void RepeatOperation();
        void ResetRepeatChar(const CZulKeyInfo& info);
        // Ends a repeat whose key-up will never come (the focus went elsewhere).
        void StopRepeat();
        int GetRepeatKey() const { return mRepeatKey; }

    private:
        int mRepeatKey = 0;
        bool mShift = false;
        bool mCommand = false;
        AFreeRectsControl* mFreeRects;
        CZulTimeCounter mTimers;
    };

    class CItemTipBarOperator;

    // Who holds the mouse among the free-rectangles controls, and the ids of a drag.
    struct SDraggingInfo {
        AFreeRectsControl* mControl = nullptr;
        CDragDropOperator::CItemIds mIds;
    };
    static SDraggingInfo sDraggingInfo;

    AFreeRectsControl();
    ~AFreeRectsControl() override;

    // CZulView
    void SetDragging(bool dragging) override;
    bool ConvertFromElementDefs(CZulElementDefs& elements) override;
    bool Create(CZulPanel* parent) override;
    void Draw(UL::ADrawInfo* drawInfo) override;
    bool HandleMouse(CZulMouseInfo* info) override;
    bool HandleWheel(CZulWheelInfo* info) override;
    bool HandleKey(CZulKeyInfo* info) override;
    bool HandleTimer(CZulTimerInfo* info) override;
    bool HandleDragDrop(CZulDragDropInfo* info) override;
    bool Update(const std::vector<CZulValue*>& values) override;
    bool Open() override;
    bool Close() override;
    void UpdateCache() override;
    void Activate(bool active) override;
    const std::string& GetType() const override;
    static const std::string& Type();

    // Own slots.
    virtual bool CreateCache(const ACache::CSetupInfo& setup, std::string& error) = 0;
    virtual ACache* Cache() const = 0;
    virtual bool IsEnableMotion(const CItemAreaInfo&) { return true; }
    virtual void SetMotionCursor(const CMotionInfo&, ACache::EItemArea, bool) {}
    // Auto-scroll while a gesture holds the mouse (point in control coordinates).
    virtual void HoldingScroll(const GT::CPointT<long>& point, const CMotionInfo& motion);
    // Scrolls a content rectangle into view; interval throttles repeated calls (ms).
    virtual bool ScrollToVisible(GT::CRectT<long> rect, bool redraw, long interval, bool checkVisible,
                                 bool fixHorizontal, bool fixVertical);
    virtual void PostDrawItemMain(UL::ADrawInfo*) {}
    virtual void HandleMousePress(const CMotionInfo&) {}
    virtual void HandleMouseHolding(const CMotionInfo&) {}
    // At the end of every gesture, before the motion is reset; cancelled by Esc or focus loss.
    virtual void HandleMouseRelease(const CMotionInfo&, bool) {}
    virtual void HandleMouseContextMenu(const CItemAreaInfo&) {}
    virtual void HandleMouseDblClk(const CItemAreaInfo&) {}
    virtual bool HandleDelKeyDelete(const std::vector<std::uint64_t>&) { return false; }
    virtual const ACache::AItem* GetNextItemByKey(int, const ACache::AItem*) { return nullptr; }

    // Mouse.
    void MouseOperatePress(const CZulMouseInfo* info, bool context);
    void MouseOperateHolding(const CZulMouseInfo* info);
    void MouseOperateRelease(const CZulMouseInfo* info, bool deactivate);
    void MouseOperateReleaseSub(bool cancelled, const CZulMouseInfo* info, bool keepIds);
    void MouseOperateEtc(const CZulMouseInfo* info);
    void SetStateMotionInfo(const GT::CPointT<long>& point, ACache::EItemArea area, bool pressed, bool enable);

    // Selection; items with an id of 0 or 1 are never selected or deselected.
    void SetItemSelect(const ACache::AItem* item, bool select);
    void ClearItemSelect();
    void ChangeCurrent(const ACache::AItem* item, bool select, bool clear, bool scroll);
    void ExtendSelect(const GT::CPointT<long>& a, const GT::CPointT<long>& b);
    void ExtendSelect(const GT::CRectT<long>& a, const GT::CRectT<long>& b);
    void SelectItemByAbsoluteId(std::uint64_t id);
    void CurrentItemByAbsoluteId(std::uint64_t id, bool scroll);
    GT::CRectT<long> GetMotionRect(const CMotionInfo& motion, const AModelItem** modelItem);

    // Items.
    const AModelItem* FindModelItemByCacheItem(const ACache::AItem* item) const;
    const ACache::AItem* FindCacheItemByAbsoluteId(std::uint64_t id) const;
    void RestructCacheItems(bool keepSelect, bool keepCurrent);

    // Scrolling, editing.
    bool ScrollToVisibleCurrent(GT::CPointT<long> margin);
    void UpdateScroll(bool writeRange, bool updateViews);
    // rect in control coordinates, or none for the whole control.
    bool DoPopupEdit(std::string& text, const std::string& initial, GT::CRectT<long> rect);
    void CurrentToPageUp(bool) {}
    void CurrentToPageDown(bool) {}
    void FireRedraw(const GT::CRectT<long>* rect);

    const CMotionInfo& GetMotion() const { return mMotion; }
    CModelItems& ModelItems() { return mModelItems; }
    const CModelItems& ModelItems() const { return mModelItems; }
    CDragDropOperator& DragDropOperator() { return mDragDropOperator; }
    CKeyOperator* GetKeyOperator() const { return mKeyOperator.get(); }
    CItemTipBarOperator* GetTipBarOperator() const { return mTipBarOperator.get(); }
    void SetTipBarOperator(std::unique_ptr<CItemTipBarOperator> tips);
    long GetHorizontalScrollUnit() const { return mHorizontalScrollUnit; }
    long GetVerticalScrollUnit() const { return mVerticalScrollUnit; }
    void SetScrollUnits(long horizontal, long vertical)
    {
        mHorizontalScrollUnit = horizontal;
        mVerticalScrollUnit = vertical;
    }
    bool IsEnableItemDrag() const { return mEnableItemDrag; }
    bool IsEnableItemDrop() const { return mEnableItemDrop; }
    bool IsEnableAroundSelect() const { return mEnableAroundSelect; }
    bool IsEnableMultiSelect() const { return mEnableMultiSelect; }
    bool IsKeepCurrent() const { return mKeepCurrent; }
    void SetKeepCurrent(bool keep) { mKeepCurrent = keep; }
    void SetEnableItemDrag(bool enable) { mEnableItemDrag = enable; }
    void SetEnableMultiSelect(bool enable) { mEnableMultiSelect = enable; }
    void SetEnableAroundSelect(bool enable) { mEnableAroundSelect = enable; }
    CZulValue* GetActivateValue() const { return mActivateValue; }

protected:
    // Makes a change of the value update this control.
    void BindValue(CZulValue* value);
    // Reports a tag whose content is not usable here: tag, keyword, control, content.
    bool ReportInvalid(const std::string& tag, const std::string& name, const std::string& text) const;
    // Switches the item tips off and forgets their items.
    void DisableItemsTip();
    void RedrawTips();
    GT::CPointT<long> ToContents(const GT::CPointT<long>& p) const;
    bool IsCaptured() const { return IsDragging(); }

    std::unique_ptr<CKeyOperator> mKeyOperator;
    std::unique_ptr<CItemTipBarOperator> mTipBarOperator;
    CDragDropOperator mDragDropOperator;
    CModelItems mModelItems;
    std::int64_t mLastScrollTime = 0;
    long mHorizontalScrollUnit = 5;
    long mVerticalScrollUnit = 5;
    bool mInTimer = false;
    bool mInRedraw = false;
    bool mInContentsUpdate = false;
    bool mInScrollUpdate = false;
    bool mEnableItemDrag = true;
    bool mEnableItemDrop = true;
    bool mEnableAroundSelect = true;
    bool mEnableMultiSelect = true;
    bool mKeepCurrent = true;
    CMotionInfo mMotion;
    CZulValue* mActivateValue = nullptr;
    CZulValue* mVCurrentRangeLower = nullptr;
    CZulValue* mVCurrentRangeUpper = nullptr;
    CZulValue* mVScrollRangeLower = nullptr;
    CZulValue* mVScrollRangeUpper = nullptr;
    CZulValue* mHCurrentRangeLower = nullptr;
    CZulValue* mHCurrentRangeUpper = nullptr;
    CZulValue* mHScrollRangeLower = nullptr;
    CZulValue* mHScrollRangeUpper = nullptr;

private:
    CItemAreaInfo MakeAreaInfo(ACache::EItemArea area, const GT::CPointT<long>& contents,
                               const ACache::AItem* item) const;
    void Hover(const CZulMouseInfo* info);
    void Capture();
    bool WriteScrollAxis(CZulValue* lower, CZulValue* upper, CZulValue* rangeLower, CZulValue* rangeUpper,
                         long contents, long visible, long area, long unit, bool writeRange);
};

// Item tips: the lines of every item under the resting pointer, "--" between items. Shown
// only while hovering over an item body of the focused control.
class AFreeRectsControl::CItemTipBarOperator : public CTipBarOperator {
public:
    explicit CItemTipBarOperator(AFreeRectsControl& control);

    void Activate(bool active) override;
    void Update() override;

    void EnableItemsTip(const std::vector<const ACache::AItem*>& items, const CZulMouseInfo* info);
    void DisableItemsTip();
    const std::vector<const ACache::AItem*>& GetItems() const { return mItems; }

private:
    AFreeRectsControl& mFreeRects;
    // Emptied before every cache rebuild, so these never outlive their items.
    std::vector<const ACache::AItem*> mItems;
};
