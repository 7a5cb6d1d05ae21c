/*
 * Installs one translator chosen by the language: English loads the program's built-in English
 * catalog, and any other language loads Qt's own Japanese qtbase catalog from Qt's translations
 * folder. A translator whose catalog fails to load is deleted instead of installed, and the call
 * returns false.
 */
#include "app/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace wirelisk::app {

namespace {

bool install(QCoreApplication& application, QTranslator* translator, bool loaded)
{
    if (!loaded) {
        delete translator;
        return false;
    }
    // The application becomes the translator's owner, so the installed translator lives exactly as
    // long as the application does.
    translator->setParent(&application);
    return QCoreApplication::installTranslator(translator);
}

} // namespace

bool installQtTranslations(QCoreApplication& application, commset::Language language)
{
    auto* translator = new QTranslator;
    if (language == commset::Language::English)
        return install(application, translator, translator->load(QStringLiteral(":/i18n/wirelisk_en.qm")));
    // Qt's own texts follow the program's language, not the locale.
    return install(application, translator,
        translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
}

} // namespace wirelisk::app
