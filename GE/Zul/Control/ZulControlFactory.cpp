/*
 * Holds the framework's keyword table and the registration that lets an application factory
 * replace the framework's. Construct asks ControlFactory, which returns the registered factory or
 * else a default built on first use. The base CreateControl and CZulViewFactory's scan the table
 * for the first row whose keyword equals the type and run that row's creator. A factory registers
 * through the ERegistration constructor and unregisters in its destructor, but only if it is still
 * the registered one.
 */
#include "GE/Zul/Control/ZulControlFactory.h"

#include "GE/Zul/Control/ZulBarGraphControl.h"
#include "GE/Zul/Control/ZulBias.h"
#include "GE/Zul/Control/ZulDisplay.h"
#include "GE/Zul/Control/ZulEditDoubleControl.h"
#include "GE/Zul/Control/ZulEnvelopeControl.h"
#include "GE/Zul/Control/ZulFadeRange.h"
#include "GE/Zul/Control/ZulIncrementButton.h"
#include "GE/Zul/Control/ZulKeyboardControl.h"
#include "GE/Zul/Control/ZulKnobControl.h"
#include "GE/Zul/Control/ZulLabelControl.h"
#include "GE/Zul/Control/ZulLatchButton.h"
#include "GE/Zul/Control/ZulLfoControl.h"
#include "GE/Zul/Control/ZulListControl.h"
#include "GE/Zul/Control/ZulPictureControl.h"
#include "GE/Zul/Control/ZulPopComboControl.h"
#include "GE/Zul/Control/ZulPopEditControl.h"
#include "GE/Zul/Control/ZulScrollButton.h"
#include "GE/Zul/Control/ZulScrollControl.h"
#include "GE/Zul/Control/ZulSliderControl.h"
#include "GE/Zul/Control/ZulStaticTextControl.h"
#include "GE/Zul/Control/ZulStaticTextPictureControl.h"
#include "GE/Zul/Control/ZulUnlatchButton.h"

namespace {

// The framework's keyword table, in comparison order. Each row takes the keyword from the
// class's own Type() and builds the control as that class prescribes.
struct SRow {
    // Returns a reference to the class's keyword string; it is called at each comparison rather
    // than stored.
    const std::string& (*mType)();
    // Builds a fresh default control of the row's class, already converted to the base pointer.
    std::unique_ptr<CZulControl> (*mCreate)();
};

// Captureless lambdas convert to the plain function pointers of mCreate. The list control is the
// only one built with a constructor argument, false.
const SRow kRows[] = {
    {&CZulSliderControl::Type, [] { return std::unique_ptr<CZulControl>(std::make_unique<CZulSliderControl>()); }},
    {&CZulKnobControl::Type, [] { return std::unique_ptr<CZulControl>(std::make_unique<CZulKnobControl>()); }},
    {&CZulStaticTextControl::Type, [] { return std::unique_ptr<CZulControl>(std::make_unique<CZulStaticTextControl>()); }},
    {&CZulPictureControl::Type, [] { return std::unique_ptr<CZulControl>(std::make_unique<CZulPictureControl>()); }},
    {&CZulStaticTextPictureControl::Type, [] { return std::unique_ptr<CZulControl>(std::make_unique<CZulStaticTextPictureControl>()); }},
    {&CZulPopComboControl::Type, [] { return std::unique_ptr<CZulControl>(std::make_unique<CZulPopComboControl>()); }},
    {&CZulUnlatchButton::Type, [] { return std::unique_ptr<CZulControl>(std::make_unique<CZulUnlatchButton>()); }},
    {&CZulLatchButton::Type, [] { return std::unique_ptr<CZulControl>(std::make_unique<CZulLatchButton>()); }},
    {&CZulIncrementButton::Type, [] { return std::unique_ptr<CZulControl>(std::make_unique<CZulIncrementButton>()); }},
    {&CZulBiasControl::Type, [] { return std::unique_ptr<CZulControl>(std::make_unique<CZulBiasControl>()); }},
    {&CZulEnvelopeControl::Type, [] { return std::unique_ptr<CZulControl>(std::make_unique<CZulEnvelopeControl>()); }},
    {&CZulFadeRangeControl::Type, [] { return std::unique_ptr<CZulControl>(std::make_unique<CZulFadeRangeControl>()); }},
    {&CZulLfoControl::Type, [] { return std::unique_ptr<CZulControl>(std::make_unique<CZulLfoControl>()); }},
    {&CZulKeyboardControl::Type, [] { return std::unique_ptr<CZulControl>(std::make_unique<CZulKeyboardControl>()); }},
    {&CZulListControl::Type, [] { return std::unique_ptr<CZulControl>(std::make_unique<CZulListControl>(false)); }},
    {&CZulScrollControl::Type, [] { return std::unique_ptr<CZulControl>(std::make_unique<CZulScrollControl>()); }},
    {&CZulScrollButton::Type, [] { return std::unique_ptr<CZulControl>(std::make_unique<CZulScrollButton>()); }},
    {&CZulLabelControl::Type, [] { return std::unique_ptr<CZulControl>(std::make_unique<CZulLabelControl>()); }},
    {&CZulBarGraphControl::Type, [] { return std::unique_ptr<CZulControl>(std::make_unique<CZulBarGraphControl>()); }},
    {&CZulPopEditControl::Type, [] { return std::unique_ptr<CZulControl>(std::make_unique<CZulPopEditControl>()); }},
    {&CZulEditDoubleControl::Type, [] { return std::unique_ptr<CZulControl>(std::make_unique<CZulEditDoubleControl>()); }},
    {&CZulDisplayControl::Type, [] { return std::unique_ptr<CZulControl>(std::make_unique<CZulDisplayControl>()); }},
};

std::unique_ptr<CZulControl> CreateFrameworkControl(const std::string& type)
{
    // A linear scan in table order; the first row with an equal keyword is used.
    for (const SRow& row : kRows) {
        if (row.mType() == type) {
            return row.mCreate();
        }
    }
    // An unknown keyword gives null, since no row acts as a fallback.
    return nullptr;
}

} // namespace

CZulControlFactory* CZulControlFactory::sInstance = nullptr;

CZulControlFactory::CZulControlFactory(ERegistration)
{
    // Registration overwrites any factory already registered, so the last one constructed is in
    // force.
    sInstance = this;
}

CZulControlFactory::~CZulControlFactory()
{
    // The slot is cleared only if this factory still holds it, so destroying an earlier, replaced
    // factory leaves the newer one registered.
    if (sInstance == this) {
        sInstance = nullptr;
    }
}

std::unique_ptr<CZulControl> CZulControlFactory::CreateControl(const std::string& type) const
{
    // The base factory knows only the table; derived factories override this.
    return CreateFrameworkControl(type);
}

std::vector<std::string> CZulControlFactory::GetFrameworkTypes()
{
    std::vector<std::string> types;
    for (const SRow& row : kRows) {
        // Each row's keyword is copied, keeping the comparison order.
        types.push_back(row.mType());
    }
    return types;
}

CZulControlFactory& ControlFactory()
{
    if (CZulControlFactory::sInstance != nullptr) {
        return *CZulControlFactory::sInstance;
    }
    // The default is built on the first call made while nothing is registered, and it lives until
    // the program exits. It uses the default constructor, so it never registers itself; a factory
    // registered later takes over from the next call.
    static CZulControlFactory sDefault;
    return sDefault;
}

std::unique_ptr<CZulControl> CZulViewFactory::CreateControl(const std::string& type) const
{
    // The same table lookup as the framework's factory.
    return CreateFrameworkControl(type);
}
