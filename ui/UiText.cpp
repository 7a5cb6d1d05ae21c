#include "ui/UiText.h"

#include "commset/MessageCatalog.h"
#include "platform/Cp932.h"

#include <QList>
#include <algorithm>

namespace wirelisk::ui {

QString fromCp932(std::string_view cp932)
{
    // Most texts on screen (numbers, times, digests) are plain ASCII, and the code-page
    // conversion is the expensive part of a log cell.
    const bool ascii = std::all_of(cp932.begin(), cp932.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii)
        return QString::fromLatin1(cp932.data(), static_cast<qsizetype>(cp932.size()));
    return QString::fromStdString(platform::cp932ToUtf8(cp932));
}

namespace {

// The CP932 form of `utf8`, or empty when any character has none.
std::string strictCp932(std::string_view utf8)
{
    std::string out;
    if (!platform::convertCodeSet("UTF-8", "CP932", utf8, out))
        out.clear();
    return out;
}

} // namespace

std::string toCp932(const QString& text)
{
    const std::string utf8 = text.toStdString();
    std::string whole = strictCp932(utf8);
    if (!whole.empty() || utf8.empty())
        return whole;
    // Something in the text has no CP932 form; convert one character at a time so only that
    // character is lost instead of the whole text or a '?' standing in for it.
    std::string out;
    for (const uint code : text.toUcs4()) {
        const char32_t ch = static_cast<char32_t>(code);
        const std::string one = QString::fromUcs4(&ch, 1).toStdString();
        out += strictCp932(one);
    }
    return out;
}

QString toQtLineBreaks(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

namespace {

commset::Language& currentLanguage()
{
    static commset::Language language = commset::Language::Japanese;
    return language;
}

} // namespace

void setUiLanguage(commset::Language language)
{
    currentLanguage() = language;
}

commset::Language uiLanguage()
{
    return currentLanguage();
}

QString catalogText(int id)
{
    if (currentLanguage() != commset::Language::Japanese) {
        const std::string_view text = commset::messageTextIn(currentLanguage(), id);
        if (!text.empty())
            return toQtLineBreaks(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    }
    return toQtLineBreaks(fromCp932(commset::messageText(id)));
}

QString withCatalogText(int id, std::string_view cp932)
{
    if (currentLanguage() != commset::Language::Japanese) {
        const std::string japanese = commset::messageText(id);
        const std::string_view text = commset::messageTextIn(currentLanguage(), id);
        if (!japanese.empty() && !text.empty() && cp932.starts_with(japanese))
            return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())) + fromCp932(cp932.substr(japanese.size()));
    }
    return fromCp932(cp932);
}

} // namespace wirelisk::ui
