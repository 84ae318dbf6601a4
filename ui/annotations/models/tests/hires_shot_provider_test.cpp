// The hi-res shot provider over a real engine object on its own thread: the
// URL grammar, the shots it serves, and the export of shots and sensor
// frames with their pose lists.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QThread>

#include <fstream>
#include <iterator>
#include <sstream>

#include "scene/Quince.h"
#include "scene/Scene.h"
#include "shell/InvokeAndWait.h"
#include "testsupport/Display.h"
#include "testsupport/FileSizeLimit.h"
#include "testsupport/GuiApplication.h"
#include "testsupport/TempDir.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/annotations/models/AnnotationImageSupport.h"
#include "ui/annotations/models/HvHiResShotImageProvider.h"
#include "ui/bridge/HvApiItem.h"
#include "ui/bridge/HvGeneralResources.h"

namespace {

// A file that cannot be opened reads as an empty string, because the iterator over the failed
// stream is at its end at once. A comparison with non-empty bytes therefore fails for a missing
// file too.
std::string fileBytes(const QString& path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string blobBytes(const JPEGBlob& blob)
{
    return std::string(reinterpret_cast<const char*>(blob.data()), blob.size());
}

// Red and green carry the pixel's position in steps of 4, and blue tells one picture from another.
// The widest picture here has 64 columns, so the largest value is 63 * 4 = 252 and the cast to a
// byte never wraps.
CVD::Image<CVD::Rgb<unsigned char>> picture(int width, int height, unsigned char blue)
{
    CVD::Image<CVD::Rgb<unsigned char>> image(CVD::ImageRef(width, height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image[CVD::ImageRef(x, y)] = CVD::Rgb<unsigned char>(static_cast<unsigned char>(x * 4),
                                                                  static_cast<unsigned char>(y * 4), blue);
    return image;
}

// The sixteen numbers after the comma of a pose-list line.
TooN::Matrix<4, 4, double> matrixOfLine(const std::string& line)
{
    std::istringstream numbers(line.substr(line.find(',') + 1));
    // A stream starts with the global locale, which may expect a decimal comma; the classic one
    // reads "1.0000000" wherever the test runs.
    numbers.imbue(std::locale::classic());
    TooN::Matrix<4, 4, double> m;
    // The numbers come row by row, so the translation ends up in column 3 of the first three rows.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            numbers >> m[r][c];
    return m;
}

// Only text closed by a carriage return and line feed counts as a line, and whatever follows the
// last pair is dropped. "a\r\nb\r\n\n" gives "a" and "b", so the lone line feed at the end of a
// pose list adds no entry.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// "/data/Hall3.hv" with two shots of 64 x 48 and two key frames of 8 x 6
// (pixel (1, 1) in the key colour); shot 0 has a GNSS fix 2.5 s before it,
// shot 1 the nearest 3.5 s away. The engine object runs on the root item's
// engine thread, as in the program.
class HiResShotProviderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::requireDisplay();
        testsupport::guiApplication();
        window = std::make_unique<QQuickWindow>();
        api = std::make_unique<HvApiItem>();
        api->setParentItem(window->contentItem());
        // A fatal failure here leaves SetUp and skips the test body, so the calls through this
        // pointer further down are not reached with null.
        ASSERT_NE(api->generalResources(), nullptr);
        // The provider reaches the item through this hook and not through a pointer of its own.
        // The lambda refers to the fixture, so it has to be taken out again before the fixture
        // goes.
        annotation_images::setRootItemProvider([this] { return api.get(); });

        auto* op = new TarnOperator();
        // The scene is filled completely before the operator is handed over and the engine thread
        // starts, so no other thread can be reading it meanwhile.
        Scene& scene = op->sceneModel();
        scene.mName = "/data/Hall3.hv";
        addShotsAndFixes(scene);
        for (int i = 0; i < 2; ++i) {
            // Frame 0 has the identity as its pose and frame 1 the pose of shot 1, so the second
            // line of either pose list can be checked against the same inverse.
            auto* quince = new Quince(i == 0 ? TooN::SIM3<double>() : shotPose);
            quince->mColor = picture(8, 6, static_cast<unsigned char>(100 + i));
            quince->mColor[CVD::ImageRef(1, 1)] = CVD::Rgb<unsigned char>(245, 59, 229);
            scene.mQuinces.push_back(quince);
        }
        HvGeneralResources* general = api->generalResources();
        general->setOperator(op);
        // Qt lets an object be pushed to another thread only from the thread it lives in, so this
        // is done here, before that thread runs.
        general->moveToThread(&api->engineThread());
        api->engineThread().start();
        provider.onFileLoaded(general->getOperatorForScene(QString()), SceneState{});
        folder = QString::fromStdString(out.path());
    }
    void TearDown() override
    {
        // The hook goes first, since its lambda would otherwise hand out a null or dying item. The
        // item goes before the window, whose content item is its visual parent.
        annotation_images::setRootItemProvider({});
        api.reset();
        window.reset();
    }

    void addShotsAndFixes(Scene& scene)
    {
        GnssData early;
        early.dateTime = GnssDateTime{2024, 5, 6, 12, 0, 0, 0};
        early.quality = 1;
        early.latitude = 47.5;
        early.longitude = 8.25;
        GnssData late = early;
        // The two fixes are 13 s apart. Shot 0 at +2.5 s and shot 1 at +3.5 s both lie nearest to
        // the early one, as the late one is still 9.5 s from shot 1. The two shots thus fall on
        // either side of the exporter's limit.
        late.dateTime.second = 13;
        const std::int64_t fixTime = *early.getTimeNanoseconds();
        {
            // The block ends this write access before the one to the shots begins, so the two are
            // never held together.
            GuardedValue<SceneGnssDataSet>::WriteAccess fixes(scene.mShared.gnssFixes);
            fixes->fixes = {early, late};
        }
        // The last component is the logarithm of the scale: the pose scales by 2 and its inverse
        // by 0.5. With a rotation, a translation and a scale all different from the identity, a
        // list that lost the inversion or the scale would show it.
        shotPose = TooN::SIM3<double>::exp(TooN::makeVector(100.0, -20.0, 300.0, 0.1, 0.2, -0.3, std::log(2.0)));
        GuardedValue<SceneHiResShotSet>::WriteAccess shots(scene.mShared.hiResShots);
        shots->shots.resize(2);
        shots->shots[0].setFromImage(picture(64, 48, 10));
        shots->shots[0].captureTime = fixTime + 2500000000LL;
        shots->shots[1].setFromImage(picture(64, 48, 200));
        shots->shots[1].pose = shotPose;
        shots->shots[1].captureTime = fixTime + 3500000000LL;
        // Copied before any export, so that an exported file can be compared byte for byte with
        // what the scene held.
        storedJpeg[0] = blobBytes(shots->shots[0].image);
        storedJpeg[1] = blobBytes(shots->shots[1].image);
    }

    QString url() const { return "file://" + folder; }

    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<HvApiItem> api;
    HvHiResShotImageProvider provider;
    TooN::SIM3<double> shotPose;
    std::string storedJpeg[2];
    testsupport::TempDir out;
    QString folder;
};

TEST_F(HiResShotProviderTest, CountsSizesAndServedImages)
{
    EXPECT_EQ(provider.getNumHiResShots(), 2);
    EXPECT_EQ(provider.getNumSensorFrames(), 2);
    EXPECT_EQ(provider.expectedImageSize(), QSize(64, 48));
    // Thumbnails have a short side of 144, and small pictures are enlarged to reach it: 48 * 3 =
    // 144 and 64 * 3 = 192.
    EXPECT_EQ(provider.expectedImageThumbSize(), QSize(192, 144));
    EXPECT_EQ(provider.getStringList(), QStringList({"image://hiResShotImages/0", "image://hiResShotImages/1"}));
    EXPECT_EQ(provider.getStringListThumbnails().value(1), "image://hiResShotImages/thumb/1");

    QSize size;
    EXPECT_EQ(provider.requestImage("0", &size, QSize()).size(), QSize(64, 48));
    EXPECT_EQ(size, QSize(64, 48));
    EXPECT_EQ(provider.requestImage("thumb/1", &size, QSize()).size(), QSize(192, 144));
    // A prefix other than "thumb" is ignored and the full picture served. In the next line a
    // requested size with one side 0 counts as no request at all.
    EXPECT_EQ(provider.requestImage("x/1", nullptr, QSize()).size(), QSize(64, 48));
    EXPECT_EQ(provider.requestImage("1", nullptr, QSize(32, 0)).size(), QSize(64, 48));
    EXPECT_EQ(provider.requestImage("1", nullptr, QSize(32, 24)).size(), QSize(32, 24));
    EXPECT_EQ(provider.requestImage("0", nullptr, QSize()).format(), QImage::Format_RGBA8888);
    // Past the end, negative, not a number and empty: each gives the 1 x 1 placeholder, which is
    // not scaled to the requested 10 x 10.
    for (const char* id : {"2", "-1", "thumb/abc", "abc", ""})
        EXPECT_EQ(provider.requestImage(id, &size, QSize(10, 10)).size(), QSize(1, 1)) << id;

    // The engine thread copies a sensor frame with the scene held busy.
    std::vector<bool> busy;
    std::vector<bool> onEngineThread;
    api->generalResources()->getOperatorForScene(QString()).lock()->busyState().setCallback([&](bool value) {
        busy.push_back(value);
        onEngineThread.push_back(QThread::currentThread() == &api->engineThread());
    });
    const QImage sensor = provider.loadSensorFrameImage(1);
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
    EXPECT_EQ(onEngineThread, (std::vector<bool>{true, true}));
    // The callback refers to local vectors, so it must be removed before they go out of scope; the
    // operator lives on until TearDown.
    api->generalResources()->getOperatorForScene(QString()).lock()->busyState().setCallback({});
    ASSERT_EQ(sensor.size(), QSize(8, 6));
    EXPECT_EQ(sensor.pixel(1, 1), qRgba(0, 0, 0, 0)) << "the exact key colour is transparent black";
    // The neighbour (8, 4, 101) is far from the key colour and stays opaque.
    EXPECT_EQ(qAlpha(sensor.pixel(2, 1)), 255);
    EXPECT_TRUE(provider.loadSensorFrameImage(2).isNull());

    QSignalSpy count(&provider, &HvHiResShotImageProvider::numHiResShotsChanged);
    provider.onSceneContentHasChanged();
    EXPECT_EQ(count.count(), 0) << "the same scene again announces nothing";
}

TEST_F(HiResShotProviderTest, ExportOfHall3)
{
    // The name is built from the scene's file name without folder and suffix, plus the index
    // padded to five digits. The URL's scheme is removed, but a trailing slash is kept, hence the
    // "//" in the next line.
    EXPECT_EQ(provider.getSaveToFileName(0, url(), false), folder + "/Hall3_HiResShot_00000.jpg");
    EXPECT_EQ(provider.getSaveToFileName(1, url() + "/", false), folder + "//Hall3_HiResShot_00001.jpg");
    EXPECT_EQ(provider.getSaveToFileName(2, url(), false), QString());
    EXPECT_EQ(provider.getSavePoseToFileName(url(), false), folder + "/Hall3_HiResShots.txt");
    EXPECT_EQ(provider.getSavePoseToFileName(url(), true), folder + "/Hall3_SensorFrames.txt");
    EXPECT_FALSE(provider.testImageExistsInPath(0, url(), false));
    EXPECT_FALSE(provider.testPoseFilePathExists(url(), false));

    ASSERT_TRUE(provider.saveImagePoseTextTo(url(), false, OutputTransformGlobal, 1.0, false));
    ASSERT_TRUE(provider.saveImageTo(0, url() + "/", false, false));
    ASSERT_TRUE(provider.saveImageTo(1, url(), false, false));
    // Replacing is allowed here, so the refusal is due to the index alone; the listing below shows
    // that it left no file behind.
    EXPECT_FALSE(provider.saveImageTo(2, url(), true, false));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files),
              QStringList({"Hall3_HiResShot_00000.jpg", "Hall3_HiResShot_00001.jpg", "Hall3_HiResShots.txt"}));
    EXPECT_TRUE(provider.testImageExistsInPath(1, url() + "/", false)) << "the doubled separator still finds it";
    EXPECT_TRUE(provider.testPoseFilePathExists(url(), false));

    const std::string list = fileBytes(folder + "/Hall3_HiResShots.txt");
    const std::vector<std::string> lines = linesOf(list);
    ASSERT_EQ(lines.size(), 2u);
    // Shot 0 keeps the default pose, the identity, which is its own inverse. Every number has
    // seven decimals and a space after it, the last one included. linesOf() cuts off the line end,
    // so it is put back for the comparison.
    EXPECT_EQ(lines[0] + "\r\n",
              "Hall3_HiResShot_00000.jpg,1.0000000 0.0000000 0.0000000 0.0000000 0.0000000 1.0000000 0.0000000 "
              "0.0000000 0.0000000 0.0000000 1.0000000 0.0000000 0.0000000 0.0000000 0.0000000 1.0000000 \r\n");
    EXPECT_EQ(list.substr(list.size() - 3), "\r\n\n") << "a line feed ends the file";
    // The list gives camera-to-scene: the inverse of the stored pose.
    const TooN::Matrix<4, 4, double> listed = matrixOfLine(lines[1]);
    const TooN::SIM3<double> inverse = shotPose.inverse();
    // The pose keeps rotation and scale apart, while the listed matrix holds their product in its
    // upper left 3 x 3 part.
    const TooN::Matrix<3, 3, double> rotation = inverse.get_rotation().get_matrix() * inverse.get_scale();
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(listed[r][c], rotation[r][c], 1e-6);
        EXPECT_NEAR(listed[r][3], inverse.get_translation()[r], 1e-6);
    }
    EXPECT_EQ(lines[1].substr(0, 26), "Hall3_HiResShot_00001.jpg,");

    // Shot 0 has a fix 2.5 s away: an EXIF segment; shot 1's nearest is 3.5 s
    // away: the stored bytes unchanged.
    const std::string first = fileBytes(folder + "/Hall3_HiResShot_00000.jpg");
    EXPECT_NE(first, storedJpeg[0]);
    EXPECT_NE(first.find("Exif"), std::string::npos);
    EXPECT_EQ(fileBytes(folder + "/Hall3_HiResShot_00001.jpg"), storedJpeg[1]);

    // An existing file is kept unless the user agreed to replace it.
    QFile::remove(folder + "/Hall3_HiResShot_00001.jpg");
    std::ofstream(folder.toStdString() + "/Hall3_HiResShot_00001.jpg") << "old";
    EXPECT_FALSE(provider.saveImageTo(1, url(), false, false));
    // The pose list written at the start of the test is still there, so the same rule refuses this
    // call.
    EXPECT_FALSE(provider.saveImagePoseTextTo(url(), false, OutputTransformGlobal, 1.0, false));
    EXPECT_EQ(fileBytes(folder + "/Hall3_HiResShot_00001.jpg"), "old");
    EXPECT_TRUE(provider.saveImageTo(1, url(), true, false));
    EXPECT_EQ(fileBytes(folder + "/Hall3_HiResShot_00001.jpg"), storedJpeg[1]);
}

TEST_F(HiResShotProviderTest, SensorFramesAndAFailedWriteKeepsTheOldFile)
{
    ASSERT_TRUE(provider.saveImagePoseTextTo(url(), false, OutputTransformGlobal, 0.001, true));
    const std::vector<std::string> lines = linesOf(fileBytes(folder + "/Hall3_SensorFrames.txt"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(0, 28), "Hall3_SensorFrame_00000.jpg,");
    const TooN::SIM3<double> inverse = shotPose.inverse();
    // Dividing by 0.001 makes the translation 1000 times larger, and the tolerance grows with it
    // from 1e-6 to 1e-3.
    EXPECT_NEAR(matrixOfLine(lines[1])[0][3], inverse.get_translation()[0] * 1000.0, 1e-3)
        << "the unit denominator divides translations";

    ASSERT_TRUE(provider.saveImageTo(0, url(), false, true));
    QImage written(folder + "/Hall3_SensorFrame_00000.jpg");
    ASSERT_EQ(written.size(), QSize(8, 6));
    // JPEG is lossy, so the pixel need not be exactly black. The key colour itself would give 245
    // + 59 = 304, far above the bound. Blue is left out because the surrounding pixels have a blue
    // of 100, which the compression can spread into this one.
    EXPECT_LT(qRed(written.pixel(1, 1)) + qGreen(written.pixel(1, 1)), 120) << "the key colour comes out dark";
    EXPECT_FALSE(provider.saveImageTo(2, url(), true, true));

    // A full disk in the middle of a write leaves the previous file whole.
    const QString frame = folder + "/Hall3_SensorFrame_00001.jpg";
    const QString shot = folder + "/Hall3_HiResShot_00000.jpg";
    const std::string old(200, 'o');
    std::ofstream(frame.toStdString(), std::ios::binary) << old;
    std::ofstream(shot.toStdString(), std::ios::binary) << old;
    {
        // The old files of 200 bytes are written before the limit applies. Under it no file can
        // grow past 64 bytes, so both exports break off early. The block ends the limit, and the
        // same export succeeds afterwards.
        testsupport::FileSizeLimit limit(64);
        EXPECT_FALSE(provider.saveImageTo(1, url(), true, true));
        EXPECT_FALSE(provider.saveImageTo(0, url(), true, false));
    }
    EXPECT_EQ(fileBytes(frame), old);
    EXPECT_EQ(fileBytes(shot), old);
    // The four are the pose list, sensor frames 0 and 1, and shot 0.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 4) << "no stray temporary files";
    EXPECT_TRUE(provider.saveImageTo(1, url(), true, true));
    EXPECT_NE(fileBytes(frame), old);
}

// Each exported sensor frame is one fetch by the engine thread (the busy
// hold it takes for the copy), high resolution first.
TEST_F(HiResShotProviderTest, ExportedSensorFramesAreFetchedByTheEngineThreadHighResolutionFirst)
{
    const boost::shared_ptr<TarnOperator> op = api->generalResources()->getOperatorForScene(QString()).lock();
    // Only frame 1 gets a second, larger picture, so the size of each exported file tells which
    // one was used: 16 x 12 for frame 1, and the ordinary 8 x 6 for frame 0, which has no other.
    op->sceneModel().mQuinces[1]->mHighResColor = picture(16, 12, 30);
    int engineFetches = 0;
    int otherHolds = 0;
    // Only the start of a hold is counted, so one fetch counts once although the callback runs
    // again when the hold ends.
    op->busyState().setCallback([&](bool busy) {
        if (busy)
            ++(QThread::currentThread() == &api->engineThread() ? engineFetches : otherHolds);
    });
    ASSERT_TRUE(provider.saveImageTo(0, url(), false, true));
    ASSERT_TRUE(provider.saveImageTo(1, url(), false, true));
    EXPECT_FALSE(provider.saveImageTo(2, url(), false, true));
    op->busyState().setCallback({});
    // Two fetches for three calls: index 2 does not exist and is refused without taking a hold.
    EXPECT_EQ(engineFetches, 2);
    EXPECT_EQ(otherHolds, 0);
    EXPECT_EQ(QImage(folder + "/Hall3_SensorFrame_00000.jpg").size(), QSize(8, 6));
    EXPECT_EQ(QImage(folder + "/Hall3_SensorFrame_00001.jpg").size(), QSize(16, 12));
}

TEST_F(HiResShotProviderTest, NothingWithoutRootItemOrScene)
{
    // The provider was already told of the scene in SetUp, yet without a root item it serves and
    // saves nothing.
    annotation_images::setRootItemProvider({});
    EXPECT_EQ(provider.requestImage("0", nullptr, QSize()).size(), QSize(1, 1));
    EXPECT_EQ(provider.getSaveToFileName(0, url(), false), QString());
    EXPECT_FALSE(provider.saveImageTo(0, url(), true, false));
    // Put back so that the failures below come from the missing scene and not from the missing
    // item.
    annotation_images::setRootItemProvider([this] { return api.get(); });
    HvGeneralResources* engine = api->generalResources();
    // The object lives in the engine thread, so the scene is discarded there. The call returns
    // only when that is done, so the next lines already see the scene gone.
    invokeAndWait(engine, [engine] { engine->discardPrincipalScene(); });
    EXPECT_EQ(provider.getNumSensorFrames(), 0) << "the kept scene went with the engine's";
    EXPECT_EQ(provider.requestImage("0", nullptr, QSize()).size(), QSize(1, 1));
    // Replacing is allowed, so an existing file cannot be the reason for the refusal. The last
    // check makes sure that no empty list was created either.
    EXPECT_FALSE(provider.saveImagePoseTextTo(url(), true, OutputTransformGlobal, 1.0, false));
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
}

} // namespace
