/*
 * Tests the path from a driver name to a driver or a context, and the defaults a driver inherits.
 * The registry is a single shared instance, so tests must leave its entries as they found them.
 * The host version is global state too, and HostVersion sets it for one scope. Around these
 * lookups, the file checks the sensor number to driver name mapping and that driver exceptions
 * keep their type and entries when stored and rethrown.
 */
#include <gtest/gtest.h>

#include <boost/exception_ptr.hpp>

#include "core/GSException.h"
#include "drivers/CameraDriverRegistry.h"

using namespace cameraDrivers;

namespace {

// Keeps the stored host version of a test from reaching the next one.
struct HostVersion {
    // The initializer list saves the current version before the body overwrites it; saving inside
    // the body after the assignment would lose the old value.
    explicit HostVersion(int version) : saved(driverMinOsVersionByName.hostOsMajorVersion)
    {
        driverMinOsVersionByName.hostOsMajorVersion = version;
    }
    // Restoring in the destructor also covers a test that leaves early through a failed ASSERT.
    // Nested objects unwind in reverse: with 6 set first and 10 second, the inner one puts back 6
    // and the outer one the original value.
    ~HostVersion() { driverMinOsVersionByName.hostOsMajorVersion = saved; }
    int saved;
};

// A driver that replaces only what the interface leaves pure.
class BareDriver : public CameraDriver {
public:
    // The empty context is one shared object, so the driver hands out its address and owns
    // nothing.
    CameraDriverContext* context() override { return &EmptyCameraDriverContext::instance(); }
    void connect(const std::string&) override {}
    void disconnect() override {}
    void startCapture() override {}
    void stopCapture() override {}
    std::int32_t framesDelivered() override { return 0; }
    bool isConnected() override { return false; }
    bool isCapturing() override { return false; }
    std::shared_ptr<RawDriverFrame> getNextImage() override { return nullptr; }
    std::string serialNumber() override { return {}; }
    std::string sensorName() override { return {}; }
    std::int64_t timeSinceStartCaptureUs() override { return 0; }
};

} // namespace

TEST(CameraDriverRegistry, KnowsOpenNI2AndRefusesUnknownAndDuplicateNames)
{
    auto& registry = CameraDriverRegistry::instance();
    // Comparing whole vectors pins the order as well as the names. The test registers nothing
    // itself, so both factories must already be present here.
    EXPECT_EQ(registry.registeredDriverNames(), (std::vector<std::string>{"OpenNI2", "Realsense"}));

    try {
        registry.createDriver("DatasetDriver", PrimesenseParams());
        FAIL() << "no factory for DatasetDriver";
    } catch (const exceptions::FactoryObjectDoesNotExist& e) {
        EXPECT_EQ(exceptions::messageOf(e), "DatasetDriver is not a camera driver that's been registered. Did you "
                                            "turn it on in the CMake build?");
    }
    try {
        // The null factory is never meant to be stored: the name is taken, so the call has to
        // throw and keep the existing entry, which other tests use to create a driver.
        registry.registerFactory("OpenNI2", nullptr);
        FAIL() << "OpenNI2 is registered already";
    } catch (const exceptions::CameraRegistryException& e) {
        // The handler catches the family's base class, so the cast is what proves the concrete
        // type.
        EXPECT_NE(dynamic_cast<const exceptions::FactoryObjectAlreadyExists*>(&e), nullptr);
        EXPECT_EQ(exceptions::messageOf(e), "OpenNI2 type is already registered.");
    }
    EXPECT_EQ(registry.registeredDriverNames().size(), 2u) << "a refused registration changes nothing";
}

TEST(CameraDriverRegistry, FactoryRefusesForeignParametersAndPassesDriverErrorsOn)
{
    auto& registry = CameraDriverRegistry::instance();
    // Parameters of another driver family count as a programming error, hence the internal
    // exception and not one of the camera exceptions.
    EXPECT_THROW(registry.createDriver("OpenNI2", RealsenseParams()), GSInternalException);

    PrimesenseParams softwareRegistration; // registrationMode 2 by default
    // An exception raised while the driver is being created must reach the caller with its own
    // type; mode 0 below gets through with the same factory.
    EXPECT_THROW(registry.createDriver("OpenNI2", softwareRegistration), exceptions::CameraDriverImplementationMissing);

    PrimesenseParams deviceRegistration;
    deviceRegistration.registrationMode = 0;
    const auto driver = registry.createDriver("OpenNI2", deviceRegistration);
    // ASSERT ends the test on a null driver, before the calls below would dereference it. They run
    // without a connect(), so they show the answers given when no camera is attached.
    ASSERT_TRUE(driver);
    EXPECT_EQ(driver->serialNumber(), "UNKNOWN");
    EXPECT_EQ(driver->sensorName(), "OpenNI2");
    EXPECT_EQ(driver->sensorUID(), -1);
}

TEST(CameraDriverRegistry, OldHostsAndUnknownNamesGetTheEmptyContext)
{
    HostVersion host(6);
    auto& registry = CameraDriverRegistry::instance();
    // The names reach the empty context for different reasons. On host 6 Realsense and OpenNI2 are
    // too new, while DatasetDriver and the tablet camera are allowed by version but have no
    // registered factory. "Unknown" has neither.
    for (const char* name : {"Realsense", "OpenNI2", "Unknown", "DatasetDriver", "IntegratedTabletCam_Windows"}) {
        CameraDriverContext* context = registry.contextFor(name, "");
        EXPECT_EQ(context, &EmptyCameraDriverContext::instance()) << name;
        // The empty context reports -2 for detection, a number that driverNameForSensor maps to
        // "N/A".
        EXPECT_EQ(context->detectSensor(""), -2) << name;
        EXPECT_TRUE(context->availableSensors().empty()) << name;
        EXPECT_EQ(context->sensorSerial(-1), "") << name;
    }
    // Allowed on a new host: the family's own context.
    HostVersion newHost(10);
    EXPECT_NE(registry.contextFor("Realsense", ""), &EmptyCameraDriverContext::instance());
}

TEST(CameraDriverRegistry, DriversNeedTheirOperatingSystemVersion)
{
    struct Case {
        int hostVersion;
        bool realsense, openni, dataset, tabletCamera;
    };
    // The hosts sit on both sides of the limits: OpenNI2 is refused at 6 and allowed at 7, and
    // Realsense is refused at 7 and allowed at 10. The other two pass even at 0.
    for (const Case& c : {Case{0, false, false, true, true}, Case{6, false, false, true, true},
                          Case{7, false, true, true, true}, Case{10, true, true, true, true}}) {
        // Declared inside the loop, so the original version is back before the next case saves it.
        HostVersion host(c.hostVersion);
        EXPECT_EQ(driverMinOsVersionByName.isDriverAllowed("Realsense"), c.realsense) << "host " << c.hostVersion;
        EXPECT_EQ(driverMinOsVersionByName.isDriverAllowed("OpenNI2"), c.openni) << "host " << c.hostVersion;
        EXPECT_EQ(driverMinOsVersionByName.isDriverAllowed("DatasetDriver"), c.dataset);
        EXPECT_EQ(driverMinOsVersionByName.isDriverAllowed("IntegratedTabletCam_Windows"), c.tabletCamera);
        // A name without an entry is refused on every host in the list, including 10, and is not
        // treated as having no minimum.
        EXPECT_FALSE(driverMinOsVersionByName.isDriverAllowed("StructureSDK")) << "not in the table";
    }
}

TEST(CameraDriverRegistry, DriverNameForSensor)
{
    // The numbers probe the edges of the ranges, such as 2 against 3, 14 against 15 and 24 against
    // 25. 501 gives "N/A" between 500 and 503, so those two are not ends of one range.
    const std::pair<int, const char*> cases[] = {
        {0, "OpenNI2"},   {1, "OpenNI2"},    {2, "OpenNI2"},    {3, "N/A"},
        {14, "N/A"},      {15, "Realsense"}, {24, "Realsense"}, {25, "N/A"},
        {30, "Realsense"}, {500, "Realsense"}, {503, "Realsense"}, {501, "N/A"},
        {1000, "IntegratedTabletCam_Android"}, {1001, "IntegratedTabletCam_Windows"}, {-1, "N/A"}, {-2, "N/A"}};
    for (const auto& [uid, name] : cases)
        EXPECT_EQ(driverNameForSensor(uid), name) << uid;
}

TEST(CameraDriver, OptionalOperationsAnswerTheirDefaults)
{
    // The outputs are filled with recognisable values first. A default that returns false must
    // also leave its argument alone, so 7, 3 and the known flag have to survive the calls.
    BareDriver driver;
    CalibrationParameters calibration;
    calibration.fx = 7.0f;
    ImuIntrinsics imu;
    imu.matrix[0] = 3.0f;
    ComponentTransformTable table;
    table.entry(1, 2).known = true;

    EXPECT_FALSE(driver.colorIntrinsics(calibration));
    EXPECT_FALSE(driver.secondVisibleIntrinsics(calibration));
    EXPECT_FALSE(driver.leftIrIntrinsics(calibration));
    EXPECT_FALSE(driver.rightIrIntrinsics(calibration));
    EXPECT_FALSE(driver.depthIntrinsics(calibration));
    EXPECT_FALSE(driver.gyroIntrinsics(imu));
    EXPECT_FALSE(driver.accelIntrinsics(imu));
    EXPECT_FALSE(driver.componentTransforms(table));
    EXPECT_EQ(calibration.fx, 7.0f);
    EXPECT_EQ(imu.matrix[0], 3.0f);
    EXPECT_TRUE(table.entry(1, 2).known);

    EXPECT_FALSE(driver.supportsWhiteBalance());
    EXPECT_FALSE(driver.supportsGain(2));
    EXPECT_FALSE(driver.supportsExposure(2));
    EXPECT_FALSE(driver.supportsDepthExposure());
    EXPECT_FALSE(driver.supportsLaserPower());
    EXPECT_FALSE(driver.wantsDepthHistogram());
    // These getters return nothing the test could check, so unchanged arguments are the only sign
    // that the defaults do nothing.
    float gains[3] = {1, 2, 3};
    driver.whiteBalance(gains);
    int gain = 9;
    driver.gain(gain, 2);
    double exposure = 4.5, depthExposure = 5.5;
    driver.exposure(exposure, 2);
    driver.depthExposure(depthExposure);
    EXPECT_EQ(gains[2], 3.0f);
    EXPECT_EQ(gain, 9);
    EXPECT_EQ(exposure, 4.5);
    EXPECT_EQ(depthExposure, 5.5);

    EXPECT_EQ(driver.latencyNs(), 0);
    EXPECT_EQ(driver.laserPowerSetting(), 0);
    EXPECT_EQ(driver.sensorUID(), -1);
    EXPECT_EQ(driver.stopRecording(), "");
    std::string log, error;
    int progress = 0;
    EXPECT_FALSE(driver.updateFirmware("s", {1, 2}, "/tmp", &log, &error, &progress));
    // A new driver has no callbacks set, so code that reports samples or status has to test them
    // before calling.
    EXPECT_FALSE(driver.imuSampleCallback);
    EXPECT_FALSE(driver.statusCallback);
}

TEST(CameraDriverExceptions, FamiliesCatchTheirMembersAndCrossThreads)
{
    // EXPECT_THROW accepts a derived class, so each line shows that a handler for the family also
    // receives the member.
    EXPECT_THROW(BOOST_THROW_EXCEPTION(exceptions::FactoryObjectDoesNotExist()), exceptions::CameraRegistryException);
    EXPECT_THROW(BOOST_THROW_EXCEPTION(exceptions::FactoryObjectAlreadyExists()), exceptions::CameraRegistryException);
    EXPECT_THROW(BOOST_THROW_EXCEPTION(exceptions::ObjectPoolExhausted()), exceptions::AllocationFailed);
    EXPECT_THROW(BOOST_THROW_EXCEPTION(exceptions::ImageSourceTimeout()), std::exception);

    // Copied through an exception pointer, the class and its entries survive.
    boost::exception_ptr stored;
    try {
        // BOOST_THROW_EXCEPTION prepares the object so that boost::current_exception can copy it
        // with its concrete type and attached entries.
        BOOST_THROW_EXCEPTION(exceptions::ImageSourceTimeout() << exceptions::tag_openni_status(102)
                                                               << exceptions::tag_msg("late"));
    } catch (...) {
        stored = boost::current_exception();
    }
    try {
        // An exception of another type would escape this try block and fail the test, so reaching
        // the handler already proves the class survived.
        boost::rethrow_exception(stored);
    } catch (const exceptions::ImageSourceTimeout& e) {
        EXPECT_EQ(exceptions::openniStatusOf(e), 102);
        // The text attached as tag_msg is what what() returns, also on the copy.
        EXPECT_STREQ(e.what(), "late");
    }
}
