#include "Platform/Files/Folders.h"

#include <gio/gio.h>

namespace Platform::Files {

std::string UserConfigFolder()
{
    const char* folder = g_get_user_config_dir();
    return folder ? folder : std::string();
}

std::string UserDataFolder()
{
    const char* folder = g_get_user_data_dir();
    return folder ? folder : std::string();
}

std::string TemporaryFolder()
{
    const char* folder = g_get_tmp_dir();
    return folder ? folder : std::string();
}

bool OpenWithDefaultApplication(const std::string& absolutePath)
{
    if (absolutePath.empty() || absolutePath.front() != '/')
        return false;
    GFile* file = g_file_new_for_path(absolutePath.c_str());
    gchar* uri = g_file_get_uri(file);
    GError* error = nullptr;
    const gboolean launched = g_app_info_launch_default_for_uri(uri, nullptr, &error);
    if (error)
        g_error_free(error);
    g_free(uri);
    g_object_unref(file);
    return launched;
}

} // namespace Platform::Files
