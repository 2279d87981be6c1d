/*
 * Reads the system's mounts through GIO, finds the id of the mount rooted at a path, relays GIO's
 * mount-change signal to a callback, and ejects or unmounts a volume while waiting for the answer.
 * ListMounts copies each GIO mount entry into an SMountEntry and frees the GIO data as it goes.
 * MountIdOf asks the kernel through statx and scans /proc/self/mountinfo only when statx fails for
 * a reason other than a missing path, or gives no mount id. EjectMount starts GIO's asynchronous
 * eject or unmount, then runs the thread-default main context until the Finished callback marks
 * the shared SPending as done. CMountWatch keeps its callback in a heap-held CImpl, so the address
 * it hands to GIO stays the same for as long as the watch lives.
 */
#include "Platform/Files/Mounts.h"

#include <gio/gio.h>
#include <gio/gunixmounts.h>

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace Platform::Files {
namespace {

// The C library's headers may be older than the kernel that answers.
#ifdef STATX_MNT_ID_UNIQUE
constexpr unsigned int kMountIdUnique = STATX_MNT_ID_UNIQUE;
#else
constexpr unsigned int kMountIdUnique = 0x4000U;
#endif
#ifdef STATX_ATTR_MOUNT_ROOT
constexpr std::uint64_t kAttributeMountRoot = STATX_ATTR_MOUNT_ROOT;
#else
constexpr std::uint64_t kAttributeMountRoot = 0x2000U;
#endif

// The table writes a space, a tab, a line break and a backslash of a path as "\040" and its like.
std::string Unescaped(const std::string& field)
{
    // The first digit may go up to '3' and the others up to '7', so the value always fits in one
    // byte; for example "\040" gives 0*64 + 4*8 + 0 = 32, a space.
    const auto octal = [&](std::size_t at, char highest) { return field[at] >= '0' && field[at] <= highest; };
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // Needs three digits after the backslash; a backslash without three octal digits after it
        // is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size() && octal(i + 1, '3') && octal(i + 2, '7') && octal(i + 3, '7')) {
            text += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            text += field[i];
        }
    }
    return text;
}

// Where statx does not name the mount (kernels before 5.8): this process's mount table, whose
// later lines stand on the earlier ones at the same place.
std::uint64_t MountIdFromTable(const std::string& path)
{
    // If the file cannot be opened, the loop does not run and the result is 0.
    std::ifstream table("/proc/self/mountinfo");
    std::uint64_t found = 0;
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        std::uint64_t id = 0;
        std::string parent, device, root, point;
        // The fields read are the mount id, parent id, device, root and mount point. The match is
        // an exact string comparison, so `path` must be written the way the table writes it.
        // Keeping the last match gives the topmost mount where several share a point.
        if (fields >> id >> parent >> device >> root >> point && Unescaped(point) == path)
            found = id;
    }
    return found;
}

} // namespace

std::vector<SMountEntry> ListMounts()
{
    std::vector<SMountEntry> mounts;
    // The caller owns both the list and its entries: each entry is freed inside the loop right
    // after it is copied, and the list is freed after the loop.
    GList* entries = g_unix_mounts_get(nullptr);
    for (GList* item = entries; item; item = item->next) {
        auto* entry = static_cast<GUnixMountEntry*>(item->data);
        SMountEntry mount;
        if (const char* path = g_unix_mount_get_mount_path(entry))
            mount.mPath = path;
        if (const char* device = g_unix_mount_get_device_path(entry))
            mount.mDevice = device;
        if (const char* type = g_unix_mount_get_fs_type(entry))
            mount.mFsType = type;
        // The guessed name is a new string, so it is freed once it has been copied.
        if (char* name = g_unix_mount_guess_name(entry)) {
            mount.mDisplayName = name;
            g_free(name);
        }
        g_unix_mount_free(entry);
        // An entry without a mount path is dropped, after it has been freed.
        if (!mount.mPath.empty())
            mounts.push_back(std::move(mount));
    }
    g_list_free(entries);
    return mounts;
}

std::uint64_t MountIdOf(const std::string& path)
{
    if (path.empty())
        return 0;
    // AT_NO_AUTOMOUNT keeps statx from setting off an automount at `path`. A missing path, or one
    // that goes through something that is not a folder, answers 0; any other failure falls back to
    // the table.
    struct statx info {};
    // Asked for both: a kernel that knows the ids never given twice answers with one of those.
    if (::statx(AT_FDCWD, path.c_str(), AT_NO_AUTOMOUNT, STATX_MNT_ID | kMountIdUnique, &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? 0 : MountIdFromTable(path);
    // stx_mask tells which fields the kernel filled in; if neither id bit is set, the kernel
    // reports no mount id.
    if ((info.stx_mask & (STATX_MNT_ID | kMountIdUnique)) == 0)
        return MountIdFromTable(path);
    // A folder inside a mount is not the root of one.
    if ((info.stx_attributes_mask & kAttributeMountRoot) != 0 && (info.stx_attributes & kAttributeMountRoot) == 0)
        return 0;
    // Where the kernel does not report the mount-root attribute, the check above is skipped and
    // the id is returned as it is.
    return info.stx_mnt_id;
}

struct CMountWatch::CImpl {
    std::function<void()> mOnChange;
    GUnixMountMonitor* mMonitor = nullptr;
    gulong mHandler = 0;

    // Static so that it has the plain C signature GObject calls; `self` is the CImpl passed when
    // the signal was connected.
    static void Changed(GUnixMountMonitor*, gpointer self)
    {
        auto* impl = static_cast<CImpl*>(self);
        // Nothing may unwind through the toolkit's C code.
        try {
            if (impl->mOnChange)
                impl->mOnChange();
        } catch (...) {
        }
    }
};

CMountWatch::CMountWatch(std::function<void()> onChange)
    : mImpl(std::make_unique<CImpl>())
{
    mImpl->mOnChange = std::move(onChange);
    mImpl->mMonitor = g_unix_mount_monitor_get();
    mImpl->mHandler = g_signal_connect(mImpl->mMonitor, "mounts-changed",
        G_CALLBACK(&CImpl::Changed), mImpl.get());
}

CMountWatch::~CMountWatch()
{
    if (mImpl->mMonitor) {
        // Disconnecting before the unref means no signal can reach the CImpl once it has been
        // freed.
        g_signal_handler_disconnect(mImpl->mMonitor, mImpl->mHandler);
        g_object_unref(mImpl->mMonitor);
    }
}

namespace {

// Lives on EjectMount's stack and is shared with Finished through the user-data pointer. mEject
// picks the finish call that matches the operation that was started.
struct SPending {
    bool mDone = false;
    bool mSucceeded = false;
    bool mEject = true;
};

void Finished(GObject* source, GAsyncResult* result, gpointer data)
{
    auto* pending = static_cast<SPending*>(data);
    GError* error = nullptr;
    // Each start call must be paired with its own finish call, so the flag set in EjectMount
    // decides which one runs here.
    pending->mSucceeded = pending->mEject
        ? g_mount_eject_with_operation_finish(G_MOUNT(source), result, &error)
        : g_mount_unmount_with_operation_finish(G_MOUNT(source), result, &error);
    // Only success or failure is reported; the error text is thrown away.
    if (error)
        g_error_free(error);
    // This ends the waiting loop in EjectMount.
    pending->mDone = true;
}

bool IsRootMount(GMount* mount)
{
    GFile* root = g_mount_get_root(mount);
    // A root with no local path gives null, and such a mount is not counted as the root file
    // system.
    char* rootPath = g_file_get_path(root);
    const bool isRoot = rootPath && std::string(rootPath) == "/";
    g_free(rootPath);
    g_object_unref(root);
    return isRoot;
}

} // namespace

bool EjectMount(const std::string& path)
{
    if (path.empty())
        return false;
    GFile* file = g_file_new_for_path(path.c_str());
    // Null for a path that no GIO-managed mount encloses, so mounts the desktop does not manage
    // are refused here.
    GMount* mount = g_file_find_enclosing_mount(file, nullptr, nullptr);
    g_object_unref(file);
    if (!mount)
        return false;

    SPending pending;
    bool started = false;
    // The root file system is refused: `started` stays false and no operation begins.
    if (!IsRootMount(mount)) {
        // Ejecting is tried first; unmounting only where ejecting is not offered.
        if (g_mount_can_eject(mount)) {
            g_mount_eject_with_operation(mount, G_MOUNT_UNMOUNT_NONE, nullptr, nullptr,
                &Finished, &pending);
            started = true;
        } else if (g_mount_can_unmount(mount)) {
            pending.mEject = false;
            g_mount_unmount_with_operation(mount, G_MOUNT_UNMOUNT_NONE, nullptr, nullptr,
                &Finished, &pending);
            started = true;
        }
    }
    if (started) {
        // GIO delivers Finished on the thread-default context of the thread that started the
        // operation, so iterating that context is what runs it. `pending` lives on this stack, so
        // the loop must not end before mDone is set.
        GMainContext* context = g_main_context_ref_thread_default();
        while (!pending.mDone)
            g_main_context_iteration(context, TRUE);
        g_main_context_unref(context);
    }
    g_object_unref(mount);
    // False when no operation was started, even if the mount exists.
    return started && pending.mSucceeded;
}

bool IterateMainContext(bool mayBlock)
{
    // g_main_context_get_thread_default gives null where the global default context is in use, and
    // g_main_context_iteration treats null as that default.
    return g_main_context_iteration(g_main_context_get_thread_default(), mayBlock ? TRUE : FALSE);
}

} // namespace Platform::Files
