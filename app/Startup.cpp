#include "app/Startup.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDebug>
#include <QFont>
#include <QFontDatabase>
#include <QPixmap>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QSettings>
#include <QSocketNotifier>
#include <QSplashScreen>
#include <QSysInfo>
#include <QTranslator>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <memory>
#include <ostream>
#include <stdexcept>

#include "app/BrandingProvider.h"
#include "app/CrashReport.h"
#include "shell/ExceptionReporting.h"
#include "app/HostAndScanGlobals.h"
#include "app/LanguageOptions.h"
#include "app/PlatformUtilities.h"
#include "core/globals/ProgramVersion.h"
#include "app/QMLGAInterface.h"
#include "app/QMLTLogInterface.h"
#include "app/QmlReadOnlyList.h"
#include "app/QmlRegistrations.h"
#include "core/globals/GSGlobals.h"
#include "app/SafeGuiApplication.h"
#include "app/ScreenCapture.h"
#include "shell/StandardFolders.h"
#include "ui/files/FileListSortProxyModel.h"
#include "ui/files/HvFileListModel.h"
#include "app/WindowsInterprocCommunication.h"
#include <QPointer>
#include "tracking/engine/EngineContext.h"
#include "ui/bridge/HvApiItem.h"
#include "core/Tlog.h"
#include "platform/CrashSafeFile.h"
#include "platform/HeapSettings.h"
#include "drivers/CameraDriverRegistry.h"
#include "platform/SingleInstanceLock.h"
#include "scene/io/SaveState.h"
#include "platform/SystemVersion.h"
#include "platform/TerminationSignals.h"
#include "qml/QmlInterface.h"

namespace {

constexpr const char* kSingleInstanceMutexName = "de_halvaneLLC_apps_Orbex";
constexpr std::uint8_t kDefaultLogLevel = 4;

void applyBrandingNames()
{
    const BrandingProvider* branding = BrandingProvider::instance();
    QCoreApplication::setOrganizationName(branding->organizationName());
    QCoreApplication::setApplicationName(branding->appName());
    QCoreApplication::setOrganizationDomain(branding->organizationDomainName());
    QCoreApplication::setApplicationVersion(appVersionString());
}

QSplashScreen* showSplash()
{
    auto* splash = new QSplashScreen(QPixmap(QStringLiteral(":/images/splash.png")), Qt::WindowStaysOnTopHint);
    splash->show();
    splash->showMessage(QObject::tr("Loading..."), Qt::AlignLeft | Qt::AlignTop, Qt::white);
    return splash;
}

void installSavedLanguage(LanguageOptions& languages, QTranslator& translator)
{
    if (languages.getSavedLanguageCode() == QLatin1String("en_US"))
        return;
    // A missing translation file leaves an installed translator that
    // translates nothing: the interface stays in English.
    [[maybe_unused]] const bool loaded = translator.load(languages.getSavedLanguageQMFilePath());
    QCoreApplication::installTranslator(&translator);
}

bool isOwnWindowTitle(const QString& title)
{
    return !title.isEmpty() && (title == QLatin1String("Orbex") || title == BrandingProvider::instance()->appName());
}

// Brings the program's main window forward, for another instance started by
// the user.
void raiseOwnWindows()
{
    Tlog::line() << "Another start of Orbex asked for the window: raising it." << std::endl;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (!window->isVisible() || !isOwnWindowTitle(window->title()))
            continue;
        if (window->windowState() & Qt::WindowMinimized)
            window->showNormal();
        window->raise();
        window->requestActivate();
    }
}

// How long a second instance waits for the running one to take its request.
constexpr std::chrono::milliseconds kHandOverTimeout{10000};

// A second instance asks the running one to come forward and hands it the
// scan file named as its only argument (made absolute: the running instance
// works in another folder). The exit status is 0 only when everything asked
// was done: the running instance took the request, and every argument was
// handed over (a lone existing scan file; nothing else can be). The reason
// for a failure goes to the standard error stream, as this instance has no
// window and no log of its own.
int handOverToRunningInstance(int argc, char** argv)
{
    try {
        std::string scanPath;
        bool withScan = false;
        if (argc == 2 && isOpenableScanFileName(QString::fromLocal8Bit(argv[1]))) {
            const QFileInfo scan(QString::fromLocal8Bit(argv[1]));
            if (scan.isFile()) {
                scanPath = scan.absoluteFilePath().toStdString();
                withScan = true;
            } else {
                std::fprintf(stderr, "Orbex: %s is not an existing file.\n", argv[1]);
            }
        }
        const bool argumentsUnused = argc > 1 && !withScan;
        if (argumentsUnused)
            std::fprintf(stderr, "Orbex is already running: only a single existing scan file can be handed to it; "
                                 "the arguments of this start were not used.\n");
        WindowsInterprocCommunication channel(false);
        std::string refusal;
        if (!channel.handOverToRunningInstance(withScan ? &scanPath : nullptr, kHandOverTimeout, &refusal)) {
            if (!refusal.empty())
                std::fprintf(stderr, "Orbex is already running, but cannot open %s now: %s.\n", scanPath.c_str(),
                             refusal.c_str());
            else
                std::fprintf(stderr, "Orbex is already running, but did not take the request%s.\n",
                             withScan ? " to open the scan file" : " to come forward");
            return 1;
        }
        return argumentsUnused ? 1 : 0;
    } catch (...) {
        std::fprintf(stderr, "Orbex is already running; the request could not be handed over.\n");
        return 1;
    }
}

void openLogFile()
{
    try {
        const std::string path = logFilePath();
        if (!Tlog::instance().openFile(path))
            throw std::runtime_error("Could not open log file");
    } catch (const std::runtime_error& caught) {
        Tlog::line().markError() << "Could not open log file. " << caught.what() << std::endl;
    }
}

void writeStartBanners()
{
    Tlog::line() << "-------------------------------------" << std::endl;
    Tlog::line() << "----------- ORBEX STARTED -----------" << std::endl;
    Tlog::line() << "System: " << QSysInfo::prettyProductName().toStdString() << std::endl;
    Tlog::line() << "Time: "
                 << QDateTime::currentDateTime().toString(QStringLiteral("ddd yyyy/MM/dd HH:mm:ss t")).toStdString()
                 << std::endl;
}

void writeVersionLines(SafeGuiApplication& application)
{
    Tlog::line() << "Version: Orbex " << application.getApplicationVersion().toStdString() << " ["
                 << "QT " << qVersion() << ", "
                 << "Boost " << "1_63" << ", "
                 << "CryptoPP " << 840 << ", "
                 << "CVD " << 0 << "." << 8 << ", "
                 << "Eigen " << 3 << "." << 1 << "]" << std::endl;
    Tlog::line() << "Branding: " << QCoreApplication::organizationName().toStdString() << " "
                 << QCoreApplication::applicationName().toStdString() << std::endl;
}

// Roboto has no Chinese or Japanese glyphs: fontconfig's fallback draws them,
// and would draw the Han characters that Chinese and Japanese share in the
// regional form of whichever CJK face it ranks first. The interface language
// names the form (the faces of Debian's Noto CJK package); a face that is not
// installed leaves the fallback as it was.
QString cjkFaceFor(const QString& languageCode)
{
    if (languageCode == QLatin1String("zh_CN"))
        return QStringLiteral("Noto Sans CJK SC");
    if (languageCode == QLatin1String("ja_JP"))
        return QStringLiteral("Noto Sans CJK JP");
    return {};
}

void setApplicationFont(const QString& languageCode)
{
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/resources/Roboto-Regular.ttf"));
    if (id < 0) {
        Tlog::line().markError() << "Could not add the application font, id " << id << std::endl;
        return;
    }
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        Tlog::line().markError() << "The application font has no family, id " << id << std::endl;
        return;
    }
    QGuiApplication::setFont(QFont(families.first(), -1, -1, false));
    Tlog::line() << "Set App font: " << families.first().toStdString() << std::endl;
    const QString cjkFace = cjkFaceFor(languageCode);
    if (!cjkFace.isEmpty()) {
        QFont::insertSubstitution(families.first(), cjkFace);
        Tlog::line() << "Chinese and Japanese glyphs from " << cjkFace.toStdString() << std::endl;
    }
}

// Applies the first argument; returns the log level it asks for.
std::uint8_t applyCommandLine(const QStringList& arguments)
{
    const QString* first = arguments.size() > 1 ? &arguments.at(1) : nullptr;
    const CommandLineChoice choice = interpretFirstArgument(first);
    switch (choice.kind) {
    case CommandLineChoice::Kind::None:
    case CommandLineChoice::Kind::LogLevel:
        break;
    case CommandLineChoice::Kind::AutoLoad:
        applyAutoLoadArgument(*first, true);
        break;
    case CommandLineChoice::Kind::AutoLoadOther:
        applyAutoLoadArgument(*first, false);
        break;
    case CommandLineChoice::Kind::BadLogLevel:
        Tlog::line().markError() << "Log level must be one decimal digit: " << first->toStdString() << std::endl;
        break;
    case CommandLineChoice::Kind::PreferredSensor:
        qDebug() << "Sensor set on App startup: " + *first;
        QSettings().setValue(QStringLiteral("testing/preferredSensor"), *first);
        break;
    }
    return choice.logLevel;
}

void listCameraDrivers(QmlReadOnlyList& list)
{
    // The camera-driver registry's names, in its order, one listChanged per
    // name.
    for (const std::string& name : cameraDrivers::CameraDriverRegistry::instance().registeredDriverNames()) {
        list.list.append(QString::fromStdString(name));
        emit list.listChanged();
    }
}

// Turns a termination request of the session (SIGTERM, SIGHUP, SIGINT) into
// an orderly end of the event loop: the windows are closed as the user would
// close them, then the loop quits.
void quitOnTerminationRequest(QObject& context)
{
    const int fd = platform::terminationSignalPipe();
    if (fd < 0)
        return;
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, &context);
    QObject::connect(notifier, &QSocketNotifier::activated, &context, [fd] {
        platform::drainTerminationSignalPipe(fd);
        Tlog::line() << "Termination requested." << std::endl;
        for (QWindow* window : QGuiApplication::topLevelWindows())
            window->close();
        QCoreApplication::quit();
    });
}

// The running instance's end of the single-instance channel, made by the
// engine bridge's root item when QML creates it: the root item relays
// handed-over scan files to the interface, and a raise request brings the
// window forward here.
void installSingleInstanceListener(QObject& context)
{
    QPointer<QObject> guardedContext(&context);
    HvApiItem::setIpcChannelMaker([guardedContext](HvApiItem& item) -> std::shared_ptr<QObject> {
        auto channel = std::make_shared<WindowsInterprocCommunication>(true);
        // The item owns the channel: it outlives the listener.
        channel->setFileLoadCheck([&item] { return item.handedOverScanRefusal(); });
        if (guardedContext)
            QObject::connect(channel.get(), &WindowsInterprocCommunication::requestRaiseWindowReceived,
                             guardedContext.data(), &raiseOwnWindows);
        return channel;
    });
}

} // namespace

void createEngineGlobalState()
{
    GSGlobals::instance();
}

CommandLineChoice interpretFirstArgument(const QString* argument)
{
    CommandLineChoice choice;
    if (argument == nullptr)
        return choice;
    if (argument->endsWith(nativeFileExtensionWithDot(), Qt::CaseInsensitive)) {
        choice.kind = CommandLineChoice::Kind::AutoLoad;
    } else if (isOpenableScanFileName(*argument)) {
        // A scan file of another type is opened too, never taken for a sensor name.
        choice.kind = CommandLineChoice::Kind::AutoLoadOther;
    } else if (argument->size() == 5 && argument->startsWith(QLatin1String("-log"))) {
        const QChar digit = argument->at(4);
        if (digit >= QLatin1Char('0') && digit <= QLatin1Char('9')) {
            choice.kind = CommandLineChoice::Kind::LogLevel;
            choice.logLevel = static_cast<std::uint8_t>(digit.unicode() - '0');
        } else {
            choice.kind = CommandLineChoice::Kind::BadLogLevel;
        }
    } else {
        choice.kind = CommandLineChoice::Kind::PreferredSensor;
    }
    return choice;
}

bool applyAutoLoadArgument(const QString& path, bool checkExtension)
{
    if (checkExtension && !path.endsWith(nativeFileExtensionWithDot(), Qt::CaseInsensitive)) {
        Tlog::line().markError() << "Auto load file has wrong format: " << path.toStdString() << std::endl;
        return false;
    }
    if (setAutoLoadFile(path)) {
        Tlog::line() << "Have set " << path.toStdString() << " as auto-load file." << std::endl;
        return true;
    }
    Tlog::line().markError() << "Auto load file could not be set: " << path.toStdString() << std::endl;
    qDebug() << "Error: Auto load file could not be set: " + path;
    return false;
}

// Saves and exports killed half-way leave their temporary files beside the
// target; those of our folders go before the gallery lists them.
void removeTemporariesOfKilledWrites()
{
    const QString data = QDir::cleanPath(dataFolder());
    for (const QString& folder : {data, QDir::cleanPath(data + "/../Autosave")}) {
        const std::size_t removed = platform::removeStaleCrashSafeTemporaries(QFile::encodeName(folder).toStdString());
        if (removed > 0)
            Tlog::line() << "Removed " << removed << " temporary file(s) of interrupted saves in "
                         << folder.toStdString() << "." << std::endl;
    }
}

int runOrbex(int argc, char** argv)
{
    // Before any thread starts, so that every thread shares the few heaps.
    platform::keepLargeBuffersInHeap();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, true);
    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling, true);
    applyBrandingNames();
    logHostSystemData(5, QSysInfo::prettyProductName().toStdString(),
                      ("Orbex Version " + appVersionString()).toStdString());

    auto application = std::make_unique<SafeGuiApplication>(argc, argv);
    registerExceptionReceiver(application.get());
    quitOnTerminationRequest(*application);
    registerQmlResourceTrees();

    std::unique_ptr<QSplashScreen> splash(showSplash());
    setAppVersionNumber(versionNumberOf(4, 1, 10));

    auto languages = std::make_unique<LanguageOptions>();
    auto translator = std::make_unique<QTranslator>();
    installSavedLanguage(*languages, *translator);
    installCrashFilter();
    qputenv("QT_DISABLE_SHADER_DISK_CACHE", "1");

    platform::SingleInstanceLock::Outcome instance = platform::SingleInstanceLock::Outcome::Unavailable;
    auto singleInstanceLock = platform::SingleInstanceLock::tryAcquire(kSingleInstanceMutexName, instance);
    if (instance == platform::SingleInstanceLock::Outcome::AlreadyHeld) {
        const int status = handOverToRunningInstance(argc, argv);
        translator.reset();
        languages.reset();
        splash.reset();
        application.reset();
        return status;
    }

    cameraDrivers::driverMinOsVersionByName.hostOsMajorVersion = platform::operatingSystemMajorVersion();
    createEngineGlobalState();
    openLogFile();
    writeStartBanners();
    // The journal stays off until something enables it; the QML side asks it
    // whether a replay is due.
    auto saveState = std::make_unique<SaveState>();
    Tlog::line() << "Save state disabled." << std::endl;

    auto cameraDriverList = std::make_unique<QmlReadOnlyList>();
    listCameraDrivers(*cameraDriverList);
    writeVersionLines(*application);
    setApplicationFont(languages->getSavedLanguageCode());
    // The language in effect until the next start, whatever the user picks
    // meanwhile: QML formats dates and lays out labels for it.
    const QString interfaceLanguage = languages->getSavedLanguageCode();
    QQuickStyle::setStyle(QStringLiteral("Material"));

    auto arguments = std::make_unique<QStringList>(QCoreApplication::arguments());
    const std::uint8_t level = applyCommandLine(*arguments);
    Tlog::instance().setLevel(level);
    Tlog::instance().unconditionalStatement() << "Log level " << static_cast<int>(level) << "/" << 2 << std::endl;

    removeTemporariesOfKilledWrites();
    // The gallery's list of the scans in the data folder, ordered by name.
    auto* fileList = new HvFileListModel(application.get(), dataFolder());
    fileList->refreshDirectory();
    auto* fileListSorter = new FileListSortProxyModel(application.get());
    fileListSorter->setSourceModel(fileList);
    fileListSorter->sort(0, Qt::AscendingOrder);
    calibrationsFolder();
    auto* qmlLog = new QMLTLogInterface(application.get());
    auto* analytics = new QMLGAInterface(application.get());
    languages.reset();

    registerQmlTypesAndMetaTypes();
    registerQmlInterfaceTypes();

    auto engine = std::make_unique<QQmlApplicationEngine>();
    engine->setUiLanguage(interfaceLanguage);
    auto warningsHandler = std::make_unique<QMLWarningsHandler>();
    QObject::connect(engine.get(), &QQmlEngine::warnings, warningsHandler.get(), &logQmlWarnings);
    auto screenCapture = std::make_unique<ScreenCapture>(engine.get());
    publishEngineObjects(*engine, {application.get(), cameraDriverList.get(), qmlLog, analytics, screenCapture.get(),
                                   saveState.get(), fileList, fileListSorter});
    installSingleInstanceListener(*application);
    engine->load(QUrl(QStringLiteral("qrc:///main.qml")));

    splash->close();
    splash.reset();
    const int result = application->exec();

    // The engine context (thread pools and engine global state) ends first,
    // once nothing uses it any more: the camera stopped, the engine thread's
    // queue run.
    HvApiItem::bringAllEnginesToRest();
    shutdownEngine();
    Tlog::line() << "----------- ORBEX SHUT DOWN -----------" << std::endl;
    warningsHandler.reset();
    engine.reset();
    // A context object of the engine: it goes after the engine, whose bindings
    // may still reach it while the object tree is torn down.
    screenCapture.reset();
    // Stops the statistics sender (waiting a bounded time for a post in progress).
    delete analytics;
    // Deleted only once the QML engine is gone: bindings that run while the
    // object tree is torn down may still ask the "branding" context object.
    BrandingProvider::destroyInstance();
    delete qmlLog;
    arguments.reset();
    cameraDriverList.reset();
    // Closes the journal with its end marker: a clean exit replays nothing.
    saveState.reset();
    singleInstanceLock.reset();
    translator.reset();
    application.reset();
    return result;
}
