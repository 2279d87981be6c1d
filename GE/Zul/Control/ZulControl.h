#pragma once
// Base of every control the script creates by type keyword: the parent panel and the
// attributes all controls share ("valueRef" elements become the value references in order).

#include "GE/Zul/Control/ZulView.h"

#include <memory>
#include <span>
#include <string>
#include <vector>

class CZulControl : public CZulView {
public:
    CZulControl() = default;

    void SetDragging(bool dragging) override;
    CZulPanel* GetParentPanel() const override { return mParent; }
    GT::CPointT<long> PanelToScreen(const GT::CPointT<long>& point) const override;
    GT::CPointT<long> ScreenToPanel(const GT::CPointT<long>& point) const override;
    bool ConvertFromElementDefs(CZulElementDefs& elements) override;
    bool Create(CZulPanel* parent) override;
    void Invalidate(const GT::CRectT<long>* rect) override;
    void RedrawView(const GT::CRectT<long>* rect) override;
    bool Update(const std::vector<CZulValue*>& values) override;
    void Dump(CZulTextOut& out) const override;
    void DumpAbsoluteName(CZulTextOut& out) const override;

    // The keyword the script uses for this control's class.
    virtual const std::string& GetType() const = 0;

    // A new control of that type from the installed control factory; null for an unknown type.
    static std::unique_ptr<CZulControl> Construct(const std::string& type);

protected:
    // How many value references the control reads; a definition with fewer is refused at
    // creation rather than read past its references later.
    virtual std::size_t GetRequiredValueRefCount() const { return 0; }
    // Takes the elements with these tags out of the list; their contents in the
    // order of the tags, "" for a tag not given, the last one for a repeated tag.
    static std::vector<std::string> TakeTaggedContents(CZulElementDefs& elements, std::span<const char* const> tags);
    // The control's own elements, then one value reference per tag, in the order of the tags
    // (an empty name where a tag is not given, so the positions stay fixed).
    bool ConvertWithTaggedValueRefs(CZulElementDefs& elements, std::span<const char* const> tags);

    CZulPanel* mParent = nullptr;
};

// A panel's controls, owned; destroyed first to last.
class CZulControls : public std::vector<std::unique_ptr<CZulControl>> {
public:
    CZulControls() = default;
    CZulControls(CZulControls&&) = default;
    CZulControls& operator=(CZulControls&&) = default;
    ~CZulControls() { Initialize(); }
    void Initialize();
};
