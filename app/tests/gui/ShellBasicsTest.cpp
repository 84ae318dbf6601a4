// Standard folders, branding and version, languages.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QMetaMethod>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>

#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "ShellTestSupport.h"
#include "app/BrandingProvider.h"
#include "app/LanguageOptions.h"
#include "core/globals/ProgramVersion.h"
#include "shell/StandardFolders.h"
#include "app/UserManager.h"
#include "core/GSException.h"
#include "qml/QmlInterface.h"

namespace {

// Computed on each call, because the home folder is set only when the test environment's SetUp
// runs. A static initialiser calling this would get "/Documents".
QString documents()
{
    return QString::fromStdString(shelltest::homeFolder()) + "/Documents";
}

// All tests in one process share one home, so the opening assertion holds only while no earlier
// test has asked for a folder.
TEST(StandardFolders, FoldersAreCreatedOnFirstRequest)
{
    shelltest::coreApplication();
    ASSERT_FALSE(QDir(documents() + "/Orbex").exists());
    // The deepest folder is asked for first: the two checks below then show that its parents are
    // made along with it, before anything asks for them by name.
    EXPECT_EQ(sharedDataFolder(), documents() + "/Orbex/Data/Shared/");
    EXPECT_TRUE(QDir(documents() + "/Orbex/Data").exists());
    EXPECT_TRUE(QDir(documents() + "/Orbex/Data/Shared").exists());
    EXPECT_EQ(dataFolder(), documents() + "/Orbex/Data/");
    EXPECT_EQ(calibrationsFolder(), documents() + "/Orbex/Calibrations/");
    EXPECT_TRUE(QDir(documents() + "/Orbex/Calibrations").exists());
    EXPECT_EQ(crashesFolder(), documents() + "/Orbex/Crashes/");
    EXPECT_TRUE(QDir(documents() + "/Orbex/Crashes").exists());
}

// The path is compared as text, so the double slash and the ".." are part of what is expected; a
// cleaned path to the same file would fail. Asking for the path must also make the Log folder.
TEST(StandardFolders, LogPathIsBesideTheDataFolderUnnormalised)
{
    shelltest::coreApplication();
    const std::string path = logFilePath();
    EXPECT_EQ(path, (documents() + "/Orbex/Data//../Log/Log.txt").toStdString());
    EXPECT_TRUE(QDir(documents() + "/Orbex/Log").exists());
}

// Needs a home in which no product folder exists yet: writeFile opens the path for writing, which
// fails on a directory.
TEST(StandardFolders, UnwritableDocumentsMakeTheLogPathThrow)
{
    shelltest::coreApplication();
    QDir().mkpath(documents());
    // A file where the product folder should be: nothing can be created below it.
    shelltest::writeFile(documents() + "/Orbex");
    // The data folder's path comes back unchanged although the folder cannot exist; the log path
    // is where the failure surfaces, as an exception.
    EXPECT_EQ(dataFolder(), documents() + "/Orbex/Data/");
    EXPECT_THROW(logFilePath(), GSInternalException);
}

TEST(Branding, NamesVersionAndExtensions)
{
    const BrandingProvider* branding = BrandingProvider::instance();
    EXPECT_EQ(branding->organizationName(), "Halvane");
    EXPECT_EQ(branding->appName(), "Orbex");
    EXPECT_EQ(branding->nativeFileExtension(), "hv");
    EXPECT_EQ(branding->freeVersionFileExtension(), "hvX");
    EXPECT_EQ(branding->nativeFileExtensionName(), "HV Files");
    EXPECT_EQ(branding->freeVersionFileExtensionName(), "HVX Files");
    EXPECT_EQ(branding->eulaSource(), ":/eula.html");
    EXPECT_TRUE(branding->organizationDomainName().contains('.'));
    // The range runs from a negative id to 5, and the answer must be true for each of them.
    for (int id = -1; id <= 5; ++id)
        EXPECT_TRUE(branding->showUIElementWithID(static_cast<BrandingProvider::UIElementID>(id)));

    EXPECT_EQ(buildIdentifier().size(), 40);
    // The text shows the first six of the identifier's forty characters.
    EXPECT_EQ(appVersionString(), "4.1.10 (" + buildIdentifier().left(6) + ")");
    // The expected number fits 1000000 + major * 10000 + minor * 100 + revision: 4.1.10 gives
    // 1000000 + 40000 + 100 + 10.
    EXPECT_EQ(versionNumberOf(branding->getMajorVersion(), branding->getMinorVersion(),
                              branding->getRevisionVersion()),
              1040110);
    // Parts above 99 keep their last two digits and do not spill into the neighbouring part: 104,
    // 201 and 399 count as 4, 1 and 99, giving 1040199.
    EXPECT_EQ(versionNumberOf(104, 201, 399), 1040199);
    setAppVersionNumber(1040110);
    EXPECT_EQ(appVersionNumberValue(), 1040110);
}

// Every picture the provider names (its text answers that are resource
// addresses) exists in the interface's resources and decodes as an image.
TEST(Branding, EveryImageAddressLoads)
{
    shelltest::coreApplication();
    // The image files are read from these resource trees, so they must be registered before the
    // first address is loaded.
    registerQmlResourceTrees();
    BrandingProvider* branding = BrandingProvider::instance();
    const QMetaObject* meta = branding->metaObject();
    QStringList images;
    // Starting at methodOffset() skips the methods inherited from QObject and leaves those the
    // provider declares itself. A new picture method is thus covered without a change here,
    // provided the meta-object lists it.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.parameterCount() != 0 || method.returnType() != QMetaType::QString)
            continue;
        QString answer;
        // A direct call is needed for the return value: a queued one could not deliver it.
        ASSERT_TRUE(method.invoke(branding, Qt::DirectConnection, Q_RETURN_ARG(QString, answer)));
        if (answer.startsWith(QLatin1String("qrc:/")) && !answer.endsWith(QLatin1String(".html")))
            images << answer;
    }
    // Two known pictures must be among those found; otherwise an empty list would let the loop
    // below pass without checking anything.
    EXPECT_TRUE(images.contains(branding->splashScreenImageSource()));
    EXPECT_TRUE(images.contains(branding->smallIconImageSource()));
    for (const QString& address : images) {
        const QImage image(address.mid(3)); // "qrc:/x" read as ":/x"
        EXPECT_FALSE(image.isNull()) << address.toStdString();
        EXPECT_GE(image.width(), 64) << address.toStdString();
    }
}

TEST(Branding, ConcurrentFirstUseMakesOneInstance)
{
    // Earlier tests may have made the instance already; without dropping it the threads would only
    // read a finished pointer.
    BrandingProvider::destroyInstance();
    std::promise<void> go;
    std::shared_future<void> start = go.get_future().share();
    std::vector<std::future<BrandingProvider*>> results;
    for (int i = 0; i < 8; ++i)
        results.push_back(std::async(std::launch::async, [start] {
            // Each task holds its own copy of the shared future and waits here, so that the first
            // calls to instance() fall as close together as possible once the promise is set.
            start.wait();
            return BrandingProvider::instance();
        }));
    go.set_value();
    BrandingProvider* first = results.front().get();
    for (std::size_t i = 1; i < results.size(); ++i)
        EXPECT_EQ(results[i].get(), first);
}

TEST(Branding, UserManagerOffersNothing)
{
    UserManager users;
    EXPECT_FALSE(users.sendUserRegistrationData(""));
    EXPECT_FALSE(users.sendUserRegistrationData("name=someone"));
    EXPECT_FALSE(users.tryAutoUserGoogleSignIn(true));
    EXPECT_FALSE(users.property("enableGoogleSignIn").toBool());
    EXPECT_FALSE(users.property("enableUserRegistrationDialog").toBool());
}

TEST(Languages, NothingSavedMeansEnglish)
{
    // The organisation and application names set here decide which settings file is read. The test
    // expects no language in it, so it must not follow one that saves a choice in the same home.
    shelltest::coreApplication();
    LanguageOptions languages;
    EXPECT_EQ(languages.getSavedLanguageCode(), "");
    EXPECT_EQ(languages.getSavedLanguageIndex(), 0);
    EXPECT_EQ(languages.getSavedLanguageDisplayName(), "English");
    EXPECT_EQ(languages.getSavedLanguageQMFilePath(), "");
    EXPECT_EQ(languages.getStringList(),
              (QStringList{"English [en_US]", "German [de_DE]", "Mandarin [zh_CN]", "Japanese [ja_JP]",
                           "Italian [it_IT]", "Spanish [es_ES]", "French [fr_FR]"}));
    // Index 6 is the last of the seven languages; one past it and -1 give empty texts.
    EXPECT_EQ(languages.getLanguageCodeName(6), "fr_FR");
    EXPECT_EQ(languages.getLanguageCodeName(7), "");
    EXPECT_EQ(languages.getLanguageDisplayName(-1), "");
}

TEST(Languages, SavedChoiceReachesEveryInstance)
{
    shelltest::coreApplication();
    LanguageOptions first;
    QSignalSpy changed(&first, &LanguageOptions::languageCodeChanged);
    first.changeSavedLanguageCode("de_DE");
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(first.getSavedLanguageQMFilePath(), ":/languages/translation_GERMAN.qm");
    // Made after the change and never told of it, so it can know the choice only from what was
    // stored.
    LanguageOptions second;
    EXPECT_EQ(second.getSavedLanguageQMFilePath(), ":/languages/translation_GERMAN.qm");
    EXPECT_EQ(second.getSavedLanguageIndex(), 1);
    EXPECT_EQ(second.property("languageCode").toString(), "de_DE");
    EXPECT_EQ(QSettings().value("InterfaceLanguage").toString(), "de_DE");

    // Codes are compared exactly; an unknown one falls back to English.
    second.changeSavedLanguageCode("DE_de");
    // The change went through the second instance and is read through the first, which therefore
    // must not answer from a copy taken when it was made.
    EXPECT_EQ(first.getSavedLanguageIndex(), 0);
    EXPECT_EQ(first.getSavedLanguageQMFilePath(), "");
    EXPECT_EQ(first.getSavedLanguageDisplayName(), "English");
}

} // namespace
