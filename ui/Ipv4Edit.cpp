/*
 * Dotted-decimal address field. The validator limits what can be typed, and parse() turns the text
 * into four octets for commset::ipv4, treating any missing part as 0.
 */
#include "ui/Ipv4Edit.h"

#include <QFontMetrics>
#include <QRegularExpressionValidator>

namespace wirelisk::ui {

Ipv4Edit::Ipv4Edit(QWidget* parent)
    : QLineEdit(parent)
{
    // Each part is 0..255 without leading zeros, or empty. An empty part keeps a half-typed
    // address such as "192.168." acceptable while editing.
    const QString part = QStringLiteral("(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])?");
    // The first part plus up to three more, each after a dot.
    const QString pattern = part + QStringLiteral("(\\.") + part + QStringLiteral("){0,3}");
    setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), this));
    setMaxLength(15);
    setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("255.255.255.255")) + 20);
}

void Ipv4Edit::setAddress(commset::Ipv4 address)
{
    setText(QStringLiteral("%1.%2.%3.%4")
                .arg(commset::ipv4Octet(address, 0))
                .arg(commset::ipv4Octet(address, 1))
                .arg(commset::ipv4Octet(address, 2))
                .arg(commset::ipv4Octet(address, 3)));
}

commset::Ipv4 Ipv4Edit::address() const
{
    return parse(text());
}

commset::Ipv4 Ipv4Edit::parse(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    std::uint8_t octets[4] = {0, 0, 0, 0};
    // Only the first four parts count. With fewer parts, as in "10.0", the rest stay 0, giving
    // 10.0.0.0.
    for (int i = 0; i < 4 && i < parts.size(); ++i) {
        bool ok = false;
        const int value = parts[i].trimmed().toInt(&ok);
        // An empty or non-numeric part fails toInt, so its octet keeps 0.
        if (ok && value >= 0 && value <= 255)
            octets[i] = static_cast<std::uint8_t>(value);
    }
    return commset::ipv4(octets[0], octets[1], octets[2], octets[3]);
}

} // namespace wirelisk::ui
