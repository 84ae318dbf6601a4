// The native classes' texts in another language: each looks its text up
// under the context lupdate filed it in, so an installed translation shows.

#include <QCoreApplication>
#include <QTranslator>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/BrandingProvider.h"
#include "app/LanguageOptions.h"
#include "qml/QmlInterface.h"
#include "scene/options/UnitOptions.h"
#include "ui/bridge/WriteFailureText.h"
#include "ui/capture/SensorStatus.h"
#include "ui/files/SeparatorOptions.h"
#include "ui/measure/models/ScaleBarStatusQML.h"
#include "ui/sceneview/StairCaseSummary.h"

namespace {

// Gives the process's application object, which installTranslator needs. One that another test
// already made is reused, because Qt allows only one at a time; otherwise it is made on the first
// call and never deleted.
QCoreApplication& application()
{
    // QCoreApplication keeps references to argc and argv for its whole life, so they are static
    // rather than locals of this call.
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app =
        QCoreApplication::instance() != nullptr ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
    return *app;
}

// One text to check: context and source form the key under which the translation files it, and
// shown asks the native class for it. Being a function, shown runs inside the loop, after the
// translator is installed; a ready string would have been made too early.
struct NativeText {
    const char* context;
    const char* source;
    std::function<QString()> shown;
};

} // namespace

TEST(NativeTexts, AreShownInTheInstalledLanguage)
{
    application();
    // The German translation is read from a ":/" resource path, so the resource trees must be
    // registered before the load.
    registerQmlResourceTrees();
    QTranslator german;
    ASSERT_TRUE(german.load(QStringLiteral(":/languages/translation_GERMAN.qm")));
    ASSERT_TRUE(QCoreApplication::installTranslator(&german));

    const std::vector<NativeText> texts = {
        {"CameraConnections", "Please connect a supported 3D sensor to enable scanning.",
         [] { return errorMessageFor(STATUS_NO_3D_SENSOR, SENSOR_PROBLEM_NONE); }},
        {"CameraConnections", "China Fallback Calibration", [] { return defCalibTextList().value(1); }},
        {"HvSceneViewItem", "Scene is optimized.", [] { return stairCaseStatusText(6); }},
        {"HvGeneralResources", "Reason: %1",
         [] { return writeFailureText("Error creating sub directory.", QStringLiteral("/x"), "full").section('\n', 2); }},
        {"HvGeneralResources", "Error creating sub directory.",
         [] { return writeFailureText("Error creating sub directory.", QStringLiteral("/x"), "full").section('\n', 0, 0); }},
        {"UnitOptions", "metres", [] { return UnitOptions().getUnitLongName(2); }},
        {"LanguageOptions", "Japanese", [] { return LanguageOptions().getLanguageDisplayName(3); }},
        {"BrandingProvider", "HV Files", [] { return BrandingProvider::instance()->nativeFileExtensionName(); }},
        {"SeparatorOptions", "Semicolons", [] { return SeparatorOptions().getNameList().value(3); }},
        {"ScaleBarStatusQML", "Not Accepted", [] { return ScaleBarStatusQML().getStatusString(); }},
    };
    for (const NativeText& text : texts) {
        SCOPED_TRACE(std::string(text.context) + ": " + text.source);
        // The expected text comes from the translator itself, so the table holds no German wording
        // that would have to follow the translation file.
        QString wanted = german.translate(text.context, text.source);
        // "Reason: %1" is shown with its place marker filled, and the table passes "full" as the
        // reason, so the same word goes into the expected text.
        if (wanted.contains(QLatin1String("%1")))
            wanted = wanted.arg(QStringLiteral("full"));
        // QTranslator returns an empty string for an unknown key. Stopping here tells a key
        // missing from the file apart from a class that looks its text up under another context.
        ASSERT_FALSE(wanted.isEmpty()) << "the translation has no such text";
        EXPECT_EQ(text.shown().toStdString(), wanted.toStdString());
    }
    // The application object outlives this test, so the translator is taken out again before later
    // tests read texts.
    QCoreApplication::removeTranslator(&german);
}
