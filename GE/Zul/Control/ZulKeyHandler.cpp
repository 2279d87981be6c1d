#include "GE/Zul/Control/ZulKeyHandler.h"

#include <algorithm>

void CZulKeyHandlerManager::Remove(IZulKeyHandler& handler)
{
    const auto it = std::find(mHandlers.begin(), mHandlers.end(), &handler);
    if (it != mHandlers.end()) {
        mHandlers.erase(it);
    }
}

bool CZulKeyHandlerManager::HandleKey(CZulKeyInfo* info) const
{
    // A copy, so a handler that adds or removes handlers does not upset the walk.
    const std::vector<IZulKeyHandler*> handlers = mHandlers;
    for (IZulKeyHandler* handler : handlers) {
        if (handler->HandleKey(info)) {
            return true;
        }
    }
    return false;
}

CZulKeyHandlerManager& KeyHandlers()
{
    static CZulKeyHandlerManager sManager;
    return sManager;
}
