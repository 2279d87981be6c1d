#pragma once
// The registry of named functions the script's controls call, at once or after a delay, and
// the built-in functions that send parameters named in their argument.

#include <cstdint>
#include <list>
#include <map>
#include <string>

class CZulStruct;
class CZulValue;
class CZulBuffer;

class IZulFunctor {
public:
    virtual ~IZulFunctor() = default;
    virtual std::string operator()(const std::string& argument) = 0;
};

class CZulFunctionManager {
public:
    struct CPostCallInfo {
        std::int64_t mDueTime = 0;
        IZulFunctor* mFunctor = nullptr;
        std::string mArgument;
        std::uint64_t mSequence = 0; // order of queuing
    };

    // Empties the name table (queued calls stay) and registers the built-ins.
    void Initialize();
    bool Add(const std::string& name, IZulFunctor& functor);
    // Also drops the functor's queued calls, so none runs after its owner let it go.
    bool Remove(const std::string& name);
    // delay -1 runs at once and answers the result; any other delay queues the call.
    std::string Call(const std::string& name, const std::string& argument, long delay);
    // Runs the queued calls that are due.
    void Update();

    std::size_t GetQueuedCount() const { return mQueue.size(); }
    bool Contains(const std::string& name) const { return mFunctions.count(name) != 0; }

private:
    std::map<std::string, IZulFunctor*> mFunctions;
    std::list<CPostCallInfo> mQueue;
    std::uint64_t mSequence = 0;
};

CZulFunctionManager& FunctionManager();

// A function whose argument is a comma-separated list of struct or value names.
class AZulBufferFunctor : public IZulFunctor {
public:
    std::string operator()(const std::string& argument) override;
    virtual bool ProcessStructA(CZulStruct& s) = 0;
    virtual bool ProcessValueA(CZulValue& value) = 0;

    bool ProcessStruct(const std::string& name);
    bool ProcessValue(const std::string& name);
};

class FZulSendDt1 : public AZulBufferFunctor {
public:
    bool ProcessStructA(CZulStruct& s) override;
    bool ProcessValueA(CZulValue& value) override;
};

class FZulSendRq1 : public AZulBufferFunctor {
public:
    bool ProcessStructA(CZulStruct& s) override;
    bool ProcessValueA(CZulValue& value) override;
};

// No MIDI input of this system has a requester, so this one finds none and sends nothing.
class CZulMidiRequester;

class FZulRequestRq1Dt1 : public AZulBufferFunctor {
public:
    bool ProcessStructA(CZulStruct& s) override;
    bool ProcessValueA(CZulValue& value) override;
    // The requester of the first MIDI input linked to the buffer's root struct, or none.
    CZulMidiRequester* FindRequester(const CZulBuffer& buffer) const;
};
