#include "app/BrandingProvider.h"

#include "shell/FileTypes.h"

#include <mutex>

#ifndef ORBEX_ORGANIZATION_DOMAIN
#define ORBEX_ORGANIZATION_DOMAIN "de.halvane"
#endif
#ifndef ORBEX_BUILD_ID
#define ORBEX_BUILD_ID "0000000000000000000000000000000000000000"
#endif

namespace {

constexpr int kMajorVersion = 4;
constexpr int kMinorVersion = 1;
constexpr int kRevisionVersion = 10;

std::mutex brandingMutex;
BrandingProvider* brandingInstance = nullptr;

} // namespace

BrandingProvider* BrandingProvider::instance()
{
    std::lock_guard<std::mutex> hold(brandingMutex);
    if (brandingInstance == nullptr)
        brandingInstance = new BrandingProvider();
    return brandingInstance;
}

void BrandingProvider::destroyInstance()
{
    std::lock_guard<std::mutex> hold(brandingMutex);
    delete brandingInstance;
    brandingInstance = nullptr;
}

QString BrandingProvider::organizationName() const
{
    return QStringLiteral("Halvane");
}

QString BrandingProvider::organizationDomainName() const
{
    return QStringLiteral(ORBEX_ORGANIZATION_DOMAIN);
}

QString BrandingProvider::appName() const
{
    return QStringLiteral("Orbex");
}

QString BrandingProvider::splashScreenImageSource() const
{
    return QStringLiteral("qrc:/images/orbexicon.png");
}

QString BrandingProvider::splashScreenBackgroundColor() const
{
    return QStringLiteral("black");
}

QString BrandingProvider::smallIconImageSource() const
{
    return QStringLiteral("qrc:/images/orbexicon_small.png");
}

QString BrandingProvider::eulaSource() const
{
    return QStringLiteral(":/eula.html");
}

bool BrandingProvider::showUIElementWithID(BrandingProvider::UIElementID) const
{
    return true;
}

QString BrandingProvider::nativeFileExtension() const
{
    return ::nativeFileExtension();
}

QString BrandingProvider::nativeFileExtensionName() const
{
    return tr("HV Files");
}

QString BrandingProvider::freeVersionFileExtension() const
{
    return lightVariantFileExtension();
}

QString BrandingProvider::freeVersionFileExtensionName() const
{
    return tr("HVX Files");
}

int BrandingProvider::getMajorVersion() const
{
    return kMajorVersion;
}

int BrandingProvider::getMinorVersion() const
{
    return kMinorVersion;
}

int BrandingProvider::getRevisionVersion() const
{
    return kRevisionVersion;
}

QString majorVersionText()
{
    return QString::number(kMajorVersion);
}

QString minorVersionText()
{
    return QString::number(kMinorVersion);
}

QString revisionVersionText()
{
    return QString::number(kRevisionVersion);
}

QString buildIdentifier()
{
    return QStringLiteral(ORBEX_BUILD_ID);
}

QString appVersionString()
{
    return majorVersionText() + "." + minorVersionText() + "." + revisionVersionText() + " (" + buildIdentifier().left(6) +
           ")";
}
