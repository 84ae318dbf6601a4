#pragma once

// The GNSS receiver on a serial port: lists the ports and baud rates, opens
// the chosen port, switches the receiver's sentence output with its own
// command set, tests whether a receiver answers, cuts the incoming bytes into
// lines, parses them and keeps the current fix. Lives on the GUI thread,
// where the serial port delivers its signals.

#include <QGeoPositionInfo>
#include <QMetaType>
#include <QGeoPositionInfoSource>
#include <QGeoSatelliteInfo>
#include <QGeoSatelliteInfoSource>
#include <QObject>
#include <QPointer>
#include <QSerialPort>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "geo/GnssData.h"
#include "geo/NmeaLineSplitter.h"
#include "geo/NmeaSentences.h"

// Orders port names by their prefix, then by the number they end with, so
// COM3 comes before COM10 and ttyUSB2 before ttyUSB10. A name without a
// trailing number counts as number 0.
bool comparePortNumbers(const QString& left, const QString& right);
void sortPortNames(QStringList& names);

class SerialCommGnss : public QObject {
    Q_OBJECT
    Q_PROPERTY(int selectedComportIndex READ selectedComportIndex WRITE selectComportByIndex)
    Q_PROPERTY(int selectedBaudrateIndex READ selectedBaudrateIndex WRITE selectBaudrateByIndex)
    Q_PROPERTY(GnssQuality quality READ getQuality NOTIFY gnssDataChanged)
    Q_PROPERTY(QString longitudeText READ getLongitudeText NOTIFY gnssDataChanged)
    Q_PROPERTY(QString latitudeText READ getLatitudeText NOTIFY gnssDataChanged)
    Q_PROPERTY(QString qualityText READ getQualityText NOTIFY gnssDataChanged)
    Q_PROPERTY(int noOfSatellites READ getNoOfSatellites NOTIFY gnssDataChanged)
    Q_PROPERTY(QString hdopText READ getHdopText NOTIFY gnssDataChanged)
    Q_PROPERTY(bool isOpened READ getIsOpened NOTIFY serialPortStateChanged)
    Q_PROPERTY(QString errorMsg READ errorMsg WRITE setErrorMsg)
    Q_PROPERTY(GnssState gnssState READ gnssState WRITE setGnssState NOTIFY gnssStateChanged)
    Q_PROPERTY(QString selectedComportName READ getSelectedComportName)
    Q_PROPERTY(QString selectedBaudrateName READ getSelectedBaudrateName)

public:
    enum GnssQuality : std::int32_t {
        GNSS_QUALITY_INVALID = 0,
        GNSS_QUALITY_GPS = 1,
        GNSS_QUALITY_DGPS = 2,
        GNSS_QUALITY_PPS = 3,
        GNSS_QUALITY_RTK_FIX = 4,
        GNSS_QUALITY_RTK_FLOAT = 5,
    };
    Q_ENUM(GnssQuality)

    enum GnssState : std::int32_t {
        GNSS_NOTSET = 0,
        GNSS_WAITING_RESPONSE = 1,
        GNSS_CONNECTION_SUCCESS = 2,
        GNSS_CONNECTION_FAILED = 3,
    };
    Q_ENUM(GnssState)

    static constexpr int kDefaultResponseTimeoutMs = 3000;

    // Lists the serial ports the system has.
    explicit SerialCommGnss(QObject* parent = nullptr);
    // Uses the given port names (a name with a "/" is a device path).
    SerialCommGnss(QStringList portNames, QObject* parent);
    ~SerialCommGnss() override;

    Q_INVOKABLE QStringList getPortList() const { return portNames_; }
    Q_INVOKABLE QStringList getBaudrateList() const { return baudRates_; }
    Q_INVOKABLE void selectComportByIndex(int index) { selectedComportIndex_ = index; }
    Q_INVOKABLE void selectBaudrateByIndex(int index) { selectedBaudrateIndex_ = index; }
    Q_INVOKABLE void selectComportByName(QString name);
    Q_INVOKABLE void selectBaudrateByName(QString name);
    Q_INVOKABLE bool testGnssReceiver();
    Q_INVOKABLE void readDataFromFile(QString path);
    Q_INVOKABLE QString getXyzText(double selectedUnitScale);

    int selectedComportIndex() const { return selectedComportIndex_; }
    int selectedBaudrateIndex() const { return selectedBaudrateIndex_; }
    QString errorMsg() const { return errorMsg_; }
    void setErrorMsg(const QString& text) { errorMsg_ = text; }
    GnssState gnssState() const { return gnssState_; }
    void setGnssState(GnssState state);
    const GnssData& currentFix() const { return fix_; }

    // How long a test waits for the receiver's answer.
    void setResponseTimeoutMs(int milliseconds) { responseTimeoutMs_ = milliseconds; }

signals:
    void gnssDataUpdated(GnssData pos);
    void gnssDataChanged();
    void serialPortStateChanged();
    void gnssStateChanged();

public slots:
    bool openSerialPort();
    void closeSerialPort();
    void parseLines(std::vector<std::string> listLines, Timestamp cpuTimestamp);
    void readData();
    void handleError(QSerialPort::SerialPortError error);
    void turnOffAllMessages();
    void turnOnGPGGA();
    void turnOnGPZDA();
    void turnOnGPGST();
    void turnOnGNGSA();
    void turnOnGPGSA();
    void saveChanges();
    bool getIsOpened() const { return isOpened_; }
    void positionUpdated(QGeoPositionInfo gpsPos);
    void positionError(QGeoPositionInfoSource::Error e);
    void satellitesInUseUpdated(QList<QGeoSatelliteInfo> infos);
    void satelliteError(QGeoSatelliteInfoSource::Error error);
    // Ends the running test: without an answer by now it failed.
    void timeoutWaiting();
    QString getSelectedComportName() const;
    QString getSelectedBaudrateName() const;
    QString getLongitudeText() const;
    QString getLatitudeText() const;
    QString getQualityText() const;
    GnssQuality getQuality() const { return static_cast<GnssQuality>(fix_.quality); }
    int getNoOfSatellites() const { return fix_.noOfSatellites; }
    QString getHdopText() const;
    static void gpsToEcef(double lat, double lon, double alt, double& x, double& y, double& z);

private:
    void connectPort();
    void sendCommand(const char* text);
    void closePort();
    void markClosed();
    void handleSentence(const std::shared_ptr<GnssBase>& sentence);
    void applyPositioningError(const char* prefix, const char* name, const char* message);

    QStringList portNames_;
    QStringList baudRates_;
    int selectedComportIndex_ = 0;
    int selectedBaudrateIndex_ = 0;
    NmeaLineSplitter splitter_;
    QSerialPort* port_ = nullptr;
    GnssGPGGA gga_;
    GnssGPZDA zda_;
    GnssGPGSA gpgsa_;
    GnssGNGSA gngsa_;
    GnssGPGST gst_;
    GnssData fix_;
    bool isOpened_ = false;
    QString errorMsg_;
    GnssState gnssState_ = GNSS_NOTSET;
    QPointer<QGeoPositionInfoSource> positionSource_;
    QPointer<QGeoSatelliteInfoSource> satelliteSource_;

    // Each successful open counts up; a test remembers the open it made, so
    // its time-out leaves alone a port that was opened again since.
    std::uint64_t openCount_ = 0;
    std::uint64_t testedOpen_ = 0;
    QTimer testTimer_;
    int responseTimeoutMs_ = kDefaultResponseTimeoutMs;
};

Q_DECLARE_METATYPE(GnssData)
