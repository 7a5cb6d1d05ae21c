#pragma once
// The user's home and XDG base directories, looked up afresh from the environment on every call.
// A relative HOME or XDG_* value is ignored: the base directories are absolute by definition, and
// a relative one would depend on the current directory. Any thread (the environment is only read).
#include <optional>
#include <string>

namespace wirelisk::platform {

// $HOME when it is an absolute path, else the home directory of the password database's entry
// for this user; nullopt when neither gives an absolute path.
std::optional<std::string> homeDirectory();

// $XDG_CONFIG_HOME when it is absolute, else <home>/.config; nullopt without a home directory.
std::optional<std::string> configHome();

// $XDG_DATA_HOME when it is absolute, else <home>/.local/share; nullopt without a home directory.
std::optional<std::string> dataHome();

} // namespace wirelisk::platform
