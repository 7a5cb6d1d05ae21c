#pragma once
// The state of the keyboard's lock lights, read from the kernel's LED class devices
// (/sys/class/leds/<input>::capslock and the like). A display server may keep its own lock state,
// but the lights follow it on every common desktop. Where no keyboard LED is visible (a virtual
// display, a container) every state is unknown. Any thread.
#include <optional>
#include <string>

namespace wirelisk::platform {

enum class KeyboardLed { Kana, CapsLock, NumLock, ScrollLock };

// On, off, or unknown when no such light exists. `root` is the LED class folder (tests point it
// at a folder of their own).
std::optional<bool> keyboardLedState(KeyboardLed led, const std::string& root = "/sys/class/leds");

} // namespace wirelisk::platform
