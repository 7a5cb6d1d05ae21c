// The lock lights as the kernel's LED class folder shows them: a lit light on any keyboard counts,
// and a light no keyboard has is unknown rather than off.
#include "platform/FileIo.h"
#include "platform/KeyboardLeds.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace wirelisk;
using platform::KeyboardLed;

namespace {

void addLed(const test::TempDir& root, const std::string& name, const char* brightness)
{
    std::filesystem::create_directories(root.file(name));
    ASSERT_TRUE(platform::writeFileAtomically(root.file(name + "/brightness"), Bytes(brightness, brightness + 2)));
}

} // namespace

TEST(KeyboardLeds, ReadsEachLightByItsSuffix)
{
    test::TempDir root;
    addLed(root, "input3::capslock", "1\n");
    addLed(root, "input3::numlock", "0\n");
    addLed(root, "input7::numlock", "0\n");
    addLed(root, "input3::scrolllock", "0\n");
    addLed(root, "input7::scrolllock", "1\n"); // a second keyboard with the light on
    addLed(root, "phy0-led", "1\n");

    EXPECT_EQ(platform::keyboardLedState(KeyboardLed::CapsLock, root.path()), std::optional<bool>(true));
    EXPECT_EQ(platform::keyboardLedState(KeyboardLed::NumLock, root.path()), std::optional<bool>(false));
    EXPECT_EQ(platform::keyboardLedState(KeyboardLed::ScrollLock, root.path()), std::optional<bool>(true));
    EXPECT_EQ(platform::keyboardLedState(KeyboardLed::Kana, root.path()), std::nullopt);
}

TEST(KeyboardLeds, AMissingFolderMeansUnknown)
{
    EXPECT_EQ(platform::keyboardLedState(KeyboardLed::CapsLock, "/nonexistent/leds"), std::nullopt);
}
