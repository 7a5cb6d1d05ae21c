/*
 * Puts both blocks into one QMimeData on the application clipboard and reads a block back by the
 * MIME type that mimeOf gives its format.
 */
#include "hexedit/ui/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace wirelisk::hexedit {
namespace {

QString mimeOf(ClipboardFormat format)
{
    return QString::fromLatin1(format == ClipboardFormat::BinaryData ? kBinaryDataMimeType : kTextMimeType);
}

} // namespace

void QtClipboard::setBlocks(ByteSpan binaryDataBlock, ByteSpan textBlock)
{
    // setMimeData hands ownership of this object to the clipboard, so it is not deleted here; one
    // object carries both formats, so a single copy replaces both.
    auto* mime = new QMimeData;
    mime->setData(mimeOf(ClipboardFormat::BinaryData),
        QByteArray(reinterpret_cast<const char*>(binaryDataBlock.data()), static_cast<qsizetype>(binaryDataBlock.size())));
    mime->setData(mimeOf(ClipboardFormat::Text),
        QByteArray(reinterpret_cast<const char*>(textBlock.data()), static_cast<qsizetype>(textBlock.size())));
    QGuiApplication::clipboard()->setMimeData(mime);
}

bool QtClipboard::hasFormat(ClipboardFormat format) const
{
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    return mime != nullptr && mime->hasFormat(mimeOf(format));
}

std::optional<Bytes> QtClipboard::block(ClipboardFormat format) const
{
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    // No clipboard data, or no entry of that format, gives nullopt; a present but empty entry
    // gives an empty Bytes.
    if (mime == nullptr || !mime->hasFormat(mimeOf(format)))
        return std::nullopt;
    const QByteArray data = mime->data(mimeOf(format));
    return Bytes(data.begin(), data.end());
}

} // namespace wirelisk::hexedit
