/*
 * Google Test cases that drive SceneGnssDataModel against a real TarnOperator, a fake scene view
 * and loopback TCP servers. The fixture writes fixes into the operator's guarded list, hands the
 * view to the model and compares what the model's roles, texts and signals report. Storing fixes
 * does not notify the model; a test that needs the notification emits the view's signal itself.
 * The queued updates and the network probes need an event loop, so a shared QCoreApplication has
 * to exist before they run.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <boost/make_shared.hpp>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

#include "testsupport/CommaDecimalLocale.h"
#include "core/GuardedValue.h"
#include "scene/Scene.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/bridge/HvGeneralResources.h"
#include "ui/geo/editor/SceneGnssDataModel.h"

// What the model needs of a scene view item: its engine object and the
// signal that the scene's lists changed.
class FakeGnssSceneView : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariant sceneOperator READ sceneOperator CONSTANT)
public:
    explicit FakeGnssSceneView(boost::weak_ptr<TarnOperator> op) : op_(std::move(op)) {}
    // The variant carries the weak pointer itself, so reading the property does not extend the
    // operator's life; the fixture's op_ is the owner.
    QVariant sceneOperator() const { return QVariant::fromValue(op_); }
signals:
    void informQtModelThatMeasurementsChanged(bool fullReset);

private:
    boost::weak_ptr<TarnOperator> op_;
};

namespace {

// Creates the application on the first call and returns the same object afterwards, since Qt
// allows one per process. argc and argv are static because QCoreApplication keeps referring to
// them as long as it lives.
QCoreApplication& coreApplication()
{
    static int argc = 1;
    static char name[] = "scene_gnss_data_model_test";
    static char* argv[] = {name, nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    return *app;
}

// Builds a fix that differs between calls in its quality alone. Its altitude and geoid separation
// add up to 545.4 + 46.9 = 592.3, the height the row test expects, and its time is 12:35:19 UTC.
GnssData fixWithQuality(int quality)
{
    GnssData fix;
    fix.latitude = 48.1173;
    fix.longitude = 11.5167;
    fix.quality = quality;
    fix.altitude = 545.4;
    fix.geoidSeparation = 46.9;
    fix.noOfSatellites = 8;
    fix.dateTime = {2026, 1, 2, 12, 35, 19, 0};
    return fix;
}

class SceneGnssDataModelTest : public testing::Test {
protected:
    void SetUp() override
    {
        coreApplication();
        op_ = boost::make_shared<TarnOperator>();
        view_ = std::make_unique<FakeGnssSceneView>(op_);
    }

    GuardedValue<SceneGnssDataSet>& fixList() { return op_->sceneModel().mShared.gnssFixes; }

    void storeFixes(const std::vector<GnssData>& fixes)
    {
        // The write access ends with this function, so the list is free again before a test lets
        // the model read it.
        GuardedValue<SceneGnssDataSet>::WriteAccess set(fixList());
        set->fixes = fixes;
    }

    boost::shared_ptr<TarnOperator> op_;
    std::unique_ptr<FakeGnssSceneView> view_;
    // Declared last and so destroyed first, while the view and the operator it was given still
    // exist, unless a test has reset them.
    SceneGnssDataModel model_;
};

TEST_F(SceneGnssDataModelTest, WithoutASceneEverythingIsEmpty)
{
    // The first pass has no view at all, the second a view whose operator holds an empty list;
    // both must look the same, with index 0 selected and the values of a default fix.
    for (bool withView : {false, true}) {
        SceneGnssDataModel model;
        if (withView)
            model.setSceneVI(view_.get());
        EXPECT_EQ(model.rowCount(), 0);
        EXPECT_EQ(model.getSelectedIndex(), 0);
        // The literal is split after the degree sign because a hex escape swallows the hex digits
        // that follow it: joined, \xB0 would run on into the zeros of the minutes.
        EXPECT_EQ(model.selectedLatitudeText(), QString::fromUtf8("0\xC2\xB0" "00'0.000\"N"));
        EXPECT_EQ(model.selectedQualityText(), "Invalid");
        EXPECT_EQ(model.selectedQualityColor(), "#FFFF0000");
        EXPECT_EQ(model.selectedDateText(), "");
    }
}

TEST_F(SceneGnssDataModelTest, RowsCarryColourOrderAndEllipsoidHeight)
{
    storeFixes({fixWithQuality(4), fixWithQuality(5), fixWithQuality(1)});
    model_.setSceneVI(view_.get());
    ASSERT_EQ(model_.rowCount(), 3);
    struct Row {
        const char* colour;
        int zOrder;
    };
    // Expected colours are in #AARRGGBB form. Quality 4 gives opaque green at z 2, quality 5
    // yellow at z 1 and quality 1 red at z 0, so the better fix gets the higher order.
    const Row rows[] = {{"#FF00FF00", 2}, {"#FFFFFF00", 1}, {"#FFFF0000", 0}};
    for (int r = 0; r < 3; ++r) {
        const QModelIndex index = model_.index(r, 0);
        EXPECT_EQ(model_.data(index, SceneGnssDataModel::QualityColorRole).toString(), rows[r].colour);
        EXPECT_EQ(model_.data(index, SceneGnssDataModel::QualityZOrderRole).toInt(), rows[r].zOrder);
        EXPECT_NEAR(model_.data(index, SceneGnssDataModel::AltitudeRole).toDouble(), 592.3, 1e-9);
        EXPECT_EQ(model_.data(index, SceneGnssDataModel::IsSelectedRole).toBool(), r == 0);
    }
    EXPECT_EQ(model_.roleNames().value(SceneGnssDataModel::LatitudeRole), "latitude");
    // Qt::UserRole is 256, so the model's own roles start one above it.
    EXPECT_EQ(int(SceneGnssDataModel::LatitudeRole), 257);
    EXPECT_EQ(model_.selectedAltitudeText(), "592.300 (m)");
    {
        // The text must keep its decimal point while the locale writes a comma. Asserting that the
        // locale is active keeps the check from passing on a machine that lacks it.
        testsupport::CommaDecimalLocale german;
        ASSERT_TRUE(german.active()) << german.problem();
        EXPECT_EQ(model_.selectedAltitudeText(), "592.300 (m)");
    }
    EXPECT_EQ(model_.selectedQualityText(), "RTK Fix");

    // Rows outside the list and unknown roles answer nothing.
    EXPECT_FALSE(model_.data(model_.index(3, 0), SceneGnssDataModel::LatitudeRole).isValid());
    EXPECT_FALSE(model_.data(model_.index(0, 0), Qt::DisplayRole).isValid());
}

TEST_F(SceneGnssDataModelTest, SelectionSignalsAndServesTheEmptyFixOutsideTheList)
{
    storeFixes({fixWithQuality(4), fixWithQuality(5), fixWithQuality(1)});
    model_.setSceneVI(view_.get());
    QSignalSpy changed(&model_, &SceneGnssDataModel::gnssDataChanged);

    // Index 0 is already selected, so choosing it again stays silent, while moving to 1 signals
    // once.
    model_.selectGnssData(0);
    EXPECT_EQ(changed.count(), 0);
    model_.selectGnssData(1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(model_.selectedQualityText(), "RTK Float");

    // An index outside the list signals even when repeated: one signal from before plus two here
    // makes three.
    model_.selectGnssData(-1);
    model_.selectGnssData(-1);
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(model_.getSelectedIndex(), -1);
    EXPECT_EQ(model_.selectedQualityText(), "Invalid");

    // The index is kept as given, not clamped to the three rows, and the values come from an empty
    // fix.
    model_.selectGnssData(7);
    EXPECT_EQ(model_.getSelectedIndex(), 7);
    EXPECT_EQ(model_.selectedLatitude(), 0.0);
    EXPECT_EQ(model_.selectedQualityColor(), "#FFFF0000");
}

TEST_F(SceneGnssDataModelTest, InvalidatedListCountsAsNoScene)
{
    storeFixes({fixWithQuality(4)});
    model_.setSceneVI(view_.get());
    ASSERT_EQ(model_.rowCount(), 1);
    fixList().invalidate();
    EXPECT_EQ(model_.rowCount(), 0);
    EXPECT_EQ(model_.getSelectedIndex(), 0);
    QSignalSpy changed(&model_, &SceneGnssDataModel::gnssDataChanged);
    // With a usable list, selecting -1 signals, as the previous test shows; without one the
    // request is ignored.
    model_.selectGnssData(-1);
    EXPECT_EQ(changed.count(), 0);
    // The view and the operator go away while the model still refers to them, so the model's later
    // destruction must cope with both being gone.
    view_.reset();
    op_.reset();
}

TEST_F(SceneGnssDataModelTest, SceneViewUpdatesArriveQueued)
{
    // Attaching, detaching and attaching again would leave two connections if the old one were not
    // dropped or reused, and the reset count below would then be 2.
    model_.setSceneVI(view_.get());
    model_.setSceneVI(nullptr);
    model_.setSceneVI(view_.get());
    // The spies are created after the view is set, so signals caused by attaching are not counted.
    QSignalSpy reset(&model_, &QAbstractItemModel::modelReset);
    QSignalSpy count(&model_, &SceneGnssDataModel::numberOfGnssDataChanged);
    storeFixes({fixWithQuality(4), fixWithQuality(4)});
    emit view_->informQtModelThatMeasurementsChanged(true);
    // The emit returns before the model reacts; the queued call is delivered by processEvents.
    EXPECT_EQ(reset.count(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(reset.count(), 1);  // one connection however often the view was set
    EXPECT_EQ(count.count(), 1);
    EXPECT_EQ(model_.numberOfGnssData(), 2);
}

TEST(SceneGnssDateText, LocalCalendarTimeOfTheFix)
{
    const char* saved = std::getenv("TZ");
    // Copied at once, because the setenv below may invalidate the pointer that getenv returned.
    const std::string previous = saved != nullptr ? saved : "";
    setenv("TZ", "XST-2", 1);  // two hours east of UTC, no daylight saving
    tzset();
    // POSIX reverses the sign in TZ, so -2 lies east of UTC and 12:35:19 becomes 14:35:19. A
    // failed EXPECT does not leave the function, so the zone is still restored below.
    EXPECT_EQ(SceneGnssDataModel::dateText(fixWithQuality(4)), "Fri Jan  2 14:35:19 2026");
    GnssData timeOnly = fixWithQuality(4);
    timeOnly.dateTime.year = timeOnly.dateTime.month = timeOnly.dateTime.day = 0;
    EXPECT_EQ(SceneGnssDataModel::dateText(timeOnly), "");
    // An unset variable is removed again instead of being set to an empty string, which the C
    // library treats differently.
    if (saved != nullptr)
        setenv("TZ", previous.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// A loopback server that answers every request with 200, or never answers.
class ProbeServer : public QObject {
public:
    explicit ProbeServer(bool answers)
    {
        // Port 0 lets the system pick a free port; url() reads the chosen one back.
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this, answers] {
            QTcpSocket* socket = server_.nextPendingConnection();
            ++connections;
            if (!answers)
                return;
            connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                socket->readAll();
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
                // Qt closes the socket after the pending bytes have been written, so the reply is
                // not cut off.
                socket->disconnectFromHost();
            });
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/probe").arg(server_.serverPort()); }
    int connections = 0;

private:
    QTcpServer server_;
};

TEST(SceneGnssNetworkProbe, LoopbackAnswerMeansAvailableSilenceDoesNot)
{
    coreApplication();
    ProbeServer answering(true);
    ProbeServer silent(false);
    SceneGnssDataModel model;
    // Well below the 3000 ms waits, so a silent server is reported as unavailable before the spy
    // gives up.
    model.setProbeTimeoutMs(500);

    model.setNetworkProbeUrl(answering.url());
    QSignalSpy state(&model, &SceneGnssDataModel::networkStateChanged);
    model.checkNetworkAvailability();
    EXPECT_EQ(state.count(), 0);  // the probe runs later, on the event loop
    ASSERT_TRUE(state.wait(3000));
    EXPECT_TRUE(model.isNetworkAvailable());

    model.setNetworkProbeUrl(silent.url());
    model.checkNetworkAvailability();
    ASSERT_TRUE(state.wait(3000));
    EXPECT_FALSE(model.isNetworkAvailable());

    model.setNetworkProbeUrl(QString());
    // Set to true first, so that the false read below must come from the direct call, which needs
    // no turn of the event loop.
    model.setIsNetworkAvailable(true);
    model.checkNetworkAvailabilityMain();
    EXPECT_FALSE(model.isNetworkAvailable());
}

TEST(SceneGnssNetworkProbe, ProbeInsideARunningProbeIsDropped)
{
    coreApplication();
    ProbeServer silent(false);
    SceneGnssDataModel first;
    SceneGnssDataModel second;
    first.setProbeTimeoutMs(400);
    first.setNetworkProbeUrl(silent.url());
    second.setNetworkProbeUrl(silent.url());
    QSignalSpy secondState(&second, &SceneGnssDataModel::networkStateChanged);
    first.checkNetworkAvailability();
    // Requested while the first probe waits in its loop.
    bool secondRequested = false;
    // Fires at 100 ms, inside the first probe's 400 ms wait, whose nested event loop delivers it.
    // The request comes from another model, so the check for a running probe has to reach across
    // instances.
    QTimer::singleShot(100, &second, [&] {
        secondRequested = true;
        second.checkNetworkAvailability();
    });
    QSignalSpy firstState(&first, &SceneGnssDataModel::networkStateChanged);
    ASSERT_TRUE(firstState.wait(3000));
    QCoreApplication::processEvents();
    ASSERT_TRUE(secondRequested);
    EXPECT_EQ(secondState.count(), 0);
    // Both models use the same server, so a second probe would have raised this to 2.
    EXPECT_EQ(silent.connections, 1);
}

} // namespace

#include "scene_gnss_data_model_test.moc"
