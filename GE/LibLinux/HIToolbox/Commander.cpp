/*
 * Implements a chain of command handlers with one static target. The target and the super
 * commanders above it are on duty. A command or status query that a commander does not handle goes
 * up through `mSuper`, until a commander without a super refuses it.
 */
#include "GE/LibLinux/HIToolbox/Commander.h"

CCommander* CCommander::sTarget = nullptr;

CCommander::CCommander(CCommander* super) : mSuper(super) {}

CCommander::~CCommander() {
    if (sTarget == this) sTarget = mSuper;
    // A target below this one would name a commander whose chain is going.
    for (CCommander* c = sTarget; c; c = c->mSuper)
        if (c->mSuper == this) {
            // When the target lies below this commander, the target moves to this commander's
            // super. With chain A <- B <- C and target C, destroying B makes A the target.
            sTarget = mSuper;
            break;
        }
}

bool CCommander::IsOnDuty() const {
    for (const CCommander* c = sTarget; c; c = c->mSuper)
        if (c == this) return true;
    return false;
}

void CCommander::RestoreTarget() { sTarget = this; }

void CCommander::ForceTargetSwitch(CCommander* commander) { sTarget = commander; }

bool CCommander::ObeyCommand(CommandT command, void* param) {
    return mSuper ? mSuper->ObeyCommand(command, param) : false;
}

void CCommander::FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, UInt16& mark,
                                   unsigned char* name) {
    // At the top of the chain the command is reported disabled; the other out values keep whatever
    // the caller put in them.
    if (mSuper) mSuper->FindCommandStatus(command, enabled, usesMark, mark, name);
    else enabled = false;
}
