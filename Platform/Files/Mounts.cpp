#include "Platform/Files/Mounts.h"

#include <gio/gio.h>
#include <gio/gunixmounts.h>

namespace Platform::Files {

std::vector<SMountEntry> ListMounts()
{
    std::vector<SMountEntry> mounts;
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
        if (char* name = g_unix_mount_guess_name(entry)) {
            mount.mDisplayName = name;
            g_free(name);
        }
        g_unix_mount_free(entry);
        if (!mount.mPath.empty())
            mounts.push_back(std::move(mount));
    }
    g_list_free(entries);
    return mounts;
}

struct CMountWatch::CImpl {
    std::function<void()> mOnChange;
    GUnixMountMonitor* mMonitor = nullptr;
    gulong mHandler = 0;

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
        g_signal_handler_disconnect(mImpl->mMonitor, mImpl->mHandler);
        g_object_unref(mImpl->mMonitor);
    }
}

namespace {

struct SPending {
    bool mDone = false;
    bool mSucceeded = false;
    bool mEject = true;
};

void Finished(GObject* source, GAsyncResult* result, gpointer data)
{
    auto* pending = static_cast<SPending*>(data);
    GError* error = nullptr;
    pending->mSucceeded = pending->mEject
        ? g_mount_eject_with_operation_finish(G_MOUNT(source), result, &error)
        : g_mount_unmount_with_operation_finish(G_MOUNT(source), result, &error);
    if (error)
        g_error_free(error);
    pending->mDone = true;
}

bool IsRootMount(GMount* mount)
{
    GFile* root = g_mount_get_root(mount);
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
    GMount* mount = g_file_find_enclosing_mount(file, nullptr, nullptr);
    g_object_unref(file);
    if (!mount)
        return false;

    SPending pending;
    bool started = false;
    if (!IsRootMount(mount)) {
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
        GMainContext* context = g_main_context_ref_thread_default();
        while (!pending.mDone)
            g_main_context_iteration(context, TRUE);
        g_main_context_unref(context);
    }
    g_object_unref(mount);
    return started && pending.mSucceeded;
}

bool IterateMainContext(bool mayBlock)
{
    return g_main_context_iteration(g_main_context_get_thread_default(), mayBlock ? TRUE : FALSE);
}

} // namespace Platform::Files
