#include "GE/QXE_Editor/Executable/Com/DomainControls.h"

#include "GE/QXE_Editor/Executable/Com/Model.h"

long CReadSongModalList::sSelectedIndex = -1;
long CWritePatternModalList::sSelectedIndex = -1;
long CWriteArrangeModalList::sSelectedIndex = -1;
long CWriteDrumKitModalList::sSelectedIndex = -1;
long CToneCopyModalList::sSelectedGroup = -1;
long CToneCopyModalList::sSelectedIndex = -1;

const CDrumKit* CToneCopyModalList::SelectedDrumKit()
{
    const CQXCollection* collection =
        Model().GetCollection(static_cast<CModel::EGroup>(sSelectedGroup), false);
    return collection != nullptr ? collection->GetDrumKit(sSelectedIndex) : nullptr;
}
