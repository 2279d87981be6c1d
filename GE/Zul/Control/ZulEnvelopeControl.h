#pragma once
// The envelope display: start level, attack, two decays, a sustain of fixed width and the
// release, from up to five levels and four times. It only displays.

#include "GE/Zul/Control/ZulControl.h"
#include "GE/Zul/Control/ZulGraphDrawer.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CZulEnvelopeControl : public CZulControl {
public:
    enum EValueId { L0 = 0, L1 = 1, L2 = 2, L3 = 3, L4 = 4, T1 = 5, T2 = 6, T3 = 7, T4 = 8 };

    CZulEnvelopeControl();
    ~CZulEnvelopeControl() override;
    static const std::string& Type();

    bool ConvertFromElementDefs(CZulElementDefs& elements) override;
    bool Create(CZulPanel* parent) override;
    void Draw(UL::ADrawInfo* drawInfo) override;
    void UpdateCache() override;
    const std::string& GetType() const override { return Type(); }

    void AddValueRef(const std::string& name, EValueId id);
    // The current index and index range of the curve value; (0, 1) when it is not given.
    std::pair<long, long> GetIndex(EValueId id) const;
    long IndexToWidth(const std::pair<long, long>& index) const;
    long IndexToHeight(const std::pair<long, long>& index) const;

    const std::vector<GT::CPointT<long>>& GetPoints() const { return mPoints; }

private:
    std::map<EValueId, int> mValueMap;
    std::unique_ptr<CZulGraphDrawer> mGraphDrawer;
    std::vector<GT::CPointT<long>> mPoints;
};
