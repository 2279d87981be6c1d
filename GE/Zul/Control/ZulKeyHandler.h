#pragma once
// The key-handler chain that every root panel offers each key to before its focused view.
// Handlers are not owned: one must be removed before it is destroyed.

#include <vector>

class CZulKeyInfo;

class IZulKeyHandler {
public:
    virtual ~IZulKeyHandler() = default;
    // True when the handler took the key.
    virtual bool HandleKey(CZulKeyInfo*) { return false; }
};

class CZulKeyHandlerManager {
public:
    ~CZulKeyHandlerManager() { Initialize(); }

    // The same handler may be added twice and is then asked twice.
    void Add(IZulKeyHandler& handler) { mHandlers.push_back(&handler); }
    // Removes the first occurrence only.
    void Remove(IZulKeyHandler& handler);
    // Asks each handler in registration order; true at the first that takes the key.
    bool HandleKey(CZulKeyInfo* info) const;
    void Initialize() { mHandlers.clear(); }

private:
    std::vector<IZulKeyHandler*> mHandlers;
};

CZulKeyHandlerManager& KeyHandlers();
