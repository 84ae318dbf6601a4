/*
 * Runs a GNSS receiver on a serial port and turns its NMEA sentences into one current fix,
 * published by signals. Bytes from the port or from a file pass through a line splitter, are
 * parsed line by line and end in handleSentence, which keeps the latest sentence of the types it
 * knows and rebuilds the fix when a GGA arrives. Opening the port closes an earlier opening and
 * sets up the receiver's output again. A receiver test opens the port, sends a query and leaves it
 * to the reply or a timer to close it. Platform positioning slots write into the same fix while
 * the port counts as open.
 */
#include "ui/geo/receiver/SerialCommGnss.h"

#include <QDateTime>
#include <QFile>
#include <QSerialPortInfo>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/NumberText.h"
#include "core/TimeUtil.h"
#include "core/Tlog.h"
#include "shell/ExceptionReporting.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kWgs84SemiMajorAxis = 6378137.0;
// One minus the squared eccentricity, which is the squared ratio of the polar to the equatorial
// radius.
constexpr double kWgs84OneMinusE2 = 0.9933056200196506;

// The part of a port name before its trailing digits, and those digits' value.
std::pair<QString, qint64> splitPortName(const QString& name)
{
    // Walks back over the trailing digits: "COM12" gives "COM" and 12. A name without trailing
    // digits, or with more than a qint64 can hold, gets the number 0.
    int digitsStart = name.size();
    while (digitsStart > 0 && name.at(digitsStart - 1).isDigit())
        --digitsStart;
    bool ok = false;
    const qint64 number = name.mid(digitsStart).toLongLong(&ok);
    return {name.left(digitsStart), ok ? number : 0};
}

// The system's serial ports, and the device paths that ORBEX_SERIAL_PORTS
// adds (separated by ':'): pseudo-terminals and other devices the system does
// not list as serial ports, such as a simulated receiver.
QStringList systemPortNames()
{
    QStringList names;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        names << info.portName();
    // Empty parts are skipped, so an unset variable or a doubled ':' adds no blank port name.
    const QString extra = qEnvironmentVariable("ORBEX_SERIAL_PORTS");
    for (const QString& path : extra.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        names << path;
    return names;
}

// The integer division drops the milliseconds, so the result moves in whole seconds: 1999 ms
// becomes 1000000000 ns.
Timestamp wallClockNanoseconds()
{
    return static_cast<Timestamp>(QDateTime::currentMSecsSinceEpoch() / 1000) * 1000000000LL;
}

GnssDateTime currentUtcDateTime()
{
    // The clock is read once for all fields; separate readings could mix two days around midnight.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    GnssDateTime t;
    t.year = now.date().year();
    t.month = now.date().month();
    t.day = now.date().day();
    t.hour = now.time().hour();
    t.minute = now.time().minute();
    t.second = now.time().second();
    t.millisecond = now.time().msec();
    return t;
}

} // namespace

// Orders by prefix first and by number within a prefix, so COM2 comes before COM10, which a plain
// text comparison would reverse. Names such as COM1 and COM01 count as equal.
bool comparePortNumbers(const QString& left, const QString& right)
{
    const auto [leftPrefix, leftNumber] = splitPortName(left);
    const auto [rightPrefix, rightNumber] = splitPortName(right);
    if (leftPrefix != rightPrefix)
        return leftPrefix < rightPrefix;
    return leftNumber < rightNumber;
}

void sortPortNames(QStringList& names)
{
    // The stable sort keeps names that compare equal in the order they were given.
    std::stable_sort(names.begin(), names.end(), comparePortNumbers);
}

SerialCommGnss::SerialCommGnss(QObject* parent) : SerialCommGnss(systemPortNames(), parent) {}

// Takes the port list as an argument, so an instance can be built without asking the system. The
// serial port is a child of this object and is deleted with it.
SerialCommGnss::SerialCommGnss(QStringList portNames, QObject* parent)
    : QObject(parent),
      portNames_(std::move(portNames)),
      baudRates_({"4800", "9600", "19200", "38400", "115200"}),
      port_(new QSerialPort(this))
{
    // Registered so that gnssDataUpdated can carry a GnssData through a queued connection.
    qRegisterMetaType<GnssData>("GnssData");
    sortPortNames(portNames_);
    connect(port_, &QSerialPort::errorOccurred, this, &SerialCommGnss::handleError);
    connect(port_, &QSerialPort::readyRead, this, &SerialCommGnss::readData);
    // One start gives one timeout, so a receiver test is ended by the timer at most once.
    testTimer_.setSingleShot(true);
    testTimer_.setTimerType(Qt::PreciseTimer);
    connect(&testTimer_, &QTimer::timeout, this, &SerialCommGnss::timeoutWaiting);
}

SerialCommGnss::~SerialCommGnss()
{
    // Deletion is left to the event loop, so a source is not destroyed in the middle of its own
    // signal.
    if (positionSource_)
        positionSource_->deleteLater();
    if (satelliteSource_)
        satelliteSource_->deleteLater();
}

void SerialCommGnss::selectComportByName(QString name)
{
    // An unknown name gives -1 from indexOf and falls back to the first port. With an empty list,
    // index 0 matches no port and openSerialPort refuses it.
    selectedComportIndex_ = std::max(0, static_cast<int>(portNames_.indexOf(name)));
}

void SerialCommGnss::selectBaudrateByName(QString name)
{
    // An unknown rate falls back to index 0, which is 4800.
    selectedBaudrateIndex_ = std::max(0, static_cast<int>(baudRates_.indexOf(name)));
}

// Signals on a real change, unlike the receiver test and its reply, which assign the state
// directly and emit even when the value is the same.
void SerialCommGnss::setGnssState(GnssState state)
{
    if (state == gnssState_)
        return;
    gnssState_ = state;
    emit gnssStateChanged();
}

QString SerialCommGnss::getSelectedComportName() const
{
    // value() returns an empty string for an index outside the list, where at() would assert.
    return portNames_.value(selectedComportIndex_);
}

QString SerialCommGnss::getSelectedBaudrateName() const
{
    return baudRates_.value(selectedBaudrateIndex_);
}

QString SerialCommGnss::getLongitudeText() const
{
    return QString::fromStdString(DegMinSec::fromLongitude(fix_.longitude).toString());
}

QString SerialCommGnss::getLatitudeText() const
{
    return QString::fromStdString(DegMinSec::fromLatitude(fix_.latitude).toString());
}

QString SerialCommGnss::getQualityText() const
{
    return QString::fromStdString(gnssQualityText(fix_.quality));
}

QString SerialCommGnss::getHdopText() const
{
    // Read from the last GGA sentence and not from the fix, so platform position updates leave it
    // as it was.
    return QString::fromStdString(NumberText::fixed(gga_.hdop, 2));
}

bool SerialCommGnss::openSerialPort()
{
    // The state signal goes out on failure as well as on success, and the return value is the
    // state just reached. Callers find the reason for a failed open in errorMsg_.
    return guardSlot("SerialCommGnss::openSerialPort", [&] {
        const bool portKnown = selectedComportIndex_ >= 0 && selectedComportIndex_ < portNames_.size();
        // The baud rate is checked too: QML may store any index, and one
        // outside the list names no rate to open with.
        const bool rateKnown = selectedBaudrateIndex_ >= 0 && selectedBaudrateIndex_ < baudRates_.size();
        if (!portKnown) {
            isOpened_ = false;
        } else if (!rateKnown) {
            isOpened_ = false;
            errorMsg_ = QStringLiteral("No baud rate is selected.");
        } else {
            connectPort();
        }
        emit serialPortStateChanged();
        return isOpened_;
    });
}

void SerialCommGnss::connectPort()
{
    // QSerialPort refuses to open twice, so an earlier opening has to end before the new settings
    // are applied.
    closePort();
    port_->setPortName(portNames_.at(selectedComportIndex_));
    port_->setBaudRate(baudRates_.at(selectedBaudrateIndex_).toInt(), QSerialPort::AllDirections);
    port_->setDataBits(QSerialPort::Data8);
    port_->setParity(QSerialPort::NoParity);
    port_->setStopBits(QSerialPort::OneStop);
    port_->setFlowControl(QSerialPort::NoFlowControl);
    if (!port_->open(QIODevice::ReadWrite)) {
        isOpened_ = false;
        errorMsg_ = port_->errorString();
        return;
    }
    // Numbers this opening. A receiver test remembers the number, and its timeout uses it to tell
    // its own opening from a later one.
    ++openCount_;
    // A line cut off when the port last closed must not join the first
    // line of this opening.
    splitter_ = NmeaLineSplitter();
    Tlog::verboseLine() << "GNSS: serial port " << port_->portName().toStdString() << " opened" << std::endl;
    // All output off, then GGA and ZDA at 20 per second, GST once a second.
    turnOffAllMessages();
    turnOnGPGGA();
    turnOnGPZDA();
    turnOnGPGST();
    isOpened_ = true;
    // Drops the message of an earlier failed attempt, which would otherwise outlast this success.
    errorMsg_.clear();
}

void SerialCommGnss::closePort()
{
    // Closing twice is harmless. isOpened_ is not touched here, so a caller that ends a session
    // must clear it and signal, as markClosed does.
    if (!port_->isOpen())
        return;
    // The commands written wait for the event loop to go out: a port closed
    // before then would drop them, such as the start-up test's when the
    // scanning page tests the receiver again at once.
    port_->flush();
    port_->close();
    Tlog::verboseLine() << "GNSS: serial port closed" << std::endl;
}

void SerialCommGnss::markClosed()
{
    closePort();
    isOpened_ = false;
    emit serialPortStateChanged();
}

void SerialCommGnss::closeSerialPort()
{
    markClosed();
}

bool SerialCommGnss::testGnssReceiver()
{
    // True means that the test has started, not that a receiver answered. The outcome comes later
    // through gnssStateChanged: success when a JT sentence arrives, failure when the timer runs
    // out first.
    return guardSlot("SerialCommGnss::testGnssReceiver", [&] {
        if (!openSerialPort()) {
            gnssState_ = GNSS_CONNECTION_FAILED;
            emit gnssStateChanged();
            return false;
        }
        sendCommand("$JT\r\n");
        gnssState_ = GNSS_WAITING_RESPONSE;
        emit gnssStateChanged();
        // Taken after openSerialPort, which has just raised the count for this opening.
        testedOpen_ = openCount_;
        // Starting a running timer restarts it, so a second test replaces the first one's
        // deadline.
        testTimer_.start(responseTimeoutMs_);
        return true;
    });
}

// Runs after a successful test too, because the reply does not stop the timer; the state then
// stays at success.
void SerialCommGnss::timeoutWaiting()
{
    if (gnssState_ == GNSS_WAITING_RESPONSE) {
        gnssState_ = GNSS_CONNECTION_FAILED;
        emit gnssStateChanged();
    }
    // The test's port is closed whatever the answer was; one opened again
    // since (for a scan) belongs to someone else and stays open.
    if (openCount_ != testedOpen_)
        return;
    markClosed();
}

void SerialCommGnss::readData()
{
    guardSlot("SerialCommGnss::readData", [&] {
        // One timestamp, taken before the bytes are read, serves the whole batch, so lines that
        // arrive together share it.
        const Timestamp now = TimeUtil::nowNanoseconds();
        // Plain ASCII, which NMEA text uses, passes through both conversions unchanged.
        const QByteArray bytes = QString::fromUtf8(port_->readAll()).toLocal8Bit();
        std::vector<std::string> lines = splitter_.append(std::string_view(bytes.constData(), bytes.size()));
        parseLines(std::move(lines), now);
    });
}

void SerialCommGnss::readDataFromFile(QString path)
{
    guardSlot("SerialCommGnss::readDataFromFile", [&] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            Tlog::line().markError() << "GNSS: cannot read NMEA file " << path.toStdString() << ": "
                                     << file.errorString().toStdString() << std::endl;
            return;
        }
        // Read in pieces through a splitter of its own, as a receiver's bytes
        // are: a line past the splitter's limit is dropped, not held.
        constexpr qint64 kPieceBytes = 64 * 1024;
        NmeaLineSplitter splitter;
        // The entire file gets the time at which reading started, so the timestamps do not reflect
        // when its sentences were recorded.
        const Timestamp now = TimeUtil::nowNanoseconds();
        while (!file.atEnd()) {
            const QByteArray piece = file.read(kPieceBytes);
            // A failed read also returns nothing while atEnd() can stay false; without this exit
            // the loop would not end.
            if (piece.isEmpty())
                break;
            parseLines(splitter.append(std::string_view(piece.constData(), std::size_t(piece.size()))), now);
        }
        parseLines(splitter.append("\n"), now);  // a last line without its line feed
    });
}

void SerialCommGnss::parseLines(std::vector<std::string> listLines, Timestamp cpuTimestamp)
{
    guardSlot("SerialCommGnss::parseLines", [&] {
        for (const std::string& line : listLines) {
            std::string copy = line;
            // A line that yields no sentence gives a null pointer and is skipped, and the lines
            // after it are still handled. The parser works on a copy, as the loop's line is const.
            if (std::shared_ptr<GnssBase> sentence = parseNmeaLine(copy, cpuTimestamp))
                handleSentence(sentence);
        }
    });
}

void SerialCommGnss::handleSentence(const std::shared_ptr<GnssBase>& sentence)
{
    // The casts below are unchecked, so the type field must match the object's real class.
    switch (sentence->type) {
    case GNSS_SENTENCE_GPGGA:
        gga_ = static_cast<const GnssGPGGA&>(*sentence);
        // The fix combines this GGA with the last ZDA received. A ZDA by itself is stored without
        // a signal and takes effect with the next GGA.
        buildGnssFix(fix_, gga_, zda_);
        emit gnssDataChanged();
        // Quality 0 means no valid position: displays still refresh through gnssDataChanged, but
        // the fix is not passed on to users of gnssDataUpdated.
        if (fix_.quality != 0)
            emit gnssDataUpdated(fix_);
        break;
    case GNSS_SENTENCE_GPZDA:
        zda_ = static_cast<const GnssGPZDA&>(*sentence);
        break;
    case GNSS_SENTENCE_GPGSA:
        gpgsa_ = static_cast<const GnssGPGSA&>(*sentence);
        break;
    case GNSS_SENTENCE_GNGSA:
        gngsa_ = static_cast<const GnssGNGSA&>(*sentence);
        break;
    case GNSS_SENTENCE_GPGST:
        gst_ = static_cast<const GnssGPGST&>(*sentence);
        break;
    case GNSS_SENTENCE_JT:
        gnssState_ = GNSS_CONNECTION_SUCCESS;
        // The port is closed and the flag cleared before either signal, so a slot that opens the
        // port again at once does not have its opening undone here.
        closePort();
        isOpened_ = false;
        emit serialPortStateChanged();
        emit gnssStateChanged();
        break;
    default:
        break;
    }
}

void SerialCommGnss::handleError(QSerialPort::SerialPortError error)
{
    // Other errors are not handled here; a failed open, for instance, is reported by connectPort.
    // A ResourceError typically means that the device was unplugged while in use.
    if (error != QSerialPort::ResourceError)
        return;
    // Read before the port is closed, since closing a device can clear its error text.
    errorMsg_ = port_->errorString();
    Tlog::line().markError() << "GNSS serial port: " << errorMsg_.toStdString() << std::endl;
    markClosed();
}

void SerialCommGnss::sendCommand(const char* text)
{
    // write() merely queues the bytes; they leave when the event loop runs or when closePort
    // flushes them.
    port_->write(QString::fromLatin1(text).toLocal8Bit());
}

void SerialCommGnss::turnOffAllMessages() { sendCommand("$JOFF\r\n"); }
void SerialCommGnss::turnOnGPGGA() { sendCommand("$JASC,GPGGA,20.0\r\n"); }
void SerialCommGnss::turnOnGPZDA() { sendCommand("$JASC,GPZDA,20.0\r\n"); }
void SerialCommGnss::turnOnGPGST() { sendCommand("$JASC,GPGST,1.0\r\n"); }
// connectPort does not request the two GSA sentences and switches all output off first, so a
// caller that wants them has to ask again after each opening.
void SerialCommGnss::turnOnGNGSA() { sendCommand("$JASC,GNGSA,20.0\r\n"); }
void SerialCommGnss::turnOnGPGSA() { sendCommand("$JASC,GPGSA,20.0\r\n"); }
void SerialCommGnss::saveChanges() { sendCommand("$JSAVE\r\n"); }

// Converts latitude and longitude in degrees and a height in metres to earth-centred coordinates
// in metres. At latitude 0, longitude 0 and height 0, n equals the semi-major axis, giving x =
// 6378137 and y = z = 0.
void SerialCommGnss::gpsToEcef(double lat, double lon, double alt, double& x, double& y, double& z)
{
    const double phi = lat * kPi / 180.0;
    const double lambda = lon * kPi / 180.0;
    const double sinPhi = std::sin(phi);
    const double cosPhi = std::cos(phi);
    // The radius of curvature in the prime vertical. The sum under the root equals 1 - e²
    // sin²(phi); it stays close to 1, so the division holds at the poles too.
    const double n = kWgs84SemiMajorAxis / std::sqrt(kWgs84OneMinusE2 * sinPhi * sinPhi + cosPhi * cosPhi);
    x = (n + alt) * cosPhi * std::cos(lambda);
    y = (n + alt) * cosPhi * std::sin(lambda);
    z = (n * kWgs84OneMinusE2 + alt) * sinPhi;
}

QString SerialCommGnss::getXyzText(double selectedUnitScale)
{
    double x = 0, y = 0, z = 0;
    gpsToEcef(fix_.latitude, fix_.longitude, fix_.altitude, x, y, z);
    // The scale is the unit's length in millimetres and must not be zero. With 1000 the output is
    // in metres; with 10 the divisor is 0.01 and one metre reads 100.000.
    const double unitInMetres = selectedUnitScale / 1000.0;
    return QString::fromStdString(NumberText::fixed(x / unitInMetres, 3) + ", " + NumberText::fixed(y / unitInMetres, 3) +
                                  ", " + NumberText::fixed(z / unitInMetres, 3));
}

// Platform positioning inputs: the system creates no source itself; these
// act only while a port is open, as the receiver's own sentences do.

void SerialCommGnss::positionUpdated(QGeoPositionInfo gpsPos)
{
    if (!isOpened_)
        return;
    const QGeoCoordinate c = gpsPos.coordinate();
    fix_.latitude = c.latitude();
    fix_.longitude = c.longitude();
    fix_.altitude = c.altitude();
    // A platform position carries no NMEA quality, so it is entered as a plain valid fix, and
    // gnssDataUpdated follows without the quality check that a GGA goes through.
    fix_.quality = 1;
    // One clock reading fills both timestamps, so the position and date parts of the fix agree.
    // The time comes from the system clock, not from the position info.
    fix_.cpuTimestamp = fix_.zdaCpuTimestamp = wallClockNanoseconds();
    fix_.dateTime = fix_.zdaDateTime = currentUtcDateTime();
    emit gnssDataChanged();
    emit gnssDataUpdated(fix_);
}

void SerialCommGnss::satellitesInUseUpdated(QList<QGeoSatelliteInfo> infos)
{
    if (!isOpened_)
        return;
    fix_.noOfSatellites = infos.size();
    // The count alone does not raise gnssDataUpdated, since no new position has arrived.
    emit gnssDataChanged();
}

namespace {

// A null name marks the case without an error to report. The pointers refer to string literals, so
// nothing has to be freed.
struct PositioningErrorText {
    const char* name;
    const char* message;
};

} // namespace

void SerialCommGnss::applyPositioningError(const char* prefix, const char* name, const char* message)
{
    // Set before the port is closed, so a slot on serialPortStateChanged already reads the new
    // message. Without an error the message is empty, which clears an older one, and the port
    // stays open.
    errorMsg_ = QString::fromLatin1(message);
    if (name == nullptr)
        return;  // NoError: nothing to report
    Tlog::line().markError() << prefix << name << message << std::endl;
    closeSerialPort();
}

void SerialCommGnss::positionError(QGeoPositionInfoSource::Error e)
{
    if (!isOpened_)
        return;
    // Codes not listed below keep this value and therefore count as no error.
    PositioningErrorText text{nullptr, ""};
    switch (e) {
    case QGeoPositionInfoSource::AccessError:
        text = {"AccessError: ", "The connection setup to the remote positioning backend failed because the "
                                 "application lacked the required privileges."};
        break;
    case QGeoPositionInfoSource::ClosedError:
        text = {"ClosedError: ", "The remote positioning backend closed the connection. As soon as the location "
                                 "service is re-enabled regular updates will resume."};
        break;
    case QGeoPositionInfoSource::UnknownSourceError:
        text = {"UnknownSourceError: ", "An unidentified error occurred."};
        break;
    default:
        break;
    }
    applyPositioningError("GPS position error: ", text.name, text.message);
}

// Takes the same route as positionError: a listed error closes the serial port, which also stops
// further platform updates, because they depend on isOpened_.
void SerialCommGnss::satelliteError(QGeoSatelliteInfoSource::Error error)
{
    if (!isOpened_)
        return;
    PositioningErrorText text{nullptr, ""};
    switch (error) {
    case QGeoSatelliteInfoSource::UnknownSourceError:
        text = {"UnknownSourceError: ", "An unidentified error occurred."};
        break;
    case QGeoSatelliteInfoSource::AccessError:
        text = {"AccessError: ", "The connection setup to the satellite backend failed because the application "
                                 "lacked the required privileges."};
        break;
    case QGeoSatelliteInfoSource::ClosedError:
        text = {"ClosedError: ", "The satellite backend closed the connection. As soon as the location service is "
                                 "re-enabled regular updates will resume."};
        break;
    default:
        break;
    }
    applyPositioningError("GPS satellite error: ", text.name, text.message);
}
