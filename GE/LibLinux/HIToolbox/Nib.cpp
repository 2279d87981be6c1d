/*
 * Opens interface files by name and turns their window and menu definitions into windows and CMenu
 * objects through the platform widget builder. A CNib holds only the file name and folder, and
 * each Create call asks the builder anew.
 */
#include "GE/LibLinux/HIToolbox/Nib.h"

#include "Platform/Ui/MenuBar.h"
#include "Platform/Ui/WidgetBuilder.h"

// Empty until it is set, so a default-constructed CNib stays closed.
std::string CNib::sDefaultNibName;

CNib::CNib() { OpenDefault(); }

CNib::CNib(const CFString& name) { Open(name); }

CNib::CNib(CFBundleRef bundle, const CFString& name) { Open(bundle, name); }

CNib::~CNib() { Close(); }

bool CNib::Open(const CFString& name) {
    // Closing first means a failed open leaves the CNib closed rather than on its previous file.
    Close();
    if (name.empty() || !Platform::Ui::InterfaceExists(name)) return false;
    mName = name;
    return true;
}

bool CNib::Open(CFBundleRef bundle, const CFString& name) {
    Close();
    // A bundle without a resource folder is refused, since an empty folder would mean the
    // program's own resources.
    if (!bundle || bundle->resourceFolder.empty() || name.empty() ||
        !Platform::Ui::InterfaceExists(name, bundle->resourceFolder))
        return false;
    mName = name;
    mFolder = bundle->resourceFolder;
    return true;
}

bool CNib::OpenDefault() {
    if (sDefaultNibName.empty()) return false;
    return Open(sDefaultNibName);
}

OSStatus CNib::Close() {
    mName.clear();
    mFolder.clear();
    return noErr;
}

WindowRef CNib::CreateWindow(const CFString& windowName) const {
    if (!IsOpen()) return nullptr;
    return Platform::Ui::BuildWindow(mName, windowName, mFolder);
}

namespace {

// Titles and item texts are converted by Utf8ToSjis for CMenu, and commands are narrowed to
// SInt32.
CMenu ToMenu(const Platform::Ui::SMenuBarMenu& from) {
    CMenu menu(from.id);
    menu.SetTitle(Utf8ToSjis(from.title));
    for (const auto& item : from.items) menu.AppendItem(Utf8ToSjis(item.text), static_cast<SInt32>(item.command));
    return menu;
}

}  // namespace

std::unique_ptr<CMenu> CNib::CreateMenu(const CFString& menuName) const {
    Platform::Ui::SMenuDefinition menus;
    if (!IsOpen() || !Platform::Ui::BuildMenus(mName, menuName, menus, mFolder) || menus.menus.empty())
        return nullptr;
    // Only the first titled menu is kept; the hierarchical ones are dropped.
    return std::make_unique<CMenu>(ToMenu(menus.menus.front()));
}

std::unique_ptr<CMenuBar> CNib::CreateMenuBar(const CFString& menuBarName) const {
    Platform::Ui::SMenuDefinition menus;
    if (!IsOpen() || !Platform::Ui::BuildMenus(mName, menuBarName, menus, mFolder) || menus.menus.empty())
        return nullptr;
    auto bar = std::make_unique<CMenuBar>();
    for (const auto& menu : menus.menus) bar->menus.push_back(ToMenu(menu));
    for (const auto& menu : menus.hierarchical) bar->hierarchical.push_back(ToMenu(menu));
    return bar;
}

bool CNib::CreateAndSetMenuBar(const CFString& menuBarName) const {
    Platform::Ui::SMenuDefinition menus;
    if (!IsOpen() || !Platform::Ui::BuildMenus(mName, menuBarName, menus, mFolder) || menus.menus.empty())
        return false;
    // The platform's menus are installed directly, not through CMenu. The bar is set, the
    // hierarchical menus are inserted, and only then is the bar updated.
    Platform::Ui::SetMenuBar(menus.menus);
    for (const auto& menu : menus.hierarchical) Platform::Ui::InsertHierarchicalMenu(menu);
    Platform::Ui::UpdateMenuBar();
    return true;
}
