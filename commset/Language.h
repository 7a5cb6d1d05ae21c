#pragma once
// The language of the program's texts. Japanese is the default and the catalog's own; English is
// a second catalog keyed by the same message numbers. Files never depend on it: logs keep message
// numbers, and exports stay Japanese unless English is asked for explicitly.
#include <optional>
#include <string>
#include <string_view>

namespace wirelisk::commset {

enum class Language { Japanese, English };

// The names a user gives: "ja", "en", "system" (follow the environment's locale). Case-insensitive;
// "japanese"/"english" are taken too. nullopt for anything else.
enum class LanguageChoice { Japanese, English, System };
std::optional<LanguageChoice> parseLanguageChoice(std::string_view name);
std::string_view languageChoiceName(LanguageChoice choice);

// The language of a locale name as LC_ALL, LC_MESSAGES or LANG give it ("ja_JP.UTF-8", "C", ""):
// Japanese for "ja" and its variants, English for any other set locale; Japanese when none is set.
Language languageOfLocale(std::string_view locale);

// What the program speaks, strongest first: a command-line choice, WIRELISK_LANG, the stored
// setting. Empty or unreadable ones are skipped; "system" asks the locale variables. Japanese
// when nothing decides.
struct LanguageSources {
    std::string_view commandLine;  // --lang's value, "" when not given
    std::string_view environment;  // WIRELISK_LANG, "" when unset
    std::string_view setting;      // the program setting, "" when unset
    std::string_view locale;       // the first set of LC_ALL, LC_MESSAGES, LANG
};
Language resolveLanguage(const LanguageSources& sources);

// The locale variables of this process, in the order the C library reads them.
std::string localeFromEnvironment();

// The catalog text of `id` in `language` (UTF-8); empty for an id no catalog has. An English text
// keeps the Japanese one's printf conversions in the same order.
std::string_view messageTextIn(Language language, int id);

// The same in the program's narrow code page (CP932) as messageText gives it; English texts are
// ASCII and the same in both.
std::string messageTextNarrow(Language language, int id);

} // namespace wirelisk::commset
