// Feeds arbitrary bytes to the preference file reader and to the preferences read from it. The
// store has no path, so nothing here touches a file, not even the save after the version check.
#include "commset/Preferences.h"
#include "platform/PreferenceStore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace wirelisk;
    using platform::PreferenceStore;

    PreferenceStore store;
    store.parse(std::string_view(reinterpret_cast<const char*>(data), size));

    // The writer must only produce what the reader accepts unchanged, or a save followed by a load
    // would lose values.
    const std::string written = store.serialize();
    if (written.size() <= PreferenceStore::kMaxFileSize) {
        PreferenceStore again;
        if (again.parse(written) != platform::LoadStatus::Ok || again.serialize() != written)
            std::abort();
    }

    const commset::Preferences preferences = commset::loadPreferences(store, "1.0.0.0");
    if (preferences.maxLogCount < commset::kMaxLogCountMin || preferences.maxLogCount > commset::kMaxLogCountMax)
        std::abort();
    if (!commset::savePreferences(store, preferences))
        std::abort();
    return 0;
}
