#pragma once
// The system's mount table, its change notification on the main loop, and ejection.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Platform::Files {

struct SMountEntry {
    std::string mPath;          // the mount point, as the mount table has it
    std::string mDisplayName;   // UTF-8, as the desktop would name the volume
    std::string mDevice;
    std::string mFsType;
};

// Every entry of the mount table, in its order.
std::vector<SMountEntry> ListMounts();

// The id of the mount whose root is the folder at `path` (the topmost where several
// stand there), or 0 when no mount has its root there. A volume unmounted and another
// mounted in its place gets another id even where the device number and the path stay
// the same. Kernels from 6.8 never give an id twice; older ones give a freed id to the
// next mount, so there the id tells apart only mounts that did not follow each other
// directly.
std::uint64_t MountIdOf(const std::string& path);

// Calls `onChange` on the main context (the thread-default context of the thread
// that made the watch) whenever the mount table changes, for as long as it lives.
class CMountWatch {
public:
    explicit CMountWatch(std::function<void()> onChange);
    ~CMountWatch();
    CMountWatch(const CMountWatch&) = delete;
    CMountWatch& operator=(const CMountWatch&) = delete;

private:
    struct CImpl;
    std::unique_ptr<CImpl> mImpl;
};

// Ejects the mount that holds `path` through the desktop's volume service, or
// unmounts it where it cannot be ejected. Mounts the desktop does not manage,
// and the root file system, are refused. Waits for the answer, running the main
// context meanwhile. True when the volume went away.
bool EjectMount(const std::string& path);

// Runs one iteration of the main context; with mayBlock, waits for an event.
// True when something was dispatched. For tests that have no running main loop.
bool IterateMainContext(bool mayBlock);

} // namespace Platform::Files
