// QtTest's key helpers cast the application object to QApplication when the
// widgets module is linked (it is, through the shell library); the QML test
// program's application is a QGuiApplication, for which that cast is
// undefined behaviour. Their QGuiApplication form serves every window here.
#undef QT_WIDGETS_LIB

#include "app/tests/qmldoubles/TestDoubles.h"

#include <QBuffer>
#include <QColor>
#include <QImage>

#include "app/tests/qmldoubles/GnssSceneDouble.h"
#include "app/tests/qmldoubles/CoordSceneDouble.h"
#include "geo/StatePlaneInfo.h"
#include "ui/annotations/models/AnnotationClassFieldsModel.h"
#include "ui/annotations/models/AnnotationClassListModel.h"
#include "ui/geo/editor/HvFeatureCollectionItem.h"
#include "ui/geo/editor/SceneGnssDataModel.h"
#include "ui/geo/receiver/SerialCommGnss.h"

#include "ui/capture/CameraConnections.h"
#include "ui/capture/items/HvFramePreviewItem.h"
#include "ui/files/FileDialogHvModel.h"
#include "ui/files/FileListSortProxyModel.h"
#include "ui/files/HVFileUtils.h"
#include "ui/files/HvFileListModel.h"
#include "ui/files/QMLStandardPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtQml>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <cstdlib>

#include "app/ImagePainter.h"
#include "app/OsLicenseModel.h"
#include "core/Tlog.h"
#include "qml/QmlInterface.h"
#include "ui/design/workflow/DesignCompareHandler.h"
#include "app/tests/qmldoubles/RecordingDesignCompareHandler.h"
#include "ui/targets/QuinceListSortFilterModel.h"

namespace qmltest {

// Writes to the normal log, while log2 writes to the verbose one. Both add to the same lines_, so
// contains and count do not tell the two levels apart.
void TestLog::log1(const QString& text)
{
    Tlog::line() << "QML: " << text.toStdString() << std::endl;
    lines_.append(text);
    emit linesChanged();
}

void TestLog::log2(const QString& text)
{
    Tlog::verboseLine() << "QML: " << text.toStdString() << std::endl;
    lines_.append(text);
    emit linesChanged();
}

bool TestLog::contains(const QString& text) const
{
    return count(text) > 0;
}

// Counts lines, not occurrences: a line that holds the text twice counts once. The match is
// case-sensitive and may lie anywhere in the line.
int TestLog::count(const QString& text) const
{
    int found = 0;
    for (const QString& line : lines_) {
        if (line.contains(text)) {
            ++found;
        }
    }
    return found;
}

// Qt takes a plain function as message handler, which carries no object; record finds the one to
// append to through this pointer.
TestWarnings* TestWarnings::current_ = nullptr;

TestWarnings::TestWarnings(QObject* parent) : QObject(parent)
{
    current_ = this;
    install();
}

// Puts record in place as the process's message handler and remembers the one it replaced. It may
// be called repeatedly.
void TestWarnings::install()
{
    const QtMessageHandler prior = qInstallMessageHandler(&TestWarnings::record);
    // When record was already installed, Qt returns record itself. Storing that would make record
    // call itself without end, so the earlier previous_ is kept.
    if (prior != &TestWarnings::record)
        previous_ = prior;
}

void TestWarnings::clear()
{
    warnings_.clear();
    // Another handler may have been installed since the constructor ran; installing again makes
    // sure that warnings after the clear are recorded.
    install();
}

TestWarnings::~TestWarnings()
{
    // The earlier handler goes back first, so new messages no longer reach record when current_
    // becomes null.
    qInstallMessageHandler(previous_);
    current_ = nullptr;
}

void TestWarnings::record(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (current_ == nullptr)
        return;
    // Only messages of the warning type are kept. Every type is passed on below, so the usual
    // output does not lose anything.
    if (type == QtWarningMsg)
        current_->warnings_.append(message);
    if (current_->previous_ != nullptr)
        current_->previous_(type, context, message);
}

bool TestWarnings::contains(const QString& text) const
{
    return std::any_of(warnings_.begin(), warnings_.end(), [&](const QString& line) { return line.contains(text); });
}

void TestLog::clear()
{
    lines_.clear();
    emit linesChanged();
}

// Returns the file's lines joined without their line breaks: a file with the lines "ab" and "cd"
// gives "abcd". When the file cannot be opened, it emits error and returns a null string, which
// looks the same as an empty file to a caller that ignores the signal.
QString TestFileReader::read()
{
    QFile file(source_);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        emit error(QStringLiteral("Unable to open the file"));
        return QString();
    }
    QTextStream stream(&file);
    if (!codec_.isEmpty()) {
        // The codec has to be set before the first line is read, since it decides how the bytes
        // are decoded.
        stream.setCodec(codec_.toLatin1().constData());
    }
    QString joined;
    while (!stream.atEnd()) {
        joined += stream.readLine();
    }
    return joined;
}

namespace {

struct Language {
    const char* code;
    const char* name;
    const char* file;
};

// The position in this table is the language index that QML sees. English must stay at index 0:
// getSavedLanguageIndex falls back to it, and getSavedLanguageQMFilePath gives no translation file
// for it.
const Language kLanguages[] = {
    {"en_US", "English", ""},
    {"de_DE", "German", ":/languages/translation_GERMAN.qm"},
    {"zh_CN", "Mandarin", ":/languages/translation_MANDARIN.qm"},
    {"ja_JP", "Japanese", ":/languages/translation_JAPANESE.qm"},
    {"it_IT", "Italian", ":/languages/translation_ITALIAN.qm"},
    {"es_ES", "Spanish", ":/languages/translation_SPANISH.qm"},
    {"fr_FR", "French", ":/languages/translation_FRENCH.qm"},
};

// Gives the table index of an exactly matching code, or -1 for an unknown one; each caller deals
// with the -1 in its own way.
int languageIndex(const QString& code)
{
    for (int i = 0; i < int(std::size(kLanguages)); ++i) {
        if (code == QLatin1String(kLanguages[i].code)) {
            return i;
        }
    }
    return -1;
}

} // namespace

QString TestLanguageOptions::getLanguageCodeName(int index) const
{
    return index >= 0 && index < int(std::size(kLanguages)) ? QString::fromLatin1(kLanguages[index].code) : QString();
}

QStringList TestLanguageOptions::getStringList() const
{
    QStringList names;
    for (const Language& language : kLanguages) {
        // The entry for German reads "German [de_DE]". The list keeps the table's order, so a row
        // picked in it can be passed to getLanguageCodeName.
        names << QStringLiteral("%1 [%2]").arg(QLatin1String(language.name), QLatin1String(language.code));
    }
    return names;
}

QString TestLanguageOptions::getSavedLanguageCode() const
{
    // The default QSettings finds its place through the organization and application names and the
    // path that prepareTestProcess sets. With nothing saved yet, the result is an empty string.
    return QSettings().value(QStringLiteral("InterfaceLanguage")).toString();
}

int TestLanguageOptions::getSavedLanguageIndex() const
{
    // An unknown code gives -1, which max turns into 0, so English is selected.
    return std::max(0, languageIndex(getSavedLanguageCode()));
}

QString TestLanguageOptions::getSavedLanguageQMFilePath() const
{
    const int index = languageIndex(getSavedLanguageCode());
    // The test is greater than 0, not at least 0: it leaves out both an unknown code (-1) and
    // English (0), the two cases that need no translator.
    return index > 0 ? QString::fromLatin1(kLanguages[index].file) : QString();
}

void TestLanguageOptions::changeSavedLanguageCode(const QString& code)
{
    // The code is stored without a look at the table, so an unknown one is saved as it is and
    // later read back as index 0. The value is written before the signal, so a listener that reads
    // the setting gets the new one.
    QSettings().setValue(QStringLiteral("InterfaceLanguage"), code);
    emit languageCodeChanged();
}

QStringList TestUnitOptions::getStringList() const
{
    return {QStringLiteral("Millimeter"), QStringLiteral("Centimeter"), QStringLiteral("Meter")};
}

QString TestUnitOptions::getUnitLongName(int index) const
{
    // QStringList::value gives an empty string for an index outside the list, so no range check is
    // needed here.
    return getStringList().value(index);
}

QString TestUnitOptions::getUnitShortName(int index) const
{
    static const QStringList shortNames = {QStringLiteral("mm"), QStringLiteral("cm"), QStringLiteral("m")};
    return shortNames.value(index);
}

double TestUnitOptions::getUnitScale(int index) const
{
    // Millimeters per unit, in the order of getStringList: index 1, the centimeter, gives 10. An
    // index out of range gives 1, which leaves a length unchanged.
    static const double scales[] = {1.0, 10.0, 1000.0};
    return index >= 0 && index < 3 ? scales[index] : 1.0;
}

TestTranslations::TestTranslations(QQmlEngine* engine, QObject* parent) : QObject(parent), engine_(engine) {}

TestTranslations::~TestTranslations()
{
    remove();
}

// Measures how long the event loop was kept from running: a timer ticks at a fixed interval, and
// the longest time between two ticks is kept. With a 10 ms interval, work that blocks the loop for
// 200 ms shows up as a gap of about 200.
EventLoopProbe::EventLoopProbe(QObject* parent) : QObject(parent), timer_(new QTimer(this))
{
    // Qt's default coarse timer may shift its ticks to save wakeups, which would blur the measured
    // gaps.
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, [this] {
        // restart returns the time since the last tick and begins the next measurement in one
        // step, so no time is lost between two gaps.
        longestGapMs_ = std::max(longestGapMs_, static_cast<int>(sinceLastTick_.restart()));
        ++ticks_;
    });
}

void EventLoopProbe::start(int intervalMs)
{
    ticks_ = 0;
    longestGapMs_ = 0;
    sinceLastTick_.start();
    timer_->start(intervalMs);
}

void EventLoopProbe::stop()
{
    timer_->stop();
    // The time since the last tick counts as well. A block that lasts right up to the stop has had
    // no tick after it and would otherwise go unnoticed.
    longestGapMs_ = std::max(longestGapMs_, static_cast<int>(sinceLastTick_.elapsed()));
}

void TestKeys::click(QObject* window, int key, int modifiers)
{
    // QML hands the window over as a plain QObject. Anything that is not a window, null included,
    // gives a warning and sends no key.
    auto* target = qobject_cast<QWindow*>(window);
    if (target == nullptr) {
        qWarning("testKeys.click: not a window");
        return;
    }
    // keyClick sends the press and the release to the window, which passes them to its focused
    // item. Key and modifiers arrive as integers because QML hands over enumeration values as
    // numbers.
    QTest::keyClick(target, static_cast<Qt::Key>(key), static_cast<Qt::KeyboardModifiers>(modifiers));
}

// Replaces the test translation that is in use with the one at qmPath and refreshes the texts on
// display. False means that the file could not be loaded.
bool TestTranslations::install(const QString& qmPath)
{
    // The old translation goes first, so at most one is installed at a time. After a failed load
    // none is left, and the interface shows its source texts.
    remove();
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(qmPath)) {
        return false;
    }
    QCoreApplication::installTranslator(translator.get());
    // installTranslator does not take ownership, so the translator must be kept here for as long
    // as it is installed. Moving the unique_ptr leaves the object at the address Qt was given.
    translator_ = std::move(translator);
    if (engine_) {
        // Installing a translator does not by itself update QML bindings that were already
        // evaluated; retranslate evaluates those that use translated strings again.
        engine_->retranslate();
    }
    return true;
}

void TestTranslations::remove()
{
    if (translator_) {
        // Qt still holds the bare pointer, so the translator is unregistered before it is deleted.
        // Without a translation installed, the method does nothing, and so install and the
        // destructor can call it freely.
        QCoreApplication::removeTranslator(translator_.get());
        translator_.reset();
        if (engine_) {
            engine_->retranslate();
        }
    }
}

// Serves the pages given to setPage, and map tiles, over HTTP from within the test's own event
// loop. Requests are answered only while that loop runs.
PageServer::PageServer(QObject* parent) : QObject(parent), server_(new QTcpServer(this))
{
    // Loopback only: the tests never serve anything to the network.
    if (!server_->listen(QHostAddress::LocalHost, 0)) {
        qFatal("The test page server cannot listen on the loopback interface");
    }
    // One newConnection signal may stand for several waiting clients, so the loop takes them until
    // none is left. Each socket deletes itself once its connection has ended.
    connect(server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

void PageServer::setPage(const QString& path, const QString& body)
{
    // Setting a path a second time replaces its page. The body is stored as UTF-8 bytes, matching
    // the charset that answer declares.
    pages_.insert(path, body.toUtf8());
}

QString PageServer::url(const QString& path) const
{
    // The system chose the port, because the constructor listens on port 0, so it has to be asked
    // for here. The path follows the port directly and must begin with a slash. It is filled in
    // last, so a percent escape in it is not taken for a place marker.
    return QStringLiteral("http://127.0.0.1:%1%2").arg(server_->serverPort()).arg(path);
}

void PageServer::answer(QTcpSocket* socket)
{
    const QByteArray request = socket->readAll();
    if (!request.contains("\r\n\r\n")) {
        return; // the rest of the head is still on its way
    }
    // Counts each answered request, tiles and unknown pages included; pathRequests_ splits the
    // same count by path.
    ++requestCount_;
    // The first line of the head, such as "GET /a.html HTTP/1.1", is split at the blanks, and its
    // second part is the path. A query string stays attached, so "/a.html?x=1" is a different key
    // from "/a.html".
    const QList<QByteArray> requestLine = request.left(request.indexOf("\r\n")).split(' ');
    const QString path = requestLine.size() >= 2 ? QString::fromUtf8(requestLine[1]) : QString();
    ++pathRequests_[path];
    // Tiles are recognized before the stored pages are searched, so a page set under such a path
    // would not be served.
    if (path.startsWith(QLatin1String("/tiles/")) && path.endsWith(QLatin1String(".png"))) {
        answerTile(socket);
        return;
    }
    const bool known = pages_.contains(path);
    const QByteArray body = known ? pages_.value(path) : QByteArray("not found");
    // The length counts the bytes of the encoded body, not its characters: a page that holds just
    // "ä" has length 2.
    QByteArray response = known ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n";
    response += "Content-Type: text/html; charset=utf-8\r\nConnection: close\r\nContent-Length: "
                + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    socket->write(response);
    // disconnectFromHost waits until the written data has been sent, so the answer is not cut off.
    // The head has announced the close.
    socket->disconnectFromHost();
}

// Map tiles for any z/x/y: plain 256-pixel squares, as a tile server sends.
void PageServer::answerTile(QTcpSocket* socket)
{
    ++tileRequests_;
    QImage tile(256, 256, QImage::Format_RGB32);
    tile.fill(QColor(200, 220, 200));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The image is encoded into png through the buffer, since the head needs the finished size
    // before the first byte goes out.
    tile.save(&buffer, "PNG");
    QByteArray response = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\nContent-Length: "
                          + QByteArray::number(png.size()) + "\r\n\r\n" + png;
    socket->write(response);
    socket->disconnectFromHost();
}

// Reports a sensor as plugged in, without a device, by calling the model's own handler directly;
// the model has dealt with the event when this returns. An object that is not a CameraConnections
// is ignored.
void TestSensorEvents::connectDevice(QObject* model, int vendorId, int productId, const QString& path,
                                     const QString& serial)
{
    auto* connections = qobject_cast<CameraConnections*>(model);
    if (connections == nullptr)
        return;
    DeviceConnectionEvent event;
    event.connected = 1;
    event.vendorId = vendorId;
    event.productId = productId;
    event.devicePath = path.toStdString();
    event.serial = serial.toStdString();
    connections->onDeviceConnectionChanged(event);
}

TestTabletCamera& TestTabletCamera::instance()
{
    static auto* camera = new TestTabletCamera; // lives as long as the items that call it
    return *camera;
}

// Sets the counters and the recorded arguments back for the next test; -1 means that no preview
// has been started yet. The list of resolutions and the installed photo callback are left as they
// are.
void TestTabletCamera::reset()
{
    starts_ = photos_ = 0;
    lastStartResolutionIndex_ = -1;
    lastPhotoPath_.clear();
    photoSucceeds_ = true;
}

// Builds the table of functions through which the preview item reaches its camera. Each done
// callback is called before the function returns, so a test needs no waiting. Several entries
// capture this, so the camera must outlive every copy of the table; instance never deletes it.
LumigrabFunctions TestTabletCamera::functions()
{
    LumigrabFunctions f;
    f.initialize = [](bool, const std::function<void(bool)>& done) { done(true); };
    f.getDeviceList = [](std::vector<LumiqDeviceEntry>* out) {
        out->clear();
        out->push_back({L"Front Camera", L"", L"front", 0, 0, 1});
        return true;
    };
    f.getResolutionList = [this](int, const std::function<void(std::vector<Lumigrab::LumiqResolution>)>& done) {
        std::vector<Lumigrab::LumiqResolution> list;
        for (const QString& text : resolutions_) {
            // Each resolution is a text of two numbers: "1280,720" becomes 1280 and 720. A missing
            // or unreadable number becomes 0.
            const QStringList parts = text.split(QLatin1Char(','));
            list.push_back({static_cast<unsigned>(parts.value(0).toUInt()), static_cast<unsigned>(parts.value(1).toUInt())});
        }
        done(list);
    };
    f.startPreview = [this](int, int index, const std::function<void(bool)>& done) {
        ++starts_;
        // The index is only recorded, not checked against the list, so a test can see exactly what
        // the item asked for.
        lastStartResolutionIndex_ = index;
        done(true);
    };
    f.changeResolution = [](int, const std::function<void(bool)>& done) { done(true); };
    f.getPreviewWidth = [] { return 640; };
    f.getPreviewHeight = [] { return 480; };
    f.installPreviewFrameCallback = [](const auto&) {};
    f.installTakePhotoCallback = [this](const auto& callback) { photoCallback_ = callback; };
    f.takePhoto = [this](std::wstring folder, std::wstring name, bool) {
        ++photos_;
        // The path is recorded before the callback runs, and for a failing photo as well, so a
        // handler can already compare it. This function writes no file; it only reports
        // photoSucceeds_ with the path.
        lastPhotoPath_ = QString::fromStdWString(folder) + QLatin1Char('/') + QString::fromStdWString(name);
        if (photoCallback_)
            photoCallback_(photoSucceeds_, folder + L"/" + name);
    };
    f.removeAllCallback = [] {};
    f.deInitCamera = [] {};
    f.getLastErrorMsg = [] { return L"scripted camera"; };
    return f;
}

// Makes the C++ types known to QML under the names and the module that the pages import. Where a
// test class stands in, as TestFileReader does for QmlFileReader, the page needs no change.
void registerTestTypes()
{
    registerQmlInterfaceTypes();
    qmlRegisterType<TestFileReader>("Halvane", 1, 0, "QmlFileReader");
    qmlRegisterType<TestLanguageOptions>("Halvane", 1, 0, "LanguageOptions");
    qmlRegisterType<TestUnitOptions>("Halvane", 1, 0, "UnitOptions");
    qmlRegisterType<TestSystemInfo>("Halvane", 1, 0, "SystemInfo");
    // The real notice model: the pages are tested on the notices this build ships.
    qmlRegisterType<OsLicenseModel>("Halvane", 1, 0, "OsLicenseModel");
    // The real sensor connection model, fed by "sensorEvents".
    qmlRegisterType<CameraConnections>("Halvane", 1, 0, "CameraConnections");
    // The camera screens: the real preview items, the built-in one over the
    // scripted camera.
    qmlRegisterType<HvFramePreviewItem>("Halvane", 1, 0, "HvFramePreviewItem");
    qmlRegisterType<TestLumiqPreviewItem>("Halvane", 1, 0, "HvLumiqPreviewItem");
    // The real GNSS receiver and fix model: the map and its pane are tested on them.
    qmlRegisterType<SerialCommGnss>("Halvane", 1, 0, "SerialCommGnss");
    qmlRegisterType<SceneGnssDataModel>("Halvane", 1, 0, "SceneGnssDataModel");
    // The real file browser of the in-app file dialog.
    qmlRegisterType<FileDialogHvModel>("Halvane", 1, 0, "FileDialogHvModel");
    // The design-compare overlay's workflow, on views that show no scene:
    // the real handler, recording the start and the chosen design file.
    qmlRegisterType<RecordingDesignCompareHandler>("Halvane", 1, 0, "DesignCompareHandler");
    // The real coordinate-system editor item (its enumerations name the
    // editor state) and state-plane object; "coordScenes" binds items to scenes.
    qmlRegisterType<HvFeatureCollectionItem>("Halvane", 1, 0, "HvFeatureCollectionItem");
    qmlRegisterType<StatePlaneInfo>("Halvane", 1, 0, "StatePlaneInfo");
    qmlRegisterType<TimerInfoPackage>("Halvane", 1, 0, "TimerInfoPackage");
    // The real annotation class models: the class dialog is tested on them.
    qmlRegisterType<AnnotationClassListModel>("Halvane", 1, 0, "AnnotationClassListModel");
    qmlRegisterType<AnnotationClassFieldsModel>("Halvane", 1, 0, "AnnotationClassFieldsModel");
    // These register enumerations only: QML can read their values, but an attempt to create an
    // object fails with the text given.
    qmlRegisterUncreatableMetaObject(AnnotationType::staticMetaObject, "Halvane", 1, 0, "AnnotationType",
                                     QStringLiteral("an enumeration only"));
    qmlRegisterUncreatableMetaObject(AnnotationFieldType::staticMetaObject, "Halvane", 1, 0, "AnnotationFieldType",
                                     QStringLiteral("an enumeration only"));
    // The key-frame grid's real filter over the key-frame images it is given.
    qmlRegisterType<QuinceListSortFilterModel>("Halvane", 1, 0, "QuinceListSortFilterModel");
    // The key-frame magnifier's real painter of the sections it is handed.
    qmlRegisterType<ImagePainter>("Halvane", 1, 0, "ImagePainter");
}

// Gives the engine's root context the global names that the pages and tests use. It should run
// before a page is loaded, since bindings look these names up as they are evaluated.
// setContextProperty takes no ownership, so the objects made here have the engine as parent and
// are deleted with it.
void installContextObjects(QQmlEngine* engine)
{
    QQmlContext* context = engine->rootContext();
    context->setContextProperty(QStringLiteral("tlog"), new TestLog(engine));
    context->setContextProperty(QStringLiteral("branding"), new TestBranding(engine));
    context->setContextProperty(QStringLiteral("rootQGuiApp"), new TestApplication(engine));
    context->setContextProperty(QStringLiteral("isReleaseBuild"), false);
    context->setContextProperty(QStringLiteral("registeredCamDriverList"), new TestDriverList(engine));
    context->setContextProperty(QStringLiteral("testTranslations"), new TestTranslations(engine, engine));
    context->setContextProperty(QStringLiteral("pageServer"), new PageServer(engine));
    context->setContextProperty(QStringLiteral("gnssScenes"), new GnssScenes(engine));
    context->setContextProperty(QStringLiteral("coordScenes"), new CoordScenes(engine));
    context->setContextProperty(QStringLiteral("testKeys"), new TestKeys(engine));
    context->setContextProperty(QStringLiteral("variantProbe"), new VariantProbe(engine));
    context->setContextProperty(QStringLiteral("eventLoopProbe"), new EventLoopProbe(engine));
    context->setContextProperty(QStringLiteral("sensorEvents"), new TestSensorEvents(engine));
    context->setContextProperty(QStringLiteral("StandardPaths"), new QMLStandardPaths(engine));
    context->setContextProperty(QStringLiteral("fileUtils"), new HVFileUtils(engine));
    // The gallery lists an empty folder of its own.
    static QTemporaryDir scanFolder;
    auto* fileList = new HvFileListModel(engine, scanFolder.path());
    auto* fileListSorter = new FileListSortProxyModel(engine);
    fileListSorter->setSourceModel(fileList);
    fileListSorter->sort(0, Qt::AscendingOrder);
    context->setContextProperty(QStringLiteral("fileList"), fileList);
    context->setContextProperty(QStringLiteral("fileListSorter"), fileListSorter);
    // Creating this object installs the message handler, so warnings are recorded from here on.
    context->setContextProperty(QStringLiteral("testWarnings"), new TestWarnings(engine));
    // The one camera of the process, not a child of the engine: what it has recorded carries over
    // to the next engine until reset is called.
    context->setContextProperty(QStringLiteral("testTabletCamera"), &TestTabletCamera::instance());
}

// Must run before the application object is made and before the first QSettings is used, because
// both rely on what is set here.
void prepareTestProcess()
{
    // One settings folder per test process, removed at exit; the settings of
    // the user who runs the tests are never touched. The cache goes there
    // too: map tiles cached by an earlier run would otherwise be drawn
    // without asking the test's tile server.
    static QTemporaryDir settingsHome(QDir::tempPath() + QStringLiteral("/orbex-qml-tests-XXXXXX"));
    qputenv("XDG_CONFIG_HOME", settingsHome.path().toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (settingsHome.path() + QStringLiteral("/cache")).toLocal8Bit());
    // setPath affects only QSettings objects created afterwards; one made earlier would keep using
    // the user's folder.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsHome.path());
    // A QSettings made without arguments takes its file from these two names, as the language
    // settings above do.
    QCoreApplication::setOrganizationName(QStringLiteral("OrbexTests"));
    QCoreApplication::setApplicationName(QStringLiteral("QmlTests"));
    registerQmlResourceTrees();
    registerTestTypes();
}

} // namespace qmltest
