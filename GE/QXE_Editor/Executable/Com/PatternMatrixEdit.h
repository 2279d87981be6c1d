#pragma once
// The step grid of the working pattern: twelve drum rows over time cells of a fixed number of
// ticks. One cell at a time is selected (click, context click, arrows, Home, End); a double
// click, Return or "Add" puts the row's drum into the selected empty cell and sounds it; Delete
// removes the cell's note; the wheel over the selected note, or the velocity value, sets its
// velocity. While the pattern preview plays the grid follows the play position page by page
// and remembers where the next preview starts.
//
// The grid never moves, stretches or multi-selects notes: the base's motion is switched off.

#include "GE/QXE_Editor/Executable/Com/Model.h"
#include "General/Com/Controls/BitmapOperator.h"
#include "General/Com/Controls/FreeRectsControlAbstract.h"

#include <memory>
#include <string>
#include <vector>

class CPatternMatrixEdit : public AFreeRectsControl, public IModelEventListener {
public:
    // The cursor type over a selected note, whose velocity the wheel changes.
    static constexpr int kCursorVelocity = 10;

    // The state of the context menu.
    enum EPopPattern { ePopEmpty = 0, ePopSingle = 1, ePopOther = 2 };

    // One note of the working pattern. It keeps the note's position and a copy instead of a
    // pointer into the note list, so an item that outlived a change of the list finds nothing
    // rather than following freed storage.
    class CModelItem : public AModelItem {
    public:
        CModelItem(const CModelItems* owner, long index, const SEQNote& note)
            : AModelItem(owner), mIndex(index), mNote(note)
        {
        }
        // The note in the pattern, when it is still the one this item was made for.
        const SEQNote* FindNote(const CPattern& pattern) const;
        const SEQNote& Note() const { return mNote; }

    private:
        long mIndex;
        SEQNote mNote;
    };

    class CCache : public ACache {
    public:
        // One note: its whole cell.
        class CItem : public AItem {
        public:
            CItem(const GT::CRectT<long>& rect, long index, std::uint64_t id, long state, unsigned long tick)
                : AItem(rect, index, id), mState(state), mTick(tick)
            {
            }
            long mState;
            unsigned long mTick;
            // No other note item has exactly this rectangle.
            bool mSingle = true;
        };
        // The selected cell; absolute id 1, so the base never selects or draws it as a note.
        class CCell : public AItem {
        public:
            CCell(const GT::CRectT<long>& rect, long index) : AItem(rect, index, 1) {}
            void SetRect(const GT::CRectT<long>& rect) { mRect = rect; }
            // The note's model item when the cell holds exactly one note.
            std::uint64_t mModelItemId = 0;
        };

        static constexpr long kRowCount = 12;
        // Row to note number, top to bottom, and the rows' labels.
        static long RowToNote(long row);
        static long NoteToRow(long note);
        static const char* RowLabel(long row);

        CCache(const CSetupInfo& setup, long noteOffsetX, long noteOffsetY);
        ~CCache() override;

        bool Create(const CZulControl& control) override;
        std::unique_ptr<AItem> CreateCacheItem(const AModelItem& item, long index, long count) override;
        void RestructItems(const CModelItems& items, bool keepSelect, bool keepCurrent) override;
        void UpdateMain(AFreeRectsControl& control) override;
        bool DrawItems(UL::ADrawInfo* drawInfo, bool active, const AItem* motionItem) override;
        bool DrawItem(UL::ADrawInfo* drawInfo, bool active, CDrawItemInfo info, bool motion) override;
        bool DrawEmbankment(UL::ADrawInfo* drawInfo, bool active, EControlArea area) override;
        bool DrawListFrame(UL::ADrawInfo* drawInfo, bool active) override;
        void CalcContentsRange(long& width, long& height) override;
        void PostRestructItems(CItems& items, const CModelItems& modelItems) override;

        GT::CRectT<long> NoteToRect(const SEQNote& note, bool wholeCell) const;
        // The note item at a content point, less the selection cell: with several, null when
        // single, else the last in item order.
        const AItem* GetExistNoteItem(GT::CPointT<long> point, bool single) const;
        void DrawLattice(UL::ADrawInfo* drawInfo);
        void DrawCurrentBack(UL::ADrawInfo* drawInfo, EControlArea area);
        void DrawPatternItem(UL::ADrawInfo* drawInfo, const AItem& item, GT::CRectT<long> rect);
        void DrawEmbankmentLeft(UL::ADrawInfo* drawInfo);
        void DrawEmbankmentTop(UL::ADrawInfo* drawInfo);
        void DrawFeedbackBar(UL::ADrawInfo* drawInfo, long x, bool);
        void DrawFeedbackLine(UL::ADrawInfo* drawInfo, long x);
        // In control coordinates, everything the two drawings above touch for the play position
        // x: the bar's column over the list and the line in the ruler above it.
        GT::CRectT<long> FeedbackRect(long x) const;

        void SetSelectCell(CPatternMatrixEdit& control, GT::CPointT<long> point, bool);
        const AItem* GetNextItemByKey(CPatternMatrixEdit& control, int key, const AItem* current);

        // Geometry values below 1 are refused; the last good one stays. True when it changed.
        bool SetTickResolution(long ticks);
        bool SetCellWidth(long width);
        bool SetCellHeight(long height);
        void SetTimeSignature(const CPattern& pattern);
        void SetPictures(CZulStateBitmap* noteItem, CZulStateBitmap* maskCurrent);

        long GetCellWidth() const { return mCellWidth; }
        long GetCellHeight() const { return mCellHeight; }
        long GetTickResolution() const { return mTickResolution; }
        long GetPatternLength() const { return mPatternLength; }
        long GetTicksPerMeasure() const { return mTicksPerMeasure; }
        long GetTicksPerBeat() const { return mTicksPerBeat; }
        long GetGuideInterval() const { return mGuideInterval; }
        long GetFirstVisibleMeasure() const { return mFirstVisibleMeasure; }
        long GetRulerEndMeasure() const { return mRulerEndMeasure; }
        const GT::CRectT<long>& GetRulerRect() const { return mRulerRect; }
        const GT::CRectT<long>& GetVisibleGrid() const { return mVisibleGrid; }
        const GT::CRectT<long>& GetGridBand() const { return mGridBand; }
        CCell* GetSelectCell() const { return mSelectCell; }
        // The cell of a content x (whole cells), as its left edge, and its first tick.
        long XToCellLeft(long x) const { return x / mCellWidth * mCellWidth; }
        long TickToX(long tick) const { return tick * mCellWidth / mTickResolution; }
        long XToTick(long x) const { return x * mTickResolution / mCellWidth; }

    private:
        long CalcContentsWidth() const;

        long mNoteOffsetX;
        long mNoteOffsetY;
        CBitmapOperator mNoteItemPicture;
        CBitmapOperator mMaskCurrentPicture;
        long mCellWidth = 20;
        long mCellHeight = 18;
        long mTickResolution = 24;
        long mPatternLength = -1;
        long mTicksPerMeasure = 0;
        long mTicksPerBeat = 0;
        long mGuideInterval = 0;
        long mRulerStartTick = 0;
        long mRulerEndTick = 0;
        long mFirstVisibleMeasure = 0;
        long mRulerEndMeasure = 0;
        long mNumerator = 1;
        long mDenominator = 1;
        GT::CRectT<long> mGridBand = U::NoneRect();
        GT::CRectT<long> mVisibleGrid = U::NoneRect();
        GT::CRectT<long> mRulerRect = U::NoneRect();
        GT::CRectT<long> mLabelRect = U::NoneRect();
        CCell* mSelectCell = nullptr;
    };

    static const std::string& Type();

    CPatternMatrixEdit();
    ~CPatternMatrixEdit() override;

    bool ConvertFromElementDefs(CZulElementDefs& elements) override;
    void Draw(UL::ADrawInfo* drawInfo) override;
    bool HandleMouse(CZulMouseInfo* info) override;
    bool HandleWheel(CZulWheelInfo* info) override;
    bool HandleKey(CZulKeyInfo* info) override;
    bool HandleTimer(CZulTimerInfo* info) override;
    void UpdateCache() override;
    const std::string& GetType() const override { return Type(); }

    bool CreateCache(const ACache::CSetupInfo& setup, std::string& error) override;
    ACache* Cache() const override { return mCache.get(); }
    bool IsEnableMotion(const CItemAreaInfo&) override { return false; }
    void PostDrawItemMain(UL::ADrawInfo* drawInfo) override;
    void HandleMousePress(const CMotionInfo& motion) override;
    void HandleMouseRelease(const CMotionInfo& motion, bool cancelled) override;
    void HandleMouseContextMenu(const CItemAreaInfo& area) override;
    void HandleMouseDblClk(const CItemAreaInfo& area) override;
    bool HandleDelKeyDelete(const std::vector<std::uint64_t>&) override { return false; }
    // Scrolls, then lays the grid out anew at the new position (the visible grid, the ruler).
    bool ScrollToVisible(GT::CRectT<long> rect, bool redraw, long interval, bool checkVisible, bool fixHorizontal,
                         bool fixVertical) override;
    const ACache::AItem* GetNextItemByKey(int key, const ACache::AItem* current) override;

    void Handle(const CModelEvent& event, long first, long second) override;

    bool AddNoteItem(bool setCursor);
    bool DeleteNoteItem();
    bool IsEmptySelectCell() const;
    bool IsEditableSelectCell() const;
    void ChangeSelectCell(const ACache::AItem* cell);
    void UpdateTarget(const CPattern& pattern, bool stopPreview, bool resetFeedback);
    void UpdatePreviewLocation(CModelEvent::ESubject subject, long first, long second);
    void SetupPlayTickVisibleRange();
    void SetVelocityCursor(GT::CPointT<long> point);

    CCache& GridCache() const { return *mCache; }
    bool IsUpdating() const { return mUpdating; }
    long GetPlayTickNext() const { return mPlayTickNext; }
    long GetPlayStartFloor() const { return mPlayStartFloor; }
    long GetFeedbackPosition() const { return mFeedbackPosition; }
    unsigned char GetCurrentVelocity() const { return mCurrentVelocity; }
    // The note of the selected cell when it holds exactly one that is still in the pattern.
    const SEQNote* SelectedNote() const;

private:
    // The single note at the selection cell's top-left corner, or null.
    const ACache::AItem* SingleNoteAtSelectCell() const;
    const CPattern& Pattern() const { return Model().GetTemporaryPattern(); }

    std::unique_ptr<CCache> mCache;
    CZulValue* mTickResolutionValue = nullptr;
    CZulValue* mCellHeightValue = nullptr;
    CZulValue* mCellWidthValue = nullptr;
    CZulValue* mNameValue = nullptr;
    CZulValue* mLengthValue = nullptr;
    CZulValue* mTimeSigValue = nullptr;
    CZulValue* mVelocityValue = nullptr;
    long mPreviewFrame = -1;
    long mFeedbackPosition = 0;
    unsigned char mCurrentVelocity = 100;
    bool mUpdating = false;
    long mPlayTickNext = 0;
    long mPlayStartFloor = 0;
};
