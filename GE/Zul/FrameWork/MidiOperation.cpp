/*
 * Keeps the process-wide MIDI state in statics. Initialize sizes the per-inport action table, and
 * the setters fill it in. SetCurrent swaps the single current system by releasing the old one
 * before setting up the new. Watchers join a singly linked list on construction and leave it on
 * destruction, and NotifyMessage walks that list.
 */
#include "GE/Zul/FrameWork/MidiOperation.h"

#include "GE/Zul/FrameWork/MidiInQueue.h"

#include <algorithm>
#include <chrono>
#include <thread>

std::uint32_t CMidiOperation::sAppSignature = 0;
std::array<unsigned char, 33> CMidiOperation::sAppIdentifier{};
std::uint32_t CMidiOperation::sInportCounts = 0;
std::uint32_t CMidiOperation::sOutportCounts = 0;
std::vector<CMidiOperation::SMidiInAction> CMidiOperation::sMidiInAction;
CMidiOperation* CMidiOperation::sCurrentOperation = nullptr;
CMidiSystemWatcher* CMidiSystemWatcher::sWatchers = nullptr;

CMidiOperation::~CMidiOperation()
{
    // Only clears the pointer; Release is not called here.
    if (sCurrentOperation == this) {
        sCurrentOperation = nullptr;
    }
}

void CMidiOperation::Release()
{
    // Stops watching on every attached queue; the table entries and their queue pointers stay.
    for (SMidiInAction& action : sMidiInAction) {
        if (action.mQueue != nullptr) {
            action.mQueue->StopQueueWatching();
        }
    }
}

void CMidiOperation::Initialize(std::uint32_t signature, const std::string& name, std::uint32_t inports,
                                std::uint32_t outports)
{
    sAppSignature = signature;
    sAppIdentifier.fill(0);
    // The name is cut to 32 bytes: a 40-character name stores 32 in byte 0 and its first 32
    // characters after it, the rest left zero.
    const std::size_t length = std::min<std::size_t>(name.size(), 32);
    sAppIdentifier[0] = static_cast<unsigned char>(length);
    std::copy_n(name.begin(), length, sAppIdentifier.begin() + 1);
    sInportCounts = inports;
    sOutportCounts = outports;
    // Replaces the whole table with one default entry per inport: disabled, no queue, thru port
    // -1. Earlier attachments are lost.
    sMidiInAction.assign(inports, SMidiInAction());
}

void CMidiOperation::Uninitialize()
{
    sMidiInAction.clear();
    sMidiInAction.shrink_to_fit();
}

void CMidiOperation::SetCurrent(CMidiOperation* operation)
{
    if (operation == sCurrentOperation) {
        return;
    }
    if (sCurrentOperation != nullptr) {
        sCurrentOperation->Release();
        // The old system's ports settle for 16 ticks before the new one opens them.
        std::this_thread::sleep_for(std::chrono::milliseconds(16 * 1000 / 60));
    }
    sCurrentOperation = operation;
    if (operation != nullptr) {
        operation->Setup();
    }
}

std::uint32_t CMidiOperation::GetCurrentClassID()
{
    return sCurrentOperation != nullptr ? sCurrentOperation->GetClassID() : 0;
}

std::string CMidiOperation::GetCurrentSystemName()
{
    return sCurrentOperation != nullptr ? sCurrentOperation->GetSystemName() : "None";
}

CMidiOperation::SMidiInAction* CMidiOperation::Action(long port)
{
    // Any port outside the table built by Initialize yields null, including every port before
    // Initialize, so the setters do nothing and the queries report false.
    if (port < 0 || static_cast<std::size_t>(port) >= sMidiInAction.size()) {
        return nullptr;
    }
    return &sMidiInAction[static_cast<std::size_t>(port)];
}

const CMidiOperation::SMidiInAction* CMidiOperation::GetMidiInAction(long port)
{
    return Action(port);
}

bool CMidiOperation::IsInportEnabled(long port)
{
    const SMidiInAction* action = Action(port);
    return action != nullptr && action->mEnabled;
}

void CMidiOperation::SetInportEnabled(long port, bool enabled)
{
    if (SMidiInAction* action = Action(port)) {
        action->mEnabled = enabled;
    }
}

void CMidiOperation::SetThruPort(long port, long thruPort)
{
    if (SMidiInAction* action = Action(port)) {
        action->mThruPort = static_cast<std::int32_t>(thruPort);
        // -1 means no thru port and clears the flag; any other value sets it.
        action->mFlags = thruPort == -1 ? action->mFlags & ~FlagThru : action->mFlags | FlagThru;
    }
}

void CMidiOperation::SetMidiInQueue(long port, CMidiInQueue* queue)
{
    if (SMidiInAction* action = Action(port)) {
        action->mQueue = queue;
        action->mFlags = queue == nullptr ? action->mFlags & ~FlagQueue : action->mFlags | FlagQueue;
    }
}

void CMidiOperation::MidiInQueueDied(CMidiInQueue* queue)
{
    for (SMidiInAction& action : sMidiInAction) {
        // The flag is checked as well as the pointer, so entries with no queue are left alone even
        // when null is passed.
        if ((action.mFlags & FlagQueue) != 0 && action.mQueue == queue) {
            action.mFlags &= ~FlagQueue;
            action.mQueue = nullptr;
        }
    }
}

CMidiSystemWatcher::CMidiSystemWatcher()
{
    // Appending at the tail costs a walk over every watcher already listed.
    CMidiSystemWatcher** link = &sWatchers;
    while (*link != nullptr) {
        link = &(*link)->mNext;
    }
    *link = this;
}

CMidiSystemWatcher::~CMidiSystemWatcher()
{
    // The link-to-link walk unlinks this watcher wherever it sits, the head included, without a
    // separate case.
    for (CMidiSystemWatcher** link = &sWatchers; *link != nullptr; link = &(*link)->mNext) {
        if (*link == this) {
            *link = mNext;
            break;
        }
    }
}

void CMidiSystemWatcher::NotifyMessage(std::uint32_t message, std::int32_t parameter, void* data)
{
    for (CMidiSystemWatcher* w = sWatchers; w != nullptr; w = w->mNext) {
        w->HandleSystemMessage(message, parameter, data);
    }
}
