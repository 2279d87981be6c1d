/*
 * Reports the toolkit version from the compile-time macros and from the running library, compares
 * two versions and formats one as "major.minor.micro".
 */
#include "Platform/Ui/ToolkitVersion.h"

#include <gtk/gtk.h>

#include <tuple>

namespace Platform::Ui {

SToolkitVersion BuiltToolkitVersion()
{
    return {GTK_MAJOR_VERSION, GTK_MINOR_VERSION, GTK_MICRO_VERSION};
}

SToolkitVersion RunningToolkitVersion()
{
    return {gtk_get_major_version(), gtk_get_minor_version(), gtk_get_micro_version()};
}

bool IsOlder(const SToolkitVersion& running, const SToolkitVersion& built)
{
    // Tuples compare field by field, so 3.22.30 is older than 3.24.0: minor 22 < 24 decides,
    // whatever the micro values.
    return std::tie(running.major, running.minor, running.micro) < std::tie(built.major, built.minor, built.micro);
}

std::string ToText(const SToolkitVersion& version)
{
    return std::to_string(version.major) + "." + std::to_string(version.minor) + "." + std::to_string(version.micro);
}

}  // namespace Platform::Ui
