/*
 * Converts between a rule's stored bytes and the strings the rule editor shows. escapeText and
 * unescapeText are a pair: escaping writes backslash, CR, LF, tab and other control bytes as
 * escapes, and unescaping reads them back and refuses any other escape. parseHexMessage reads hex
 * digit pairs into bytes, ignoring whitespace. matchKindText, matchSummary and answerSummary make
 * labels and one-line summaries of a RuleSpec. dumpBytes lays bytes out as a hex-and-ASCII
 * listing, 16 per line.
 */
#include "responder/ui/RuleText.h"

#include <QCoreApplication>
#include <QStringList>

namespace wirelisk::responder {

namespace {

// Returns -1 for anything that is not a hex digit; callers use that as their error signal.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

const char kHexDigits[] = "0123456789ABCDEF";

// Formats a byte value with at least two uppercase digits, e.g. 5 gives "0x05" and 255 gives
// "0xFF".
QString hexByte(std::int64_t value)
{
    return QStringLiteral("0x") + QString::number(value, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

} // namespace

QString escapeText(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (const char c : utf8) {
        // The unsigned copy makes bytes from 0x80 up compare as large. They then pass through
        // unchanged, so UTF-8 text stays readable; e.g. 0x1B becomes "\x1B".
        const auto u = static_cast<unsigned char>(c);
        if (c == '\\')
            out += "\\\\";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (u < 0x20 || u == 0x7F)
            out += std::string("\\x") + kHexDigits[u >> 4] + kHexDigits[u & 0x0F];
        else
            out += c;
    }
    return QString::fromUtf8(out.data(), static_cast<qsizetype>(out.size()));
}

bool unescapeText(const QString& text, std::string& utf8, QString& error)
{
    // The loop works on UTF-8 bytes, so non-ASCII characters pass through as their multibyte
    // sequences untouched.
    const QByteArray in = text.toUtf8();
    utf8.clear();
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c != '\\') {
            utf8 += c;
            continue;
        }
        // A backslash at the very end reads as '\0' here, which falls to the default branch and
        // its own message.
        const char next = i + 1 < in.size() ? in[i + 1] : '\0';
        // Consumes the escape letter; \x consumes its two digits further down.
        ++i;
        switch (next) {
        case '\\': utf8 += '\\'; break;
        case 'r': utf8 += '\r'; break;
        case 'n': utf8 += '\n'; break;
        case 't': utf8 += '\t'; break;
        case 'x': {
            const int high = i + 1 < in.size() ? hexValue(in[i + 1]) : -1;
            const int low = i + 2 < in.size() ? hexValue(in[i + 2]) : -1;
            // Only 00 to 7F is accepted, so one escaped byte never breaks the UTF-8 of the rest.
            // E.g. "\x1b" gives high 1 and low 11, which is 0x1B, while "\x80" is refused.
            if (high < 0 || low < 0 || high > 7) {
                error = QCoreApplication::translate("RuleText", "\\x の後には 00 から 7F までの16進2桁を書きます（それ以外のバイトはバイト列で指定）");
                return false;
            }
            utf8 += static_cast<char>(high * 16 + low);
            i += 2;
            break;
        }
        default:
            error = next == '\0' ? QCoreApplication::translate("RuleText", "末尾の \\ の後に文字がありません（\\ 自体は \\\\）")
                                 : QCoreApplication::translate("RuleText", "\\%1 は使えません（\\r \\n \\t \\\\ \\xHH）").arg(QChar::fromLatin1(next));
            return false;
        }
    }
    return true;
}

// Whitespace may fall anywhere, even between a byte's two digits: "0 1" gives 0x01. Empty text
// gives no bytes and succeeds. A non-hex character or an odd digit count fails.
bool parseHexMessage(const QString& text, Bytes& bytes, QString& error)
{
    bytes.clear();
    int high = -1;
    for (const QChar ch : text) {
        if (ch.isSpace())
            continue;
        // Characters from 0x80 up are refused before the narrowing cast, so no non-ASCII character
        // can alias an ASCII digit.
        const int value = ch.unicode() < 0x80 ? hexValue(static_cast<char>(ch.unicode())) : -1;
        if (value < 0) {
            error = QCoreApplication::translate("RuleText", "「%1」は16進数字ではありません").arg(ch);
            return false;
        }
        // high holds the first digit of a pair until the second arrives; -1 means no digit is
        // pending.
        if (high < 0) {
            high = value;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(high * 16 + value));
            high = -1;
        }
    }
    if (high >= 0) {
        error = QCoreApplication::translate("RuleText", "16進数字が奇数個です（1バイトは2桁）");
        return false;
    }
    return true;
}

// Returns "translated name (key)". An unknown key comes back as it is, so a rule from a newer set
// still shows something.
QString matchKindText(const std::string& match)
{
    struct Name {
        const char* key;
        const char* text;
    };
    // QT_TRANSLATE_NOOP only marks the strings for extraction. The lookup happens at the translate
    // call with the same "RuleText" context.
    static constexpr Name kNames[] = {{"exact", QT_TRANSLATE_NOOP("RuleText", "完全一致")},
        {"hex", QT_TRANSLATE_NOOP("RuleText", "16進(??可)")}, {"startsWith", QT_TRANSLATE_NOOP("RuleText", "前方一致")},
        {"contains", QT_TRANSLATE_NOOP("RuleText", "含む")}, {"regex", QT_TRANSLATE_NOOP("RuleText", "正規表現")},
        {"byte", QT_TRANSLATE_NOOP("RuleText", "バイト値")}};
    for (const Name& name : kNames)
        if (match == name.key)
            return QStringLiteral("%1 (%2)").arg(QCoreApplication::translate("RuleText", name.text), QString::fromLatin1(name.key));
    return QString::fromStdString(match);
}

// Regex is shown in slashes and a byte rule as "[offset] & mask = value", e.g. offset 3, mask
// 0xFF, value 0x10 gives "[3] & 0xFF = 0x10". Otherwise text wins over bytes, as in load.
QString matchSummary(const RuleSpec& rule)
{
    if (rule.match == "regex")
        return QStringLiteral("/%1/").arg(QString::fromStdString(rule.regex.value_or("")));
    if (rule.match == "byte")
        return QStringLiteral("[%1] & %2 = %3").arg(rule.offset).arg(hexByte(rule.mask), hexByte(rule.value));
    if (rule.text)
        return QLatin1Char('"') + escapeText(*rule.text) + QLatin1Char('"');
    return QString::fromStdString(rule.bytes.value_or(""));
}

// The reply is picked in the same order as RuleDialog::load: bytes, text, file, then none. Delay,
// repeats, close and once are added only when they differ from their defaults.
QString answerSummary(const RuleSpec& rule)
{
    QStringList parts;
    if (rule.replyBytes)
        parts << QString::fromStdString(*rule.replyBytes);
    else if (rule.replyText)
        parts << QLatin1Char('"') + escapeText(*rule.replyText) + QLatin1Char('"');
    else if (rule.replyFile)
        parts << QCoreApplication::translate("RuleText", "ファイル %1").arg(QString::fromStdString(*rule.replyFile));
    else
        parts << QCoreApplication::translate("RuleText", "(応答なし)");
    if (rule.delayMs > 0)
        parts << QCoreApplication::translate("RuleText", "%1ミリ秒後").arg(rule.delayMs);
    if (rule.repeat > 1)
        parts << QCoreApplication::translate("RuleText", "%1回 (間隔%2ミリ秒)").arg(rule.repeat).arg(rule.intervalMs);
    if (rule.closeAfter)
        parts << QCoreApplication::translate("RuleText", "送信後切断");
    if (rule.once)
        parts << QCoreApplication::translate("RuleText", "1回限り");
    return parts.join(QStringLiteral(", "));
}

// Each line is a four-digit hex offset, 16 "HH " slots, then the printable ASCII. For example, 20
// bytes give lines at offsets 0000 and 0010; an empty span gives an empty string.
QString dumpBytes(ByteSpan bytes)
{
    QStringList lines;
    for (std::size_t at = 0; at < bytes.size(); at += 16) {
        QString hex;
        QString text;
        for (std::size_t i = at; i < at + 16; ++i) {
            if (i < bytes.size()) {
                const std::uint8_t b = bytes[i];
                hex += QLatin1Char(kHexDigits[b >> 4]);
                hex += QLatin1Char(kHexDigits[b & 0x0F]);
                hex += QLatin1Char(' ');
                text += b >= 0x20 && b < 0x7F ? QChar::fromLatin1(static_cast<char>(b)) : QLatin1Char('.');
            } else {
                // Past the end, three spaces stand in for each missing byte, so a short last
                // line's text column lines up with the full lines above.
                hex += QStringLiteral("   ");
            }
        }
        lines << QStringLiteral("%1  %2 %3").arg(at, 4, 16, QLatin1Char('0')).arg(hex, text);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace wirelisk::responder
