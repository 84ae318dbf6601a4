#include "app/SafeGuiApplication.h"

#include <clocale>
#include <ostream>
#include <string>

#include "shell/ExceptionReporting.h"
#include "core/Tlog.h"

namespace {

void logNotifyFailure(const char* prefix, QObject* receiver, QEvent* event)
{
    const std::string objectName = receiver != nullptr ? receiver->objectName().toStdString() : std::string();
    Tlog::line().markError() << prefix << '"' << objectName << '"' << " event type "
                             << (event != nullptr ? static_cast<int>(event->type()) : 0) << "." << std::endl;
}

} // namespace

SafeGuiApplication::SafeGuiApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // Qt's start-up took the user's locale for every category of the C
    // library. Under a decimal comma, strtod and printf would then read and
    // write numbers in the texts the program exchanges in a form no other
    // machine reads back; the interface formats numbers for display itself.
    std::setlocale(LC_NUMERIC, "C");
    connect(this, &QCoreApplication::aboutToQuit, this, &SafeGuiApplication::onAboutToQuit);
}

SafeGuiApplication::~SafeGuiApplication()
{
    unregisterExceptionReceiver(this);
}

bool SafeGuiApplication::notify(QObject* receiver, QEvent* event)
{
    // Later exception families of the program (camera drivers, the image
    // library) get their own handlers ahead of std::exception.
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& caught) {
        logNotifyFailure("Exception during notify call on object ", receiver, event);
        emit exception(QString::fromLatin1(caught.what()));
    } catch (...) {
        logNotifyFailure("Exception during notify call on object ", receiver, event);
        emit exception(QStringLiteral("Unknown"));
    }
    return true;
}

QString SafeGuiApplication::getApplicationVersion()
{
    return guardSlot("SafeGuiApplication::getApplicationVersion", [] { return QCoreApplication::applicationVersion(); });
}

void SafeGuiApplication::onAboutToQuit()
{
    Tlog::line() << "SafeGuiApplication::onAboutToQuit." << std::endl;
}
