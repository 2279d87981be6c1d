#include "Platform/Files/Folders.h"

#include <gio/gio.h>

namespace Platform::Files {

namespace {

// The XDG base folder named by the variable when it holds an absolute path (the base
// directory rules ignore a relative one), otherwise the default below the home folder.
std::string XdgFolder(const char* variable, const char* homeRelative)
{
    const char* value = g_getenv(variable);
    if (value && value[0] == '/')
        return value;
    const char* home = g_get_home_dir();
    if (!home || home[0] != '/')
        return std::string();
    return std::string(home) + "/" + homeRelative;
}

} // namespace

std::string UserConfigFolder()
{
    return XdgFolder("XDG_CONFIG_HOME", ".config");
}

std::string UserDataFolder()
{
    return XdgFolder("XDG_DATA_HOME", ".local/share");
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
