/*
 * Backs CZulMutex with std::mutex and hands out the installed instance, or makes a process-wide
 * one on first need.
 */
#include "GE/Zul/FrameWork/ZulMutex.h"

CZulMutex* CZulMutex::sMutex = nullptr;

CZulMutex::~CZulMutex()
{
    if (sMutex == this) {
        sMutex = nullptr;
    }
}

void CZulMutex::Lock()
{
    mMutex.lock();
}

void CZulMutex::Unlock()
{
    mMutex.unlock();
}

CZulMutex* CZulMutex::Mutex()
{
    if (sMutex == nullptr) {
        // A function-local static: built once, on the first call that finds nothing installed.
        static CZulMutex processMutex;
        sMutex = &processMutex;
    }
    return sMutex;
}
