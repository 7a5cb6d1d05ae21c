// The program: preferences, the main frame, then what the command line or the start-up file asks for.
#include "app/CMainFrame.h"
#include "app/ProgramVersion.h"
#include "app/QtTranslations.h"
#include "app/StartupRequest.h"
#include "bintools/RandomRegionRand.h"
#include "commset/Language.h"
#include "commset/Preferences.h"
#include "platform/FileIo.h"
#include "platform/PreferenceStore.h"
#include "platform/TerminationSignal.h"
#include "platform/Version.h"
#include "script/LuaModules.h"
#include "ui/UiText.h"

#include <QApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char* argv[])
{
    using namespace wirelisk;
    // Answered before Qt looks for a display, so it works in a terminal without one.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        for (const std::string& line : app::programVersionLines())
            std::printf("%s\n", line.c_str());
        return 0;
    }
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    const std::string languageOption = app::takeLanguageOption(arguments);
    if (!languageOption.empty() && !commset::parseLanguageChoice(languageOption))
        std::fprintf(stderr, "wirelisk: --lang takes ja, en or system, not '%s'\n", languageOption.c_str());

    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Trelvik"));
    QApplication::setApplicationName(QStringLiteral("Wirelisk"));
    // The random regions draw from the user-interface thread's generator, seeded from the clock.
    bintools::seedThreadRandFromClock();

    platform::PreferenceStore store(platform::defaultPreferencesPath());
    store.load();
    commset::Preferences preferences = commset::loadPreferences(store, platform::kProgramVersion);

    // The language holds for the whole run: the setting's dialog takes effect at the next start.
    const char* environment = std::getenv("WIRELISK_LANG");
    const std::string locale = commset::localeFromEnvironment();
    const commset::Language language = commset::resolveLanguage(
        {languageOption, environment != nullptr ? environment : "", preferences.language, locale});
    ui::setUiLanguage(language);
    app::installQtTranslations(application, language);

    // The Lua extension modules, from the user's and the program's folders only (never from the
    // current directory). Never freed: engine threads are not stopped at exit and may still be
    // running scripts that call into them; the process's end unloads them.
    auto* luaModules = new script::LuaModules;
    luaModules->loadFrom(script::LuaModules::defaultFolders());

    app::CMainFrame frame(preferences, store);
    frame.setLuaModules(luaModules);
    frame.show();
    if (frame.isMinimized())
        frame.showNormal();

    frame.open(app::startupRequest(arguments, platform::currentDirectory()));

    // Ctrl-C in the terminal or a logout closes the window as its close box would, so the
    // preferences and the pane layout are saved.
    const int terminate = platform::watchTerminationSignals();
    QSocketNotifier notifier(terminate, QSocketNotifier::Read);
    notifier.setEnabled(terminate >= 0);
    QObject::connect(&notifier, &QSocketNotifier::activated, &frame, [&frame] { frame.close(); });
    return QApplication::exec();
}
