/*
 * Builds and reads the whole .mrk image: the magic text, then the records from
 * MarkerList::serialize and load. readMarkerFile and writeMarkerFile add only the file step on top
 * of the two image functions.
 */
#include "bintools/MarkerFile.h"

#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"
#include "platform/FileIo.h"

namespace wirelisk::bintools {

Bytes markerFileImage(const MarkerList& list)
{
    platform::ByteWriter out;
    out.text(kMarkerFileMagic);
    out.bytes(list.serialize());
    return out.take();
}

bool parseMarkerFile(ByteSpan image, MarkerList& list)
{
    list.clear();
    platform::ByteReader in(image);
    std::string magic;
    ByteSpan records;
    if (!in.text(kMarkerFileMagic.size(), magic) || magic != kMarkerFileMagic || !in.take(in.remaining(), records))
        return false;
    // load keeps the markers before a bad record, so the list is emptied again here to refuse the
    // file whole.
    if (!list.load(records)) {
        list.clear();
        return false;
    }
    return true;
}

bool readMarkerFile(const std::string& path, MarkerList& list)
{
    list.clear();
    Bytes image;
    return platform::readWholeFile(path, image) && parseMarkerFile(image, list);
}

bool writeMarkerFile(const std::string& path, const MarkerList& list)
{
    return platform::writeFileAtomically(path, markerFileImage(list));
}

} // namespace wirelisk::bintools
