#pragma once

// Stand-ins for the shell's context objects and QML types, for the interface's
// own tests only. They behave like the real objects as far as the interface
// relies on them and record what the interface asked of them.

#include <QHash>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QPointer>
#include <QStringList>
#include <QTranslator>
#include <QVariantList>

#include "ui/capture/items/HvLumiqPreviewItem.h"

#include <memory>

class QQmlEngine;
class QTcpServer;
class QTcpSocket;

namespace qmltest {

// "tlog": records every line and also writes it to the process log.
class TestLog : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList lines READ lines NOTIFY linesChanged)
public:
    using QObject::QObject;
    Q_INVOKABLE void log1(const QString& text);
    Q_INVOKABLE void log2(const QString& text);
    Q_INVOKABLE bool contains(const QString& text) const;
    Q_INVOKABLE int count(const QString& text) const;
    Q_INVOKABLE void clear();
    QStringList lines() const { return lines_; }
signals:
    void linesChanged();
private:
    QStringList lines_;
};

// "testWarnings": the warnings Qt and the QML engine wrote since the last
// clear (a missing document, a failed binding), still passed on to the log.
class TestWarnings : public QObject {
    Q_OBJECT
public:
    explicit TestWarnings(QObject* parent = nullptr);
    ~TestWarnings() override;
    Q_INVOKABLE bool contains(const QString& text) const;
    // Also takes the messages again: the test framework installs its own
    // handler when the test cases start, after this object was made.
    Q_INVOKABLE void clear();
private:
    void install();
    static void record(QtMsgType type, const QMessageLogContext& context, const QString& message);
    static TestWarnings* current_;
    QtMessageHandler previous_ = nullptr;
    QStringList warnings_;
};

// "branding": the product's names and a version the tests can set.
class TestBranding : public QObject {
    Q_OBJECT
    Q_PROPERTY(int major MEMBER major_)
    Q_PROPERTY(int minor MEMBER minor_)
    Q_PROPERTY(int revision MEMBER revision_)
public:
    using QObject::QObject;
    Q_INVOKABLE QString appName() const { return QStringLiteral("Orbex"); }
    Q_INVOKABLE QString nativeFileExtension() const { return QStringLiteral("hv"); }
    Q_INVOKABLE QString nativeFileExtensionName() const { return QStringLiteral("Orbex Scan"); }
    Q_INVOKABLE QString freeVersionFileExtension() const { return QStringLiteral("hvx"); }
    Q_INVOKABLE QString freeVersionFileExtensionName() const { return QStringLiteral("Orbex Light Scan"); }
    Q_INVOKABLE int getMajorVersion() const { return major_; }
    Q_INVOKABLE int getMinorVersion() const { return minor_; }
    Q_INVOKABLE int getRevisionVersion() const { return revision_; }
    Q_INVOKABLE QString smallIconImageSource() const { return QStringLiteral("qrc:/images/orbexicon.png"); }
    Q_INVOKABLE QString eulaSource() const { return QStringLiteral(":/eula.html"); }
private:
    int major_ = 2;
    int minor_ = 3;
    int revision_ = 10;
};

// "rootQGuiApp": the application object's exception signal and quit().
class TestApplication : public QObject {
    Q_OBJECT
    Q_PROPERTY(int quitCalls MEMBER quitCalls_)
public:
    using QObject::QObject;
    Q_INVOKABLE void quit() { ++quitCalls_; }
    Q_INVOKABLE QString getApplicationVersion() const { return QStringLiteral("2.3.10 (test)"); }
    Q_INVOKABLE void raiseException(const QString& message) { emit exception(message); }
signals:
    void exception(const QString& message);
private:
    int quitCalls_ = 0;
};

// QML type "QmlFileReader": reads a resource or file as UTF-8, lines joined.
class TestFileReader : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString source MEMBER source_)
    Q_PROPERTY(QString codec MEMBER codec_)
public:
    using QObject::QObject;
    Q_INVOKABLE QString read();
signals:
    void error(const QString& message);
private:
    QString source_;
    QString codec_;
};

// QML type "LanguageOptions": the seven interface languages and the saved
// choice under "InterfaceLanguage".
class TestLanguageOptions : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString languageCode READ getSavedLanguageCode NOTIFY languageCodeChanged)
public:
    using QObject::QObject;
    Q_INVOKABLE QString getLanguageCodeName(int index) const;
    Q_INVOKABLE QStringList getStringList() const;
    Q_INVOKABLE QString getSavedLanguageCode() const;
    Q_INVOKABLE int getSavedLanguageIndex() const;
    Q_INVOKABLE QString getSavedLanguageQMFilePath() const;
    Q_INVOKABLE void changeSavedLanguageCode(const QString& code);
signals:
    void languageCodeChanged();
};

// QML type "UnitOptions": millimetres, centimetres, metres.
class TestUnitOptions : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE QStringList getStringList() const;
    Q_INVOKABLE QString getUnitLongName(int index) const;
    Q_INVOKABLE QString getUnitShortName(int index) const;
    Q_INVOKABLE double getUnitScale(int index) const;
};

// QML type "SystemInfo": a host that allows a set number of key frames.
class TestSystemInfo : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE int hostDeviceLimitNumFrames() const { return 100; }
};

// "registeredCamDriverList": camera-driver names set by the test.
class TestDriverList : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList list MEMBER list_ NOTIFY listChanged)
public:
    using QObject::QObject;
    Q_INVOKABLE QString itemString(int index) const { return list_.value(index); }
signals:
    void listChanged();
private:
    QStringList list_;
};

// "sensorEvents": hands device events to the sensor connection model, as the
// USB discovery does in the program.
class TestSensorEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE void connectDevice(QObject* model, int vendorId, int productId, const QString& path,
                                   const QString& serial);
};

// "testTranslations": installs a compiled translation and retranslates.
class TestTranslations : public QObject {
    Q_OBJECT
public:
    explicit TestTranslations(QQmlEngine* engine, QObject* parent = nullptr);
    ~TestTranslations() override;
    Q_INVOKABLE bool install(const QString& qmPath);
    Q_INVOKABLE void remove();
private:
    QPointer<QQmlEngine> engine_;
    std::unique_ptr<QTranslator> translator_;
};

// "testKeys": key presses sent to a given window (the application window
// the harness loads is not the test case's own window).
class TestKeys : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE void click(QObject* window, int key, int modifiers = 0);
};

// "eventLoopProbe": a precise timer that records the longest time the
// event loop went without running it.
class EventLoopProbe : public QObject {
    Q_OBJECT
    Q_PROPERTY(int ticks READ ticks)
    Q_PROPERTY(int longestGapMs READ longestGapMs)
public:
    explicit EventLoopProbe(QObject* parent = nullptr);
    Q_INVOKABLE void start(int intervalMs);
    Q_INVOKABLE void stop();
    int ticks() const { return ticks_; }
    int longestGapMs() const { return longestGapMs_; }
private:
    QTimer* timer_;
    QElapsedTimer sinceLastTick_;
    int ticks_ = 0;
    int longestGapMs_ = 0;
};

// "pageServer": a web server on the loopback interface that answers GET
// requests with pages set by the test (404 for others).
class PageServer : public QObject {
    Q_OBJECT
    Q_PROPERTY(int requestCount READ requestCount)
    // Map tiles answered under "/tiles/": any z/x/y.png.
    Q_PROPERTY(int tileRequests READ tileRequests)
public:
    explicit PageServer(QObject* parent = nullptr);
    Q_INVOKABLE void setPage(const QString& path, const QString& body);
    Q_INVOKABLE QString url(const QString& path) const;
    int requestCount() const { return requestCount_; }
    int tileRequests() const { return tileRequests_; }
    // Requests for one path so far.
    Q_INVOKABLE int requestsFor(const QString& path) const { return pathRequests_.value(path); }
private:
    void answer(QTcpSocket* socket);
    void answerTile(QTcpSocket* socket);
    QTcpServer* server_;
    QHash<QString, QByteArray> pages_;
    int requestCount_ = 0;
    int tileRequests_ = 0;
    QHash<QString, int> pathRequests_;
};

// "testTabletCamera": the scripted built-in camera behind every
// "HvLumiqPreviewItem" the tests create. It answers at once (the answers still
// reach the items through the event loop) and records what it was asked.
class TestTabletCamera : public QObject {
    Q_OBJECT
    // Sizes offered, as "width,height" texts.
    Q_PROPERTY(QStringList resolutions MEMBER resolutions_)
    Q_PROPERTY(bool photoSucceeds MEMBER photoSucceeds_)
    Q_PROPERTY(int starts READ starts)
    Q_PROPERTY(int photos READ photos)
    Q_PROPERTY(QString lastPhotoPath READ lastPhotoPath)
    Q_PROPERTY(int lastStartResolutionIndex READ lastStartResolutionIndex)
public:
    using QObject::QObject;
    static TestTabletCamera& instance();
    LumigrabFunctions functions();
    Q_INVOKABLE void reset();
    int starts() const { return starts_; }
    int photos() const { return photos_; }
    QString lastPhotoPath() const { return lastPhotoPath_; }
    int lastStartResolutionIndex() const { return lastStartResolutionIndex_; }
private:
    QStringList resolutions_{QStringLiteral("640,480"), QStringLiteral("1280,720"), QStringLiteral("1920,1080")};
    bool photoSucceeds_ = true;
    int starts_ = 0;
    int photos_ = 0;
    int lastStartResolutionIndex_ = -1;
    QString lastPhotoPath_;
    std::function<void(bool, std::wstring)> photoCallback_;
};

// QML type "HvLumiqPreviewItem": the real item over the scripted camera.
class TestLumiqPreviewItem : public HvLumiqPreviewItem {
    Q_OBJECT
public:
    explicit TestLumiqPreviewItem(QQuickItem* parent = nullptr)
        : HvLumiqPreviewItem(TestTabletCamera::instance().functions(), parent)
    {
    }
};

// "variantProbe": a QML value as the models read it once it reaches C++.
class VariantProbe : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The value read as a list of numbers, as a model reads a lat/long
    // field; empty when it is no list (a vector, say) or holds a non-number.
    Q_INVOKABLE QVariantList doubles(const QVariant& value) const
    {
        if (!value.canConvert<QVariantList>())
            return {};
        QVariantList numbers;
        for (const QVariant& element : value.value<QVariantList>()) {
            bool ok = false;
            const double number = element.toDouble(&ok);
            if (!ok)
                return {};
            numbers << number;
        }
        return numbers;
    }
};

// Registers the QML types above under "Halvane" 1.0 (with the interface's
// own types), and puts the context objects into the engine's root context.
void registerTestTypes();
void installContextObjects(QQmlEngine* engine);

// Call first in a test program: keeps the settings of the tests in a fresh
// folder of their own and names the application for the settings store.
void prepareTestProcess();

} // namespace qmltest
