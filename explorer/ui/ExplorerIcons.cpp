/*
 * Builds the tree's icons once and looks file icons up by suffix. The folder and home icons pair a
 * closed and an open pixmap, and themed names fall back to Qt's provider icons. file() resolves a
 * suffix through the MIME database only on its first use.
 */
#include "explorer/ui/ExplorerIcons.h"

#include <QByteArray>
#include <QFile>
#include <QPixmap>

namespace wirelisk::explorer {

namespace {

// An icon drawn as `closed` normally and as `open` when its item is selected.
QIcon withOpenForm(const QIcon& closed, const QIcon& open)
{
    if (open.isNull())
        return closed;
    QIcon icon;
    // Both forms are added at each of three sizes, pairing a Normal and a Selected pixmap per
    // size.
    for (const int size : {16, 22, 32}) {
        icon.addPixmap(closed.pixmap(size), QIcon::Normal);
        icon.addPixmap(open.pixmap(size), QIcon::Selected);
    }
    return icon;
}

QIcon themed(const QString& name, const QIcon& fallback)
{
    return name.isEmpty() ? fallback : QIcon::fromTheme(name, fallback);
}

} // namespace

ExplorerIcons::ExplorerIcons()
{
    const QIcon folder = provider_.icon(QAbstractFileIconProvider::Folder);
    folder_ = withOpenForm(folder, QIcon::fromTheme(QStringLiteral("folder-open")));
    root_ = themed(QStringLiteral("drive-harddisk"), provider_.icon(QAbstractFileIconProvider::Drive));
    home_ = withOpenForm(themed(QStringLiteral("user-home"), folder), QIcon::fromTheme(QStringLiteral("folder-open")));
    plainFile_ = provider_.icon(QAbstractFileIconProvider::File);
}

const QIcon& ExplorerIcons::file(std::string_view name)
{
    const std::size_t dot = name.find_last_of('.');
    // No dot, a leading dot (".bashrc") or a trailing dot ("notes.") means no suffix. The last dot
    // counts, so "a.tar.GZ" keys as "gz".
    if (dot == std::string_view::npos || dot == 0 || dot + 1 >= name.size())
        return plainFile_;
    // Suffixes are short, so the key usually needs no allocation.
    std::string suffix(name.substr(dot + 1));
    for (char& c : suffix) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    const auto found = bySuffix_.find(suffix);
    if (found != bySuffix_.end())
        return found->second;
    const QString text = QFile::decodeName(QByteArray(name.data(), static_cast<qsizetype>(name.size())));
    const QMimeType type = mime_.mimeTypeForFile(text, QMimeDatabase::MatchExtension);
    QIcon icon = plainFile_;
    if (type.isValid() && !type.isDefault())
        icon = themed(type.iconName(), themed(type.genericIconName(), plainFile_));
    // Misses are cached too, plain icon included. References into an unordered_map survive later
    // insertions, so returned icons stay valid for the object's life.
    return bySuffix_.emplace(std::move(suffix), icon).first->second;
}

} // namespace wirelisk::explorer
