// The desktop's file dialog, as the interface's file-dialog service opens it
// in the program (an application with widgets): it starts in the folder it
// is given, not in the working directory.

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QTest>

#include <gtest/gtest.h>

#include "ShellTestSupport.h"
#include "app/BrandingProvider.h"
#include "app/QMLTLogInterface.h"
#include "app/QmlRegistrations.h"
#include "qml/QmlInterface.h"
#include "testsupport/TempDir.h"
#include "ui/files/HVFileUtils.h"

namespace {

// Looks among the application's top-level widgets, because this dialog is a QWidget and not part
// of the QML object tree. Gives null while none is visible, which lets the test poll it.
QFileDialog* shownFileDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        if (dialog != nullptr && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

TEST(FileDialogService, TheDesktopDialogStartsInTheGivenFolder)
{
    shelltest::application();
    // The QML below imports `qrc:/components`, so the resources have to be registered before it is
    // loaded.
    registerQmlResourceTrees();
    testsupport::TempDir root;
    // A folder whose name needs escaping in a URL, away from the working directory.
    const QString start = QString::fromStdString(root.path()) + "/my scans #1";
    ASSERT_TRUE(QDir().mkpath(start));
    // If both folders were the same, a dialog that ignored the given one would pass as well.
    ASSERT_NE(QDir::currentPath(), start);

    QQmlApplicationEngine engine;
    QMLTLogInterface tlog;
    HVFileUtils fileUtils;
    engine.rootContext()->setContextProperty("tlog", &tlog);
    engine.rootContext()->setContextProperty("branding", BrandingProvider::instance());
    engine.rootContext()->setContextProperty("fileUtils", &fileUtils);
    engine.loadData(R"(
import QtQuick 2.9
import QtQuick.Window 2.2
import "qrc:/components"

Window {
    width: 800; height: 600; visible: true
    property QtObject mainData: QtObject {
        property QtObject globalSettings: QtObject { property bool isUsingNativeFileDialog: false }
    }
    property alias service: service
    FileDialogService { id: service; anchors.fill: parent }
}
)");
    // The list is empty when the QML fails to load, and `first()` needs an element.
    ASSERT_EQ(engine.rootObjects().size(), 1);
    auto* service = engine.rootObjects().first()->property("service").value<QObject*>();
    ASSERT_NE(service, nullptr);

    // Parameters of a QML function without declared types are QVariants, hence the wrapping. The
    // folder goes in as a plain path; in a URL its unescaped `#` would begin a fragment and cut
    // the name to "my scans ".
    QMetaObject::invokeMethod(service, "showFileDialogFull", Q_ARG(QVariant, "Open Scan"), Q_ARG(QVariant, true),
                              Q_ARG(QVariant, false), Q_ARG(QVariant, false), Q_ARG(QVariant, false),
                              Q_ARG(QVariant, start), Q_ARG(QVariant, QStringList{"Scans (*.hv)"}),
                              Q_ARG(QVariant, 0), Q_ARG(QVariant, ""), Q_ARG(QVariant, QVariant()));
    QFileDialog* dialog = nullptr;
    // `qWaitFor` keeps processing events between the tries, so the dialog can appear while the
    // test waits.
    EXPECT_TRUE(QTest::qWaitFor([&] { return (dialog = shownFileDialog()) != nullptr; }, 10000));
    ASSERT_NE(dialog, nullptr) << "no desktop file dialog was shown";
    EXPECT_EQ(dialog->directory().absolutePath().toStdString(), start.toStdString());
    QMetaObject::invokeMethod(service, "closeFileDialog");
}

} // namespace
