#pragma once
// The user's special folders and opening a document with its default application.

#include <string>

namespace Platform::Files {

// $XDG_CONFIG_HOME when absolute (or ~/.config): where preferences live.
std::string UserConfigFolder();
// $XDG_DATA_HOME when absolute (or ~/.local/share): where application data lives.
std::string UserDataFolder();
// $TMPDIR (or /tmp).
std::string TemporaryFolder();

// Hands an existing file to the desktop's default application for its type.
// The path travels as a file URI, never through a command line. True when the
// launch was accepted.
bool OpenWithDefaultApplication(const std::string& absolutePath);

} // namespace Platform::Files
