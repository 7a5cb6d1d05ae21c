#include "platform/UserDirs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <pwd.h>
#include <string>
#include <unistd.h>

namespace wirelisk::platform {
namespace {

// Sets or unsets one variable for the test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

std::optional<std::string> passwordHome()
{
    const passwd* entry = ::getpwuid(::getuid());
    if (entry == nullptr || entry->pw_dir == nullptr || entry->pw_dir[0] != '/')
        return std::nullopt;
    return std::string(entry->pw_dir);
}

TEST(UserDirs, HomeComesFromAnAbsoluteHome)
{
    ScopedEnv home("HOME", "/home/tester");
    EXPECT_EQ(homeDirectory(), "/home/tester");
}

TEST(UserDirs, HomeFallsBackToThePasswordDatabase)
{
    const std::optional<std::string> expected = passwordHome();
    for (const char* value : {static_cast<const char*>(nullptr), "", "relative/home"}) {
        ScopedEnv home("HOME", value);
        EXPECT_EQ(homeDirectory(), expected) << (value ? value : "(unset)");
    }
}

TEST(UserDirs, BaseDirectoriesFollowTheXdgRules)
{
    ScopedEnv home("HOME", "/home/tester");
    const struct {
        const char* value; // nullptr: unset
        const char* config;
        const char* data;
    } rows[] = {
        {nullptr, "/home/tester/.config", "/home/tester/.local/share"},
        {"", "/home/tester/.config", "/home/tester/.local/share"},
        {"relative/dir", "/home/tester/.config", "/home/tester/.local/share"},
        {"./dir", "/home/tester/.config", "/home/tester/.local/share"},
        {"/xdg/base", "/xdg/base", "/xdg/base"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value ? row.value : "(unset)");
        ScopedEnv config("XDG_CONFIG_HOME", row.value);
        ScopedEnv data("XDG_DATA_HOME", row.value);
        EXPECT_EQ(configHome(), row.config);
        EXPECT_EQ(dataHome(), row.data);
    }
}

TEST(UserDirs, BaseDirectoriesUseTheFallbackHome)
{
    ScopedEnv home("HOME", nullptr);
    ScopedEnv config("XDG_CONFIG_HOME", nullptr);
    ScopedEnv data("XDG_DATA_HOME", nullptr);
    const std::optional<std::string> passwd = passwordHome();
    if (!passwd)
        GTEST_SKIP() << "this user has no home directory in the password database";
    EXPECT_EQ(configHome(), (std::filesystem::path(*passwd) / ".config").string());
    EXPECT_EQ(dataHome(), (std::filesystem::path(*passwd) / ".local/share").string());
}

TEST(UserDirs, AnAbsoluteXdgValueNeedsNoHome)
{
    ScopedEnv home("HOME", "relative");
    ScopedEnv config("XDG_CONFIG_HOME", "/cfg");
    ScopedEnv data("XDG_DATA_HOME", "/data");
    EXPECT_EQ(configHome(), "/cfg");
    EXPECT_EQ(dataHome(), "/data");
}

} // namespace
} // namespace wirelisk::platform
