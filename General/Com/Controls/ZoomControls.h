#pragma once
// The zoom slider ("zoomBar") and zoom step button ("zoomButton"): they change the zoom value as
// their framework bases do and, when let go, raise a second value, the activate value, which
// tells the edit view sharing it to take the keyboard focus back.

#include "GE/Zul/Control/ZulIncrementButton.h"
#include "GE/Zul/Control/ZulSliderControl.h"

#include <string>

class CZulValue;

// The activate value named by "activateValueRef", shared by both zoom controls.
class CZoomActivateValue {
public:
    // Takes every "activateValueRef" out of the list; a name that resolves binds the value and
    // is added to the control's references, so the control refreshes when it changes.
    void ConvertFromElementDefs(CZulElementDefs& elements, CZulValueRefs& refs);
    // Sets the value's index to 1, sends it and refreshes the views; nothing without a value.
    void Raise() const;
    CZulValue* Get() const { return mValue; }

private:
    CZulValue* mValue = nullptr;
};

class CZoomBar : public CZulSliderControl {
public:
    static const std::string& Type();

    bool ConvertFromElementDefs(CZulElementDefs& elements) override;
    const std::string& GetType() const override { return Type(); }
    void EndDrag(CZulMouseInfo* info) override;

    CZulValue* GetActivateValue() const { return mActivate.Get(); }

private:
    CZoomActivateValue mActivate;
};

class CZoomButton : public CZulIncrementButton {
public:
    static const std::string& Type();

    bool ConvertFromElementDefs(CZulElementDefs& elements) override;
    const std::string& GetType() const override { return Type(); }
    void HandleRelease(CZulMouseInfo* info) override;

    CZulValue* GetActivateValue() const { return mActivate.Get(); }

private:
    CZoomActivateValue mActivate;
};
