#pragma once
// A small chain of command handlers: each commander has a super commander, one commander of
// the chain is the target (on duty with its supers), and commands go to the target first.

#include "GE/LibLinux/HIToolbox/ToolboxTypes.h"

using CommandT = SInt32;

class CCommander {
public:
    explicit CCommander(CCommander* super = nullptr);
    virtual ~CCommander();
    CCommander(const CCommander&) = delete;
    CCommander& operator=(const CCommander&) = delete;

    CCommander* GetSuperCommander() const { return mSuper; }
    bool IsOnDuty() const;
    bool IsTarget() const { return sTarget == this; }
    static CCommander* GetTarget() { return sTarget; }
    // Makes this commander the target.
    void RestoreTarget();
    // Hands the target to `commander` (null: none).
    static void ForceTargetSwitch(CCommander* commander);

    // Handled commands return true; the base passes the command to the super commander.
    virtual bool ObeyCommand(CommandT command, void* param);
    virtual void FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, UInt16& mark,
                                   unsigned char* name);

private:
    CCommander* mSuper = nullptr;
    static CCommander* sTarget;
};
