#include "testsupport/GuiApplication.h"

#include <QGuiApplication>

#include "testsupport/Display.h"

namespace testsupport {

QGuiApplication& guiApplication()
{
    requireDisplay();
    if (auto* existing = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return *existing;
    static int argc = 1;
    static char name[] = "orbex_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* application = new QGuiApplication(argc, argv);
    return *application;
}

} // namespace testsupport
