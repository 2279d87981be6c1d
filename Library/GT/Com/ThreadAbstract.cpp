/*
 * The default Run forwards to the constructor's target, if any.
 */
#include "Library/GT/Com/ThreadAbstract.h"

namespace GT {

void AThread::Run()
{
    if (mTarget)
        mTarget->Run();
}

} // namespace GT
