// Writes the icons of the program and of its set and log files as PNG files of a hicolor icon
// theme, for the package: DIR/icons/hicolor/<n>x<n>/{apps,mimetypes}/... They are drawn by the code
// the window uses, in the sizes and under the names the per-user file association writes.
#include "app/FileAssociationDialog.h"
#include "platform/DesktopAssociation.h"
#include "platform/FileIo.h"

#include <QGuiApplication>

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv)
{
    using namespace wirelisk;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    // Drawing needs no display, and the build machine may have none.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const platform::DesktopAssociation names(argv[1], argv[1]);
    const platform::AssociationIcons icons = app::FileAssociationDialog::desktopIcons();
    struct Set {
        const std::vector<platform::IconImage>* images;
        const char* mimeType; // nullptr: the program's icon
    };
    const Set sets[] = {{&icons.program, nullptr},
                        {&icons.document, platform::DesktopAssociation::kDocumentType},
                        {&icons.log, platform::DesktopAssociation::kLogType}};
    for (const Set& set : sets) {
        for (const platform::IconImage& image : *set.images) {
            const std::string path = set.mimeType ? names.mimeIconPath(set.mimeType, image.size) : names.programIconPath(image.size);
            std::error_code error;
            std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
            if (image.png.empty() || error || !platform::writeFileAtomically(path, image.png)) {
                std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path.c_str());
                return 1;
            }
        }
    }
    return 0;
}
