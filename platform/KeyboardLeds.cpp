/*
 * Scans the LED class folder for entries whose name ends in the light's suffix, reads the first
 * bytes of each one's brightness file, and folds them into one answer: on if any light reads
 * nonzero, off if every light read gives zero or nothing, unknown if the folder cannot be opened
 * or no matching brightness file can be read.
 */
#include "platform/KeyboardLeds.h"

#include "platform/FileIo.h"

#include <dirent.h>
#include <filesystem>

#include <memory>

namespace wirelisk::platform {

namespace {

const char* suffixOf(KeyboardLed led)
{
    switch (led) {
    case KeyboardLed::Kana:
        return "::kana";
    case KeyboardLed::CapsLock:
        return "::capslock";
    case KeyboardLed::NumLock:
        return "::numlock";
    case KeyboardLed::ScrollLock:
        return "::scrolllock";
    }
    return "";
}

} // namespace

std::optional<bool> keyboardLedState(KeyboardLed led, const std::string& root)
{
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(root.c_str()), ::closedir);
    if (!dir)
        return std::nullopt;
    const std::string suffix = suffixOf(led);
    std::optional<bool> state;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        // The name must be longer than the suffix, so an entry named exactly "::capslock" is
        // skipped.
        if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        Bytes value;
        if (!readFilePrefix((std::filesystem::path(root) / name / "brightness").string(), 16, value))
            continue;
        // Any keyboard with the light on counts; several keyboards share one lock state.
        const bool on = !value.empty() && value[0] != '0';
        // Example: brightness "0" then "1" gives false, then true, and true stays.
        state = state.value_or(false) || on;
    }
    return state;
}

} // namespace wirelisk::platform
