/*
 * Builds the capture window's texts: the text code names and the window title built from the
 * settings.
 */
#include "capture/ui/CaptureText.h"

#include <QCoreApplication>

namespace wirelisk::capture {

QString textCodeName(TextCode code)
{
    switch (code) {
    case TextCode::Ascii:
        return QStringLiteral("ASCII");
    case TextCode::ShiftJis:
        return QStringLiteral("SHIFTJIS");
    case TextCode::Jis:
        return QStringLiteral("JIS");
    case TextCode::Euc:
        return QStringLiteral("EUC");
    case TextCode::Utf8:
        return QStringLiteral("UTF8");
    }
    // Reached only for a value outside the enum's cases, such as an out-of-range integer cast to
    // `TextCode`.
    return QStringLiteral("ASCII");
}

QString captureWindowTitle(const CaptureSettings& settings, std::size_t packetCount, const QString& fileName)
{
    // The address's bytes stand in network order: the first octet is the lowest byte.
    const std::uint32_t a = settings.captureAddress;
    // With `captureAddress` 0x0100A8C0 the low byte comes first and the title shows 192.168.0.1.
    QString title = QCoreApplication::translate("CaptureText", "ﾊﾟｹｯﾄｷｬﾌﾟﾁｬ - %1.%2.%3.%4")
                        .arg(a & 0xFF)
                        .arg(a >> 8 & 0xFF)
                        .arg(a >> 16 & 0xFF)
                        .arg(a >> 24);
    // The packet count part is left out when the count is 0.
    if (packetCount > 0)
        title += QStringLiteral(" Packet = [%1]").arg(static_cast<qulonglong>(packetCount));
    title += QStringLiteral(" - ") + textCodeName(settings.textCode);
    if (!fileName.isEmpty())
        title += QStringLiteral(" - ") + fileName;
    return title;
}

} // namespace wirelisk::capture
