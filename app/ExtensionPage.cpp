#include "app/ExtensionPage.h"

namespace wirelisk::app {

ExtensionPage::ExtensionPage(int port, QWidget* parent)
    : QWidget(parent), port_(port)
{
}

void ExtensionPage::load(const commset::CommSet& set)
{
    dllPath_ = set.ports[port_].extensionDllPath;
    dllSettings_ = set.ports[port_].extensionDllSettings;
}

void ExtensionPage::store(commset::CommSet& set) const
{
    set.ports[port_].extensionDllPath = dllPath_;
    set.ports[port_].extensionDllSettings = dllSettings_;
}

} // namespace wirelisk::app
