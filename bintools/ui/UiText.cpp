#include "bintools/ui/UiText.h"

#include "bintools/CharCodes.h"
#include "commset/ui/MessageBox.h"
#include "platform/Cp932.h"

#include <QList>

namespace wirelisk::bintools {

QString fromCp932(std::string_view cp932)
{
    return QString::fromStdString(platform::cp932ToUtf8(cp932));
}

std::string toCp932(const QString& text)
{
    const std::string utf8 = text.toStdString();
    std::string whole = utf8ToSjis(utf8);
    if (!whole.empty() || utf8.empty())
        return whole;
    // Something in the text has no CP932 form; convert one character at a time so only that
    // character is lost instead of the whole text or a '?' standing in for it.
    std::string out;
    for (const uint code : text.toUcs4()) {
        const char32_t ch = static_cast<char32_t>(code);
        const std::string one = QString::fromUcs4(&ch, 1).toStdString();
        out += utf8ToSjis(one);
    }
    return out;
}

QString toQtLineBreaks(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QString catalogText(int id)
{
    return toQtLineBreaks(commset::catalogText(id));
}

} // namespace wirelisk::bintools
