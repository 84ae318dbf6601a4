#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QRegularExpression>
#include <QSet>
#include <QTranslator>

#include <memory>

#include "app/tests/qmldoubles/QmlTestApplication.h"
#include "app/tests/qmldoubles/TestDoubles.h"
#include "testsupport/Display.h"

namespace {

QStringList resourceFiles(const QStringList& nameFilters)
{
    QStringList files;
    QDirIterator it(QStringLiteral(":/"), nameFilters, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files << it.next();
    }
    files.sort();
    return files;
}

QString readResource(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}

// Qt's own resources (controls styles and the like) share the namespace.
bool isInterfaceDocument(const QString& path)
{
    return !path.startsWith(QLatin1String(":/qt-project.org")) && !path.startsWith(QLatin1String(":/qt/"));
}

// Documents of other subsystems that the frame loads by URL and that arrive
// with those subsystems; until then the frame reports them as not available.
const QSet<QString>& documentsOfLaterSubsystems()
{
    static const QSet<QString> documents = {
        QStringLiteral(":/components/FirmwareUpdateDialog.qml"),
    };
    return documents;
}

// Sensor makers' logos, which the settings dialog shows only when a build
// ships them.
const QSet<QString>& imagesNotShipped()
{
    static const QSet<QString> images = {
        QStringLiteral(":/images/third_party_logos/Primesense_wide.jpg"),
        QStringLiteral(":/images/third_party_logos/Realsense_wide.png"),
        QStringLiteral(":/images/third_party_logos/Structure_wide.png"),
    };
    return images;
}

} // namespace

TEST(ResourceTrees, EveryDocumentCompiles)
{
    ASSERT_NO_FATAL_FAILURE(testsupport::requireDisplay());
    qmltest::application();
    QQmlEngine engine;
    qmltest::installContextObjects(&engine);

    const QStringList documents = resourceFiles({QStringLiteral("*.qml")});
    int compiled = 0;
    for (const QString& path : documents) {
        if (!isInterfaceDocument(path) || path.startsWith(QLatin1String(":/components/native/"))) {
            continue; // native wrappers need the other subsystems' types
        }
        if (readResource(path).contains(QLatin1String("pragma Singleton"))) {
            continue; // reached through their qmldir below
        }
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc") + path));
        EXPECT_FALSE(component.isError()) << path.toStdString() << ": " << component.errorString().toStdString();
        ++compiled;
    }
    EXPECT_GT(compiled, 80);

    // Singletons, through the qmldir of their folder.
    int singletons = 0;
    for (const QString& qmldir : resourceFiles({QStringLiteral("qmldir")})) {
        const QString folder = QFileInfo(qmldir).path();
        for (const QString& line : readResource(qmldir).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList words = line.split(QLatin1Char(' '));
            if (words.size() == 3) {
                continue; // an ordinary type of the folder, compiled above
            }
            ASSERT_EQ(words.size(), 4) << line.toStdString();
            ASSERT_EQ(words[0], QStringLiteral("singleton"));
            QQmlComponent user(&engine);
            user.setData(QStringLiteral("import QtQuick 2.9\nimport \"qrc%1\"\nQtObject { property var used: %2 }")
                             .arg(folder, words[1]).toUtf8(),
                         QUrl(QStringLiteral("qrc:/singleton-user.qml")));
            std::unique_ptr<QObject> object(user.create());
            EXPECT_NE(object, nullptr) << words[1].toStdString() << ": " << user.errorString().toStdString();
            ++singletons;
        }
    }
    EXPECT_EQ(singletons, 6);
}

// Every "qrc:/..." or ":/..." address named in a document or script exists in
// the merged namespace, whichever tree holds it.
TEST(ResourceTrees, EveryNamedResourceResolves)
{
    ASSERT_NO_FATAL_FAILURE(testsupport::requireDisplay());
    qmltest::application();
    const QRegularExpression address(QStringLiteral("\"(qrc:/+|:/)([A-Za-z0-9_./-]+\\.[A-Za-z0-9]+)\""));
    int checked = 0;
    for (const QString& path : resourceFiles({QStringLiteral("*.qml"), QStringLiteral("*.js")})) {
        if (!isInterfaceDocument(path)) {
            continue;
        }
        auto matches = address.globalMatch(readResource(path));
        while (matches.hasNext()) {
            const QString named = QStringLiteral(":/") + matches.next().captured(2);
            if (documentsOfLaterSubsystems().contains(named) || imagesNotShipped().contains(named)) {
                continue;
            }
            EXPECT_TRUE(QFile::exists(named)) << path.toStdString() << " names " << named.toStdString();
            ++checked;
        }
    }
    EXPECT_GT(checked, 40);
}

// No document gives an object an id that an item's own property has: inside
// a delegate, where every object is an item, the property of that name hides
// the id, and the delegate's bindings read the property instead.
TEST(ResourceTrees, NoIdIsTheNameOfAnItemProperty)
{
    ASSERT_NO_FATAL_FAILURE(testsupport::requireDisplay());
    qmltest::application();
    QSet<QString> itemProperties;
    const QMetaObject& item = QQuickItem::staticMetaObject;
    for (int i = 0; i < item.propertyCount(); ++i) {
        itemProperties.insert(QString::fromLatin1(item.property(i).name()));
    }
    ASSERT_TRUE(itemProperties.contains(QStringLiteral("layer")));
    const QRegularExpression id(QStringLiteral("^\\s*id:\\s*([A-Za-z_][A-Za-z0-9_]*)"),
                                QRegularExpression::MultilineOption);
    int ids = 0;
    for (const QString& path : resourceFiles({QStringLiteral("*.qml")})) {
        if (!isInterfaceDocument(path)) {
            continue;
        }
        auto matches = id.globalMatch(readResource(path));
        while (matches.hasNext()) {
            const QString name = matches.next().captured(1);
            EXPECT_FALSE(itemProperties.contains(name)) << path.toStdString() << ": id " << name.toStdString();
            ++ids;
        }
    }
    EXPECT_GT(ids, 500);
}

TEST(ResourceTrees, HoldWhatTheShellAndThePagesRead)
{
    ASSERT_NO_FATAL_FAILURE(testsupport::requireDisplay());
    qmltest::application();
    for (const char* path : {":/main.qml", ":/MainData.qml", ":/eula.html", ":/qtquickcontrols2.conf",
                             ":/images/splash.png", ":/images/orbexicon.png", ":/images/cube.png",
                             ":/resources/Roboto-Regular.ttf", ":/layouts/SplashScreen.qml",
                             ":/layouts/GalleryLayout.qml", ":/layouts/ScanLayout.qml", ":/layouts/View3dLayout.qml",
                             ":/layouts/ScanLayoutElements/qmldir", ":/layouts/View3DLayoutElements/modes/qmldir",
                             ":/TutorialResources/qmldir", ":/room_scan_tutorial_scene01.html",
                             ":/OrbexWindows.info"}) {
        EXPECT_TRUE(QFile::exists(QString::fromLatin1(path))) << path;
    }
    const QImage icon(QStringLiteral(":/images/orbexicon.png"));
    EXPECT_EQ(icon.size(), QSize(512, 512));
    EXPECT_GT(QFile(QStringLiteral(":/resources/Roboto-Regular.ttf")).size(), 100000);
}

// The notice list: the component list of this build in the INFO format with
// CR LF line ends, one folder of notice texts per entry, and additional
// information only for Qt.
TEST(ResourceTrees, NoticeListNamesAFolderOfTextsPerComponent)
{
    ASSERT_NO_FATAL_FAILURE(testsupport::requireDisplay());
    qmltest::application();
    const QString list = readResource(QStringLiteral(":/OrbexWindows.info"));
    ASSERT_TRUE(list.startsWith(QLatin1Char(';')));
    EXPECT_FALSE(list.contains(QRegularExpression(QStringLiteral("[^\r]\n")))) << "line ends must be CR LF";

    const QRegularExpression entry(QStringLiteral(
        "\"([^\"]+)\"\r\n\\{\r\n    license \"([^\"]+)\"\r\n    folder \"([^\"]+)\"\r\n\\}"));
    QStringList names;
    QStringList withAdditionalInfo;
    auto matches = entry.globalMatch(list);
    while (matches.hasNext()) {
        const auto match = matches.next();
        names << match.captured(1);
        const QString folder = QStringLiteral(":/") + match.captured(3);
        const QStringList texts = QDir(folder).entryList(QDir::Files);
        EXPECT_FALSE(texts.isEmpty()) << folder.toStdString();
        for (const QString& text : texts) {
            EXPECT_GT(QFile(folder + QLatin1Char('/') + text).size(), 100) << (folder + text).toStdString();
            // A notice opens with a licence, not with a packaging record.
            EXPECT_FALSE(readResource(folder + QLatin1Char('/') + text).startsWith(QLatin1String("Format:")))
                << (folder + text).toStdString();
        }
        if (texts.contains(QStringLiteral("ADDITIONAL_INFO"))) {
            withAdditionalInfo << match.captured(1);
        }
    }
    EXPECT_GE(names.size(), 20);
    EXPECT_EQ(names.first(), QStringLiteral("Qt 5"));
    EXPECT_TRUE(names.contains(QStringLiteral("QtKeychain")));
    EXPECT_TRUE(names.contains(QStringLiteral("Roboto font")));
    EXPECT_EQ(withAdditionalInfo, QStringList{QStringLiteral("Qt 5")});
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/Qt/LICENSE-qtbase")));
    EXPECT_TRUE(readResource(QStringLiteral(":/Qt/LGPL-3")).contains(QLatin1String("GNU LESSER GENERAL PUBLIC LICENSE")));
    // The licence most of the component's files are under comes first.
    EXPECT_TRUE(readResource(QStringLiteral(":/Boost/LICENSE")).startsWith(QLatin1String("License: BSL-1.0\n")));
}

// The six compiled translations load; German carries the interface's texts.
TEST(ResourceTrees, TranslationsLoadAndGermanTranslatesTheInterface)
{
    ASSERT_NO_FATAL_FAILURE(testsupport::requireDisplay());
    qmltest::application();
    for (const char* language : {"FRENCH", "GERMAN", "ITALIAN", "JAPANESE", "MANDARIN", "SPANISH"}) {
        QTranslator translator;
        EXPECT_TRUE(translator.load(QStringLiteral(":/languages/translation_%1.qm").arg(QLatin1String(language))))
            << language;
    }
    QTranslator german;
    ASSERT_TRUE(german.load(QStringLiteral(":/languages/translation_GERMAN.qm")));
    EXPECT_EQ(german.translate("SettingsPane", "Settings").toStdString(), "Einstellungen");
    EXPECT_EQ(german.translate("DialogHandlerMain", "Okay").toStdString(), "OK");
    EXPECT_EQ(german.translate("GalleryLayout", "Recent Files").toStdString(), "Zuletzt geöffnet");
    EXPECT_EQ(german.translate("EulaClickThrough", "I agree to the terms of the EULA").toStdString(), "Ich stimme den Bedingungen der Lizenzvereinbarung zu");
    // Names the native side shows through the translator.
    EXPECT_EQ(german.translate("UnitOptions", "metres").toStdString(), "Meter");
    EXPECT_EQ(german.translate("LanguageOptions", "German").toStdString(), "Deutsch");
    EXPECT_EQ(german.translate("LanguageOptions", "English").toStdString(), "Englisch");
}

// The licence agreement in each language names the interface's labels as
// that language shows them, and says what the build does with usage
// statistics: on by default, switched off under Units / More, sent nowhere
// unless the installation sets an address.
TEST(ResourceTrees, LicenceAgreementsNameTheLabelsOfTheirLanguage)
{
    ASSERT_NO_FATAL_FAILURE(testsupport::requireDisplay());
    qmltest::application();
    QTranslator german;
    ASSERT_TRUE(german.load(QStringLiteral(":/languages/translation_GERMAN.qm")));
    const QString germanFile = QStringLiteral(":/eula_%1.html").arg(german.translate("LicenceAgreement", "en_US"));
    struct Case {
        QString file;
        QTranslator* translator;
    };
    for (const Case& agreement : {Case{QStringLiteral(":/eula.html"), nullptr}, Case{germanFile, &german}}) {
        const QString text = readResource(agreement.file);
        ASSERT_FALSE(text.isEmpty()) << agreement.file.toStdString();
        auto label = [&](const char* context, const char* source) {
            return agreement.translator ? agreement.translator->translate(context, source) : QString::fromUtf8(source);
        };
        for (const QString& shown : {label("EulaClickThrough", "I agree to the terms of the EULA"),
                                     label("AboutPage", "OS Licenses"), label("SettingsPane", "Units / More"),
                                     label("AppearanceSettingsPane", "Enable App Analytics")}) {
            EXPECT_FALSE(shown.isEmpty());
            EXPECT_TRUE(text.contains(shown)) << agreement.file.toStdString() << " lacks " << shown.toStdString();
        }
    }
    const QString english = readResource(QStringLiteral(":/eula.html"));
    EXPECT_TRUE(english.contains(QStringLiteral("switched on when the Software is installed")));
    EXPECT_TRUE(english.contains(QStringLiteral("no address is set and nothing leaves your computer")));
}
