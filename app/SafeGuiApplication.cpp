#include "app/SafeGuiApplication.h"

#include <clocale>
#include <ostream>
#include <string>

#include "drivers/CameraDriverExceptions.h"
#include "imaging/io/ImageIOExceptions.h"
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
    // Camera-driver errors are standard exceptions too: their handler comes
    // first. The image library's errors are no standard exceptions.
    try {
        return QApplication::notify(receiver, event);
    } catch (const cameraDrivers::exceptions::CameraDriverException&) {
        logNotifyFailure("Camera driver exception during notify call on object ", receiver, event);
        emit exception(QStringLiteral("Camera driver exception (") +
                       QString::fromStdString(currentExceptionDiagnostic()) + QStringLiteral(")"));
    } catch (const std::exception& caught) {
        logNotifyFailure("Exception during notify call on object ", receiver, event);
        emit exception(QString::fromLatin1(caught.what()));
    } catch (const CVD::Exceptions::All& caught) {
        logNotifyFailure("CVD exception during notify call on object ", receiver, event);
        emit exception(QString::fromLatin1(caught.message.c_str()));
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
