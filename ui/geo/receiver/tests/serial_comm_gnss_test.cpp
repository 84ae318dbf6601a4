/*
 * Exercises SerialCommGnss in two ways: on a pseudo-terminal whose master end the test plays as
 * the receiver, and as a plain object fed with port names, lines or a file. The object shares the
 * test's thread, so serial bytes and time-outs get through only while the event loop runs, in
 * pumpEvents(), received() or QSignalSpy::wait(). Opening the port makes the object write its
 * set-up commands, so tests that care only about incoming data open it through openAndDrain().
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "testsupport/CommaDecimalLocale.h"
#include "testsupport/LogReader.h"
#include "ui/geo/receiver/SerialCommGnss.h"

namespace {

// Created on the first call and never deleted, so it outlasts the tests that share it.
// QCoreApplication keeps referring to argc and argv, which is why they are static too.
QCoreApplication& coreApplication()
{
    static int argc = 1;
    static char name[] = "serial_comm_gnss_test";
    static char* argv[] = {name, nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    return *app;
}

// Builds an NMEA sentence: the checksum is the XOR of the characters between "$" and "*", written
// as two upper-case hex digits. The body "AB" gives 0x41 ^ 0x42 = 0x03, so the result is "$AB*03".
std::string checksummed(const std::string& body)
{
    unsigned sum = 0;
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X", sum);
    return "$" + body + tail;
}

// Only the quality and the time vary. The fixed fields include 8 satellites and an HDOP of 0.9,
// which the tests expect back as 8 and "0.90".
std::string ggaLine(int quality, const char* time = "123519.00")
{
    return checksummed(std::string("GPGGA,") + time + ",4807.038,N,01131.000,E," + std::to_string(quality) +
                       ",08,0.9,545.4,M,46.9,M,1.0,0000");
}

// Runs the event loop for the full time even when the expected signal has already come, so a
// surplus signal is still counted by the checks that follow.
void pumpEvents(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// A pseudo-terminal pair stands in for the receiver: the object under test
// opens the slave as its serial port, the test plays the receiver on the master.
class SerialCommGnssPty : public testing::Test {
protected:
    void SetUp() override
    {
        coreApplication();
        char name[128] = {};
        ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0) << std::strerror(errno);
        // Raw mode stops the terminal layer from echoing bytes and translating line ends; without
        // it the exact comparisons of commands and the CR LF handling would not hold.
        termios raw{};
        tcgetattr(slave_, &raw);
        cfmakeraw(&raw);
        tcsetattr(slave_, TCSANOW, &raw);
        // received() alternates between reading and running the event loop. A blocking read
        // without data would stall the loop, and the object could then never write what is
        // awaited.
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        slaveName_ = QString::fromLocal8Bit(name);
        // The slave's name contains a "/", so the object takes it as a device path. The test keeps
        // its own slave descriptor open as well, so the pair survives the object closing and
        // reopening its port.
        gnss_ = std::make_unique<SerialCommGnss>(QStringList{slaveName_}, nullptr);
    }

    // The object goes first, so it closes its port while the other end still exists instead of
    // meeting a device error during its destruction.
    void TearDown() override
    {
        gnss_.reset();
        closeMaster();
        if (slave_ >= 0)
            ::close(slave_);
    }

    void closeMaster()
    {
        if (master_ >= 0)
            ::close(master_);
        // Marks the descriptor as closed, so the call in TearDown() does nothing when a test has
        // already closed the master.
        master_ = -1;
    }

    // A partial write counts as a failure. The assertion leaves only this helper; the calling test
    // carries on, marked as failed.
    void send(const std::string& text)
    {
        ASSERT_EQ(::write(master_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

    // What the object wrote to the receiver within the time.
    std::string received(int milliseconds = 200)
    {
        std::string text;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < milliseconds) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            char buffer[512];
            // With nothing to read the non-blocking call returns -1, which just means another
            // round until the time is up.
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n > 0)
                text.append(buffer, static_cast<std::size_t>(n));
        }
        return text;
    }

    // Takes the set-up commands off the line after opening, so they do not mix with what a test
    // reads later. The result is that of the open itself.
    bool openAndDrain()
    {
        const bool opened = gnss_->openSerialPort();
        received(100);
        return opened;
    }

    int master_ = -1;
    int slave_ = -1;
    QString slaveName_;
    std::unique_ptr<SerialCommGnss> gnss_;
};

TEST(SerialCommGnssPorts, PortsSortByPrefixThenTrailingNumber)
{
    coreApplication();
    struct Case {
        QStringList given;
        QStringList expected;
    };
    // A plain text sort would put COM10 before COM3. In the second case the prefix decides first,
    // so ttyS0 leads, and only then do 1 and 10 compare as numbers.
    const Case cases[] = {
        {{"COM10", "COM3", "COM1"}, {"COM1", "COM3", "COM10"}},
        {{"ttyUSB10", "ttyS0", "ttyUSB1"}, {"ttyS0", "ttyUSB1", "ttyUSB10"}},
        {{"COM", "COM2"}, {"COM", "COM2"}},
    };
    for (const Case& c : cases) {
        SerialCommGnss gnss(c.given, nullptr);
        EXPECT_EQ(gnss.getPortList(), c.expected) << c.given.join(",").toStdString();
    }
}

TEST(SerialCommGnssPorts, SelectionByNameAndWithoutPorts)
{
    coreApplication();
    SerialCommGnss gnss(QStringList{"COM3", "COM1"}, nullptr);
    // Indices refer to the sorted list, not to the order given: COM1 is 0 and COM3 is 1.
    gnss.selectComportByName("COM3");
    EXPECT_EQ(gnss.selectedComportIndex(), 1);
    // An unknown name falls back to the first entry instead of keeping the earlier selection.
    gnss.selectComportByName("COM7");
    EXPECT_EQ(gnss.selectedComportIndex(), 0);
    gnss.selectBaudrateByName("115200");
    EXPECT_EQ(gnss.getSelectedBaudrateName(), "115200");
    // The index is stored unchecked, so the name lookup has to cope with one beyond the list and
    // gives an empty text.
    gnss.selectComportByIndex(5);
    EXPECT_EQ(gnss.getSelectedComportName(), "");

    SerialCommGnss none(QStringList{}, nullptr);
    QSignalSpy state(&none, &SerialCommGnss::serialPortStateChanged);
    // A refused open still announces the port state, exactly once, so a bound view refreshes after
    // a failure too.
    EXPECT_FALSE(none.openSerialPort());
    EXPECT_FALSE(none.getIsOpened());
    EXPECT_EQ(state.count(), 1);
}

TEST(SerialCommGnssPorts, StartTextsAndEarthCentredCoordinates)
{
    coreApplication();
    SerialCommGnss gnss(QStringList{}, nullptr);
    EXPECT_EQ(gnss.getHdopText(), "0.00");
    EXPECT_EQ(gnss.getQualityText(), "Invalid");
    // Without a fix, latitude, longitude and height are 0, which is the point on the equator one
    // WGS84 semi-major axis (6378137 m) from the Earth's centre. The argument divides millimetres:
    // 1000 gives metres, 1 leaves millimetres.
    EXPECT_EQ(gnss.getXyzText(1000), "6378137.000, 0.000, 0.000");
    EXPECT_EQ(gnss.getXyzText(1), "6378137000.000, 0.000, 0.000");

    // NMEA packs degrees and minutes together, so 9000.000,N is 90 degrees 0 minutes. At the pole
    // x and y vanish and z is the polar semi-axis.
    const std::string latitude90 = checksummed("GPGGA,000000.00,9000.000,N,00000.000,E,1,08,0.9,0.0,M,0.0,M,,");
    gnss.parseLines({latitude90}, 1);
    EXPECT_EQ(gnss.getXyzText(1000), "0.000, 0.000, 6356752.314");

    // The same texts under a locale with a decimal comma.
    testsupport::CommaDecimalLocale german;
    // If the locale is not in effect the checks below would pass without proving anything, so the
    // test stops here.
    ASSERT_TRUE(german.active()) << german.problem();
    EXPECT_EQ(gnss.getXyzText(1000), "0.000, 0.000, 6356752.314");
    EXPECT_EQ(gnss.getHdopText(), "0.90");
}

TEST_F(SerialCommGnssPty, OpenSwitchesTheReceiverOutputInOrder)
{
    ASSERT_TRUE(gnss_->openSerialPort()) << gnss_->errorMsg().toStdString();
    EXPECT_TRUE(gnss_->getIsOpened());
    // The whole text is compared, so the order counts as much as the set of commands: $JOFF has to
    // precede the $JASC lines that switch single sentences on.
    EXPECT_EQ(received(), "$JOFF\r\n$JASC,GPGGA,20.0\r\n$JASC,GPZDA,20.0\r\n$JASC,GPGST,1.0\r\n");
    EXPECT_EQ(gnss_->errorMsg(), "");
}

TEST_F(SerialCommGnssPty, BaudRateOutsideTheListRefusesTheOpen)
{
    // Selecting by index does not check the range, so the refusal must come from the open. It has
    // to happen before any command is written, which the empty read at the end shows.
    gnss_->selectBaudrateByIndex(9);
    QSignalSpy state(gnss_.get(), &SerialCommGnss::serialPortStateChanged);
    EXPECT_FALSE(gnss_->openSerialPort());
    EXPECT_FALSE(gnss_->getIsOpened());
    EXPECT_FALSE(gnss_->errorMsg().isEmpty());
    EXPECT_EQ(state.count(), 1);
    EXPECT_EQ(received(100), "");
}

TEST_F(SerialCommGnssPty, LinesInOneReadShareTheTimeAndSplitLinesParseOnce)
{
    ASSERT_TRUE(openAndDrain());
    QSignalSpy updated(gnss_.get(), &SerialCommGnss::gnssDataUpdated);
    // One write carries both sentences so that they arrive in one read and get the same CPU time.
    // The empty line between them must not produce a fix.
    send(ggaLine(4, "123519.00") + "\r\n\r\n" + ggaLine(4, "123520.00") + "\r\n");
    ASSERT_TRUE(updated.wait(2000) || updated.count() > 0);
    pumpEvents(100);
    ASSERT_EQ(updated.count(), 2);
    const auto first = updated.at(0).at(0).value<GnssData>();
    const auto second = updated.at(1).at(0).value<GnssData>();
    EXPECT_EQ(first.dateTime.second, 19);
    EXPECT_EQ(second.dateTime.second, 20);
    EXPECT_EQ(first.cpuTimestamp, second.cpuTimestamp);

    updated.clear();
    const std::string line = ggaLine(5, "123521.00");
    // The first 20 characters, "$GPGGA,123521.00,480", end inside the latitude. They must wait in
    // the splitter without a signal until the rest and the line end arrive.
    send(line.substr(0, 20));
    pumpEvents(150);
    EXPECT_EQ(updated.count(), 0);
    send(line.substr(20) + "\r\n");
    ASSERT_TRUE(updated.wait(2000));
    pumpEvents(100);
    EXPECT_EQ(updated.count(), 1);
    EXPECT_EQ(gnss_->getQuality(), SerialCommGnss::GNSS_QUALITY_RTK_FLOAT);
    EXPECT_EQ(gnss_->getQualityText(), "RTK Float");
    EXPECT_EQ(gnss_->getHdopText(), "0.90");
    EXPECT_EQ(gnss_->getNoOfSatellites(), 8);
}

TEST_F(SerialCommGnssPty, LineCutOffByAClosedPortDoesNotJoinTheNextOpening)
{
    ASSERT_TRUE(openAndDrain());
    QSignalSpy updated(gnss_.get(), &SerialCommGnss::gnssDataUpdated);
    // If this fragment outlived the closed port, the next sentence would be appended to it and its
    // fix lost, so the wait below would time out.
    send("$GPGGA,1235");
    pumpEvents(150);
    gnss_->closeSerialPort();
    ASSERT_TRUE(openAndDrain());
    send(ggaLine(4) + "\r\n");
    ASSERT_TRUE(updated.wait(2000));
    pumpEvents(100);
    EXPECT_EQ(updated.count(), 1);
}

// A sentence with quality 0 still refreshes the displayed values through gnssDataChanged, but
// gnssDataUpdated, which hands out a fix, must stay silent.
TEST_F(SerialCommGnssPty, FixWithoutQualityChangesTheTextsOnly)
{
    ASSERT_TRUE(openAndDrain());
    QSignalSpy changed(gnss_.get(), &SerialCommGnss::gnssDataChanged);
    QSignalSpy updated(gnss_.get(), &SerialCommGnss::gnssDataUpdated);
    send(ggaLine(0) + "\r\n");
    ASSERT_TRUE(changed.wait(2000));
    pumpEvents(100);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(updated.count(), 0);
    EXPECT_EQ(gnss_->getQualityText(), "Invalid");
}

TEST_F(SerialCommGnssPty, AnswerToTheTestSucceedsAndClosesThePort)
{
    QSignalSpy states(gnss_.get(), &SerialCommGnss::gnssStateChanged);
    ASSERT_TRUE(gnss_->testGnssReceiver());
    EXPECT_EQ(gnss_->gnssState(), SerialCommGnss::GNSS_WAITING_RESPONSE);
    const std::string commands = received(150);
    // The last five characters are the test command; the set-up commands of the open come before
    // it.
    EXPECT_EQ(commands.substr(commands.size() - 5), "$JT\r\n");
    // The answer carries no checksum and has text after the command name, and still has to be
    // recognised.
    send("$>JT,receiver\r\n");
    ASSERT_TRUE(states.wait(2000));
    EXPECT_EQ(gnss_->gnssState(), SerialCommGnss::GNSS_CONNECTION_SUCCESS);
    EXPECT_FALSE(gnss_->getIsOpened());
}

// The scanning page tests the receiver again as soon as it opens, which may
// be before the start-up test's command left the port: both must reach the
// receiver, the port closed and opened again between them.
TEST_F(SerialCommGnssPty, ATestRightAfterAnotherSendsBothCommands)
{
    ASSERT_TRUE(gnss_->testGnssReceiver());
    ASSERT_TRUE(gnss_->testGnssReceiver());
    const std::string commands = received(300);
    std::size_t tests = 0;
    for (std::size_t at = commands.find("$JT\r\n"); at != std::string::npos; at = commands.find("$JT\r\n", at + 1))
        ++tests;
    EXPECT_EQ(tests, 2u) << commands;
}

TEST_F(SerialCommGnssPty, SilenceFailsTheTestAfterItsTimeOut)
{
    // The times below, still waiting after 2000 ms and failed from 3000 ms on, are built on this
    // default.
    ASSERT_EQ(SerialCommGnss::kDefaultResponseTimeoutMs, 3000);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(gnss_->testGnssReceiver());
    pumpEvents(2000);
    EXPECT_EQ(gnss_->gnssState(), SerialCommGnss::GNSS_WAITING_RESPONSE);
    EXPECT_TRUE(gnss_->getIsOpened());
    // Created only now, so the earlier change to the waiting state is not recorded and the wait
    // ends on the failure.
    QSignalSpy states(gnss_.get(), &SerialCommGnss::gnssStateChanged);
    ASSERT_TRUE(states.wait(5000));
    EXPECT_GE(clock.elapsed(), 3000);
    EXPECT_EQ(gnss_->gnssState(), SerialCommGnss::GNSS_CONNECTION_FAILED);
    EXPECT_FALSE(gnss_->getIsOpened());
}

TEST_F(SerialCommGnssPty, StaleTimeOutLeavesAPortOpenedSince)
{
    gnss_->setResponseTimeoutMs(300);
    ASSERT_TRUE(gnss_->testGnssReceiver());
    received(50);
    send("$>JT\r\n");
    pumpEvents(100);
    ASSERT_EQ(gnss_->gnssState(), SerialCommGnss::GNSS_CONNECTION_SUCCESS);
    // Reopened about 150 ms into a time-out of 300 ms. The 500 ms that follow pass its end, when a
    // time-out not tied to its own opening would close this port and report a failure.
    ASSERT_TRUE(gnss_->openSerialPort());
    pumpEvents(500);
    EXPECT_TRUE(gnss_->getIsOpened());
    EXPECT_EQ(gnss_->gnssState(), SerialCommGnss::GNSS_CONNECTION_SUCCESS);

    // The port opened again still delivers fixes after the stale time-out.
    QSignalSpy updated(gnss_.get(), &SerialCommGnss::gnssDataUpdated);
    received(50);
    send(ggaLine(4) + "\r\n");
    EXPECT_TRUE(updated.wait(2000));
}

TEST_F(SerialCommGnssPty, VanishedDeviceClosesThePortWithItsError)
{
    ASSERT_TRUE(openAndDrain());
    QSignalSpy state(gnss_.get(), &SerialCommGnss::serialPortStateChanged);
    // Closing the master hangs up the line, which reaches the object as a port error; it must then
    // close by itself and keep the error text.
    closeMaster();
    ::close(slave_);
    // Keeps TearDown() from closing the same descriptor number a second time.
    slave_ = -1;
    ASSERT_TRUE(state.wait(3000));
    EXPECT_FALSE(gnss_->getIsOpened());
    EXPECT_FALSE(gnss_->errorMsg().isEmpty());
}

TEST_F(SerialCommGnssPty, PlatformPositionsActOnlyWhileOpen)
{
    QSignalSpy updated(gnss_.get(), &SerialCommGnss::gnssDataUpdated);
    // The slot is called directly, so no positioning source is needed. While the port is closed
    // the position is ignored.
    gnss_->positionUpdated(QGeoPositionInfo(QGeoCoordinate(52.5, 13.4, 34.0), QDateTime::currentDateTimeUtc()));
    EXPECT_EQ(updated.count(), 0);

    ASSERT_TRUE(openAndDrain());
    gnss_->positionUpdated(QGeoPositionInfo(QGeoCoordinate(52.5, 13.4, 34.0), QDateTime::currentDateTimeUtc()));
    ASSERT_EQ(updated.count(), 1);
    const auto fix = updated.at(0).at(0).value<GnssData>();
    // A platform position has no NMEA quality field; a valid one counts as 1, an ordinary GPS fix.
    EXPECT_EQ(fix.quality, 1);
    EXPECT_DOUBLE_EQ(fix.latitude, 52.5);
    EXPECT_TRUE(fix.getTimeNanoseconds().has_value());
    // The satellite count is the length of the list; the entries may be empty.
    gnss_->satellitesInUseUpdated({QGeoSatelliteInfo(), QGeoSatelliteInfo(), QGeoSatelliteInfo()});
    EXPECT_EQ(gnss_->getNoOfSatellites(), 3);

    // NoError must leave the port open, while ClosedError closes it and sets the message.
    gnss_->positionError(QGeoPositionInfoSource::NoError);
    EXPECT_TRUE(gnss_->getIsOpened());
    EXPECT_EQ(gnss_->errorMsg(), "");
    gnss_->satelliteError(QGeoSatelliteInfoSource::ClosedError);
    EXPECT_FALSE(gnss_->getIsOpened());
    EXPECT_EQ(gnss_->errorMsg(), "The satellite backend closed the connection. As soon as the location service is "
                                 "re-enabled regular updates will resume.");
}

TEST(SerialCommGnssFile, AnswerFromAFileSucceeds)
{
    coreApplication();
    QTemporaryDir dir;
    const QString path = dir.filePath("reply.nmea");
    FILE* file = std::fopen(path.toLocal8Bit().constData(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("$>JT\n", file);
    std::fclose(file);
    SerialCommGnss gnss(QStringList{}, nullptr);
    // The file is read and parsed within the call, so the state can be checked without running the
    // event loop. No port and no running test are needed.
    gnss.readDataFromFile(path);
    EXPECT_EQ(gnss.gnssState(), SerialCommGnss::GNSS_CONNECTION_SUCCESS);
}

// A file is read like a receiver's bytes: a line beyond the line limit is
// dropped (and told) rather than held whole, and what follows still reads;
// the last line needs no line feed.
TEST(SerialCommGnssFile, AnOverlongLineIsDroppedAndTheRestRead)
{
    coreApplication();
    QTemporaryDir dir;
    const QString path = dir.filePath("reply.nmea");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 8 << 20 is 8388608 bytes without a line end. The line feed written next ends the overlong
    // line, so the answer after it starts afresh.
    file.write(QByteArray(8 << 20, 'A'));
    file.write("\n$>JT");
    file.close();
    testsupport::ProcessLogCapture log;
    SerialCommGnss gnss(QStringList{}, nullptr);
    gnss.readDataFromFile(path);
    EXPECT_EQ(gnss.gnssState(), SerialCommGnss::GNSS_CONNECTION_SUCCESS);
    EXPECT_TRUE(log.contains("dropped a line of more than"));
}

} // namespace
