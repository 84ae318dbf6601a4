// A scan driven from another program through the automation socket, end to
// end: the program itself plays generated sequences with exact ground truth,
// and its results are measured against the true surfaces. The program runs
// under a German locale throughout: what it writes and answers must not
// change with it.

#include <QDir>
#include <QFile>
#include <QDateTime>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iomanip>
#include <iostream>
#include <locale>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "ShellTestSupport.h"
#include "app/tests/gui/ProgramSession.h"
#include "app/tests/gui/SavedScan.h"
#include "app/tests/gui/SequenceFrames.h"
#include "drivers/playback/RgbdSequenceFolder.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "testsupport/Display.h"
#include "testsupport/GlContext.h"
#include "testsupport/Sanitizers.h"
#include "testsupport/synthetic/SyntheticAprilTags.h"
#include "testsupport/synthetic/SyntheticScene.h"
#include "tracking/engine/SceneEngineAdapter.h"
#include "tracking/engine/TarnOperator.h"

using namespace programrun;

namespace {

using Point = TooN::Vector<3, double>;

// How long a scan records: the studio's sweep is periodic, so the scan may
// run over the sequence's end. The playback waits for the program, so a
// loaded machine records fewer frames in a given time: a scan records until
// it has its key frames (the fit to the tags wants most of the sweep), for
// a while at most: a sanitised program takes 100-180 s for the tagged
// scan's key frames beside the other tests.
constexpr int kTaggedKeyFrames = 5;
constexpr int kPlainKeyFrames = 3;
constexpr int kRecordTimeoutMs = testsupport::kSanitizerAllocator ? 480000 : 120000;
constexpr int kResultTimeoutMs = 480000;

void useGermanLocale(Session& session)
{
    session.setEnvironment("LANG", "de_DE.UTF-8");
    session.setEnvironment("LC_ALL", "de_DE.UTF-8");
}

// The build's studio with the printed end tags of its two scale bars, as
// the playback camera sees it, and the four tags' true centres as control
// points in `dir` ("apriltag-targets.txt").
struct TaggedStudio {
    std::filesystem::path sequence;
    std::filesystem::path controlPoints;
};

TaggedStudio taggedStudio(const QTemporaryDir& dir)
{
    TaggedStudio studio{ORBEX_SCALE_BAR_SEQUENCE_DIR,
                        std::filesystem::path(dir.path().toStdString()) / "apriltag-targets.txt"};
    synthetic::writePrintedTagTargets(studio.controlPoints, synthetic::studioScaleBarTags());
    return studio;
}

// Starts recording a scan of the session's sequence from the gallery.
void startRecordingFromTheGallery(const Session& session)
{
    const QString socket = session.socketPath();
    ASSERT_TRUE(waitForReply(socket, "StartNewScan", "OK", 60000)) << logTail(session);
    ASSERT_TRUE(waitForReply(socket, "IsSensorRunning", "YES", 60000)) << logTail(session);
    ASSERT_EQ(askAutomation(socket, "StartMapping"), "OK");
    ASSERT_TRUE(waitForReply(socket, "IsMapping", "YES", 20000));
}

// Records a scan until it has `keyFrames` key frames; `scan` counts the
// session's scans that have reached that many, this one included.
void recordKeyFrames(const Session& session, int scan, int keyFrames)
{
    startRecordingFromTheGallery(session);
    EXPECT_TRUE(waitForKeyFrames(session, keyFrames, scan, kRecordTimeoutMs))
        << "recorded for long without " << keyFrames << " key frames";
}

// The final "IsFileReady" reply of a request ("OK" or "Failed"; "NO" when
// none came in time); anything but "OK" prints what the log says of the scan
// and its steps.
QString resultOf(const Session& session, int timeoutMs)
{
    QString reply;
    waitUntil(
        [&] {
            reply = askAutomation(session.socketPath(), "IsFileReady");
            return reply != "NO";
        },
        timeoutMs, 500);
    if (reply != "OK")
        for (const std::string& text : logTexts(session.logFile()))
            if (containsLine({text}, "scan finished with") || containsLine({text}, "Post-capture steps") ||
                containsLine({text}, "Control-target fit") || containsLine({text}, "post-capture steps"))
                std::cout << "  log: " << text << std::endl;
    return reply;
}

QByteArray stopAndProcess(const QString& output, const QString& control)
{
    return "StopMappingAndProcess\t" + output.toUtf8() + "\t" + control.toUtf8() + "\t1.0\t0";
}

// The vertices of a binary little-endian PLY file, by their x, y and z
// properties (float or double).
std::vector<Point> plyPoints(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.readLine().startsWith("ply"))
        return {};
    int vertices = 0, recordSize = 0;
    int offset[3] = {-1, -1, -1};
    bool isDouble[3] = {false, false, false};
    for (QByteArray line = file.readLine(); !line.isEmpty() && !line.startsWith("end_header"); line = file.readLine()) {
        const QList<QByteArray> words = line.trimmed().split(' ');
        if (words.size() == 3 && words[0] == "element" && words[1] == "vertex")
            vertices = words[2].toInt();
        if (words.size() != 3 || words[0] != "property")
            continue;
        const int axis = words[2] == "x" ? 0 : words[2] == "y" ? 1 : words[2] == "z" ? 2 : -1;
        if (axis >= 0) {
            offset[axis] = recordSize;
            isDouble[axis] = words[1] == "double";
        }
        recordSize += words[1] == "uchar" || words[1] == "uint8" ? 1 : words[1] == "double" ? 8 : 4;
    }
    if (offset[0] < 0 || offset[1] < 0 || offset[2] < 0)
        return {};
    const QByteArray data = file.readAll();
    std::vector<Point> points;
    for (int i = 0; i < vertices && (i + 1) * recordSize <= data.size(); ++i) {
        Point p;
        for (int a = 0; a < 3; ++a) {
            const char* at = data.constData() + i * recordSize + offset[a];
            if (isDouble[a]) {
                std::memcpy(&p[a], at, sizeof(double));
            } else {
                float f = 0.0f;
                std::memcpy(&f, at, sizeof f);
                p[a] = f;
            }
        }
        points.push_back(p);
    }
    return points;
}

// The points of a PTS file: a count, then one point a line, its fields
// separated by commas and its numbers written with a decimal point; a line
// in any other form is counted in `badLines`.
std::vector<Point> ptsPoints(const QString& path, int& badLines)
{
    badLines = 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const long count = file.readLine().trimmed().toLong();
    std::vector<Point> points;
    for (QByteArray line = file.readLine(); !line.isEmpty(); line = file.readLine()) {
        const QList<QByteArray> fields = line.trimmed().split(',');
        bool ok = fields.size() == 7;
        Point p;
        for (int a = 0; a < 3 && ok; ++a)
            p[a] = fields[a].toDouble(&ok);
        if (ok)
            points.push_back(p);
        else
            ++badLines;
    }
    if (static_cast<long>(points.size()) + badLines != count)
        ++badLines;
    return points;
}

// The exports are written in the unit the user chose: millimetres or
// metres. A room's coordinates tell which.
std::vector<Point> inMetres(std::vector<Point> points)
{
    if (points.empty())
        return points;
    std::vector<double> sizes;
    for (std::size_t i = 0; i < points.size(); i += 97)
        sizes.push_back(TooN::norm(points[i]));
    std::nth_element(sizes.begin(), sizes.begin() + sizes.size() / 2, sizes.end());
    const double scale = sizes[sizes.size() / 2] > 50.0 ? 0.001 : 1.0;
    for (Point& p : points)
        p *= scale;
    return points;
}

struct Accuracy {
    double medianMm = 1e9;
    double within5mm = 0.0;
};

// Distances of (a sample of) the points to the scene's true surfaces.
Accuracy accuracyOf(const std::vector<Point>& worldMetres, synthetic::SceneKind kind)
{
    const synthetic::SyntheticScene truth(kind);
    std::vector<double> distances;
    const std::size_t step = std::max<std::size_t>(1, worldMetres.size() / 20000);
    for (std::size_t i = 0; i < worldMetres.size(); i += step)
        distances.push_back(1000.0 * truth.distanceToSurface(worldMetres[i]));
    Accuracy accuracy;
    if (distances.empty())
        return accuracy;
    const long close = std::count_if(distances.begin(), distances.end(), [](double d) { return d < 5.0; });
    std::nth_element(distances.begin(), distances.begin() + distances.size() / 2, distances.end());
    accuracy.medianMm = distances[distances.size() / 2];
    accuracy.within5mm = static_cast<double>(close) / static_cast<double>(distances.size());
    return accuracy;
}

// The newest scan file of the session's data folder.
QString newestScan(const Session& session)
{
    const QFileInfoList files =
        QDir(session.path("Documents/Orbex/Data")).entryInfoList({"*.hv"}, QDir::Files, QDir::Time);
    return files.isEmpty() ? QString() : files.first().filePath();
}

// The true pose (camera to world, metres) of the first key frame of a saved
// scan of the sequence: the frame of a result written without control
// points. The program registers the depth onto the colour camera's grid, so
// a key frame sees from the colour camera.
bool firstKeyFrameTruePose(const QString& scanFile, const std::filesystem::path& sequenceFolder,
                           TooN::SE3<double>& cameraToWorld)
{
    bool found = false;
    programrun::withScanFile(scanFile, [&](TarnOperator& engine) {
        const Scene& scene = *engine::sceneOf(engine.scene());
        if (scene.mQuinces.empty())
            return;
        const playback::RgbdSequenceFolder sequence = playback::readRgbdSequence(sequenceFolder);
        std::vector<CVD::Image<CVD::Rgb<unsigned char>>> colours;
        for (const playback::FramePair& pair : sequence.pairs())
            colours.push_back(sequence.loadColour(pair.colourIndex));
        cameraToWorld = sequence.groundTruth[sequenceFrameOf(colours, *scene.mQuinces.front())].cameraToWorld *
                        sequence.depthToColour.inverse();
        found = true;
    });
    return found;
}

// The text of the log's last state line ("[APP STATE]: ..."), or empty.
std::string lastStateLine(const Session& session)
{
    const std::vector<std::string> texts = logTexts(session.logFile());
    for (auto it = texts.rbegin(); it != texts.rend(); ++it)
        if (const std::size_t at = it->find("[APP STATE]: "); at != std::string::npos)
            return it->substr(at);
    return {};
}

// The build's studio for its first `studioFrames` frames, then the first
// `corridorFrames` of its corridor (the same playback camera): the camera is
// carried off to a place that its scan has never seen, so tracking is lost
// for as long as the corridor plays. The frames are the build's own files,
// linked rather than copied where the file system allows.
std::filesystem::path studioThenCorridor(const QTemporaryDir& dir, std::size_t studioFrames,
                                         std::size_t corridorFrames)
{
    namespace fs = std::filesystem;
    const playback::RgbdSequenceFolder studio = playback::readRgbdSequence(ORBEX_DEFAULT_SEQUENCE_DIR);
    const playback::RgbdSequenceFolder corridor = playback::readRgbdSequence(ORBEX_CORRIDOR_SEQUENCE_DIR);
    const fs::path folder = fs::path(dir.path().toStdString()) / "studio-then-corridor";
    fs::create_directories(folder / "rgb");
    fs::create_directories(folder / "depth");
    fs::copy_file(studio.folder / playback::kIntrinsicsFile, folder / playback::kIntrinsicsFile);
    std::ofstream colourIndex(folder / playback::kColourIndexFile), depthIndex(folder / playback::kDepthIndexFile);
    colourIndex.imbue(std::locale::classic());
    depthIndex.imbue(std::locale::classic());
    std::size_t frame = 0;
    const auto add = [&](const playback::RgbdSequenceFolder& from, const playback::FramePair& pair) {
        const std::string name = std::to_string(100000 + frame) + ".png";
        const double time = static_cast<double>(frame++) / studio.frameRate;
        for (const auto& [entry, stream, index] :
             {std::tuple{from.colourFrames[pair.colourIndex], "rgb/", &colourIndex},
              std::tuple{from.depthFrames[pair.depthIndex], "depth/", &depthIndex}}) {
            std::error_code linked;
            fs::create_hard_link(from.folder / entry.name, folder / stream / name, linked);
            if (linked)
                fs::copy_file(from.folder / entry.name, folder / stream / name);
            *index << std::fixed << std::setprecision(6) << time << ' ' << stream << name << '\n';
        }
    };
    const std::vector<playback::FramePair> studioPairs = studio.pairs(), corridorPairs = corridor.pairs();
    for (std::size_t i = 0; i < studioFrames && i < studioPairs.size(); ++i)
        add(studio, studioPairs[i]);
    for (std::size_t i = 0; i < corridorFrames && i < corridorPairs.size(); ++i)
        add(corridor, corridorPairs[i]);
    return folder;
}

class AutomationDeliverable : public ::testing::Test {
protected:
    void SetUp() override
    {
        shelltest::useDisplayOfItsOwn();
        testsupport::requireDisplay();
    }
};

// With the true centres of the printed AprilTags as control points the
// tags are fitted, and an accepted fit puts the result in their frame, on the
// true surfaces; without control points the result lies in the scan's own
// frame, that of its first key frame. The
// second request, made after the first result took the program back to the
// gallery, is the only one "IsFileReady" answers for, and its format (PTS)
// follows its name.
TEST_F(AutomationDeliverable, ControlPointsOfPrintedTagsPutTheResultInTheirFrame)
{
    QTemporaryDir dir;
    const TaggedStudio studio = taggedStudio(dir);
    const std::filesystem::path& sequence = studio.sequence;
    const QString control = QString::fromStdString(studio.controlPoints.string());
    Session session;
    prepareScanSession(session, QString::fromStdString(sequence.string()));
    useGermanLocale(session);
    auto orbex = session.start({"-log2"});
    ASSERT_TRUE(session.waitForLogLine("API ready finished.", 60000));
    const QString socket = session.socketPath();

    recordKeyFrames(session, 1, kTaggedKeyFrames);
    const QString fitted = session.path("fitted.ply");
    ASSERT_EQ(askAutomation(socket, stopAndProcess(fitted, control)), "OK");
    // The tags are what the control points are matched with; the tags seen
    // while scanning and those found in the key frames afterwards agree, so
    // the check accepts the fit and the result lies in the control points'
    // frame, on the true surfaces.
    ASSERT_EQ(resultOf(session, kResultTimeoutMs), "OK") << "the fit to the printed tags was refused";
    EXPECT_TRUE(containsLine(logTexts(session.logFile()), "the control targets fit the AprilTags"))
        << "the control points were not matched with the tags";
    const Accuracy withControl = accuracyOf(inMetres(plyPoints(fitted)), synthetic::SceneKind::Studio);
    std::cout << "Result with control points: median " << withControl.medianMm << " mm from the true surfaces, "
              << 100.0 * withControl.within5mm << " % within 5 mm" << std::endl;
    EXPECT_LT(withControl.medianMm, 10.0) << "not in the frame of the control points";

    // Back in the gallery: a new scan, whose request is the current one.
    recordKeyFrames(session, 2, kPlainKeyFrames);
    EXPECT_EQ(askAutomation(socket, "IsFileReady"), "NO") << "the last scan's file answered for this one";
    const QString own = session.path("own.pts");
    ASSERT_EQ(askAutomation(socket, stopAndProcess(own, "NoControl")), "OK");
    ASSERT_EQ(resultOf(session, kResultTimeoutMs), "OK") << "no result without control points";
    int badLines = 0;
    std::vector<Point> points = inMetres(ptsPoints(own, badLines));
    EXPECT_EQ(badLines, 0) << "PTS lines not in the locale-independent form";
    ASSERT_GT(points.size(), 1000u);
    TooN::SE3<double> firstToWorld;
    ASSERT_TRUE(firstKeyFrameTruePose(newestScan(session), sequence, firstToWorld));
    for (Point& p : points)
        p = firstToWorld * p;
    const Accuracy withoutControl = accuracyOf(points, synthetic::SceneKind::Studio);
    std::cout << "Result without control points: median " << withoutControl.medianMm
              << " mm from the true surfaces, " << 100.0 * withoutControl.within5mm << " % within 5 mm" << std::endl;
    EXPECT_LT(withoutControl.medianMm, 30.0) << "not in the frame of the first key frame";
    EXPECT_EQ(askAutomation(socket, "Alive"), "OK");
    EXPECT_EQ(terminate(*orbex), 0);
}

// What an integrator sees when a request cannot be carried out: wrong
// arguments are refused at once in every state and the scan goes on; a scan
// can be cancelled, leaving nothing behind; control points that do not fit
// the scan make "IsFileReady" answer "Failed", write no result, keep the
// saved scan as it was, and the program is back where a new scan starts.
TEST_F(AutomationDeliverable, RefusalsAndFailuresAreAnsweredAndANewScanCanStart)
{
    Session session;
    prepareScanSession(session);
    useGermanLocale(session);
    const QString missing = session.path("missing");
    const QString output = session.path("result.ply");
    // Targets numbered like tags, with no tag or corner in the room to match.
    const QString unfit = session.path("unfit.txt");
    shelltest::writeFile(unfit, "1,0,0,0\n2,1000,0,0\n3,0,1000,0\n4,0,0,1000\n");
    auto orbex = session.start({"-log2"});
    ASSERT_TRUE(session.waitForLogLine("API ready finished.", 60000));
    ASSERT_TRUE(session.waitForLogLine("Displaying Gallery: "));
    const QString socket = session.socketPath();

    struct Refusal {
        QByteArray request;
        const char* reply;
    };
    const Refusal inTheGallery[] = {
        {stopAndProcess(output, missing + "/control.txt"), "BadArguments"},
        {stopAndProcess(missing + "/result.ply", "NoControl"), "BadArguments"},
        {stopAndProcess(output, "NoControl"), "BadState"},
        {"CancelMapping", "BadState"},
    };
    for (const Refusal& r : inTheGallery)
        EXPECT_EQ(askAutomation(socket, r.request), r.reply) << r.request.toStdString();

    startRecordingFromTheGallery(session);
    EXPECT_EQ(askAutomation(socket, stopAndProcess(output, missing + "/control.txt")), "BadArguments");
    EXPECT_EQ(askAutomation(socket, "IsMapping"), "YES") << "a refused request stops nothing";
    const long galleries = countLines(logTexts(session.logFile()), "Displaying Gallery: ");
    ASSERT_EQ(askAutomation(socket, "CancelMapping"), "OK");
    ASSERT_TRUE(waitForCount(session, "Displaying Gallery: ", galleries + 1, 60000));
    EXPECT_TRUE(newestScan(session).isEmpty()) << "a cancelled scan is not kept";

    // Key frames for the fit to be tried on.
    const std::string keyFrames = "HvTrackingItem: the scan has " + std::to_string(kPlainKeyFrames) + " key frames";
    const long reached = countLines(logTexts(session.logFile()), keyFrames);
    startRecordingFromTheGallery(session);
    ASSERT_TRUE(waitForCount(session, keyFrames, reached + 1, kRecordTimeoutMs)) << logTail(session);
    ASSERT_EQ(askAutomation(socket, stopAndProcess(output, unfit)), "OK");
    ASSERT_EQ(resultOf(session, kResultTimeoutMs), "Failed");
    EXPECT_TRUE(session.waitForLogLine("the poses stay as they were"));
    EXPECT_FALSE(QFileInfo::exists(output)) << "a result written although the fit failed";
    const QString saved = newestScan(session);
    ASSERT_FALSE(saved.isEmpty()) << "the scan was not saved before the steps";
    const QDateTime savedAt = QFileInfo(saved).lastModified();
    ASSERT_TRUE(waitForReply(socket, "StartNewScan", "OK", 60000)) << "no new scan after the failure";
    EXPECT_TRUE(waitForReply(socket, "IsFileReady", "NO", 60000)) << "the failed request answers for the new scan";
    EXPECT_EQ(QFileInfo(saved).lastModified(), savedAt) << "the saved scan changed after the failed fit";
    EXPECT_EQ(terminate(*orbex), 0);
}

// The requests an integrator sends right after an accepted stop-and-process
// find the scan ending, not still running: it can be neither cancelled,
// stopped nor processed a second time, at once or once the interface has
// caught up. The
// result answers once the program is back where a new scan starts, so the
// next "StartNewScan" is taken at once; the result is in the length unit
// chosen in Settings, as the page's exports are.
TEST_F(AutomationDeliverable, RequestsRightAfterAStopFindTheScanEnding)
{
    Session session;
    // Metres, the third unit of Settings, "Units / More".
    prepareScanSession(session, QStringLiteral(ORBEX_DEFAULT_SEQUENCE_DIR), "unitChoiceIndex=2\n");
    useGermanLocale(session);
    auto orbex = session.start({"-log2"});
    ASSERT_TRUE(session.waitForLogLine("API ready finished.", 60000));
    const QString socket = session.socketPath();

    recordKeyFrames(session, 1, kPlainKeyFrames);
    const QString first = session.path("first.ply");
    const QString second = session.path("second.ply");
    ASSERT_EQ(askAutomation(socket, stopAndProcess(first, "NoControl")), "OK");
    EXPECT_EQ(askAutomation(socket, "CancelMapping"), "BadState") << "the ending scan was thrown away";
    EXPECT_EQ(askAutomation(socket, "StopMapping"), "BadState");
    EXPECT_EQ(askAutomation(socket, stopAndProcess(second, "NoControl")), "BadState");
    EXPECT_EQ(askAutomation(socket, "IsMapping"), "NO");
    // Once the interface has caught up with the stop, as before.
    ASSERT_TRUE(session.waitForLogLine("HvTrackingItem: scan finished with ", 120000)) << logTail(session);
    EXPECT_EQ(askAutomation(socket, "CancelMapping"), "BadState") << "the ending scan was thrown away";
    EXPECT_EQ(askAutomation(socket, "StartMapping"), "BadState");

    ASSERT_EQ(resultOf(session, kResultTimeoutMs), "OK");
    EXPECT_EQ(askAutomation(socket, "StartNewScan"), "OK") << "the result answered before the gallery was back";
    EXPECT_FALSE(QFileInfo::exists(second)) << "a refused request wrote its file";
    QFile ply(first);
    ASSERT_TRUE(ply.open(QIODevice::ReadOnly));
    const QByteArray header = ply.read(4096);
    EXPECT_TRUE(header.contains("\ncomment length unit: metre (m)\n")) << header.left(400).toStdString();
    // A room scanned in a few seconds, in metres: neither millimetres nor kilometres.
    std::vector<double> radii;
    for (const Point& p : plyPoints(first))
        radii.push_back(TooN::norm(p));
    ASSERT_GT(radii.size(), 1000u);
    std::nth_element(radii.begin(), radii.begin() + radii.size() / 2, radii.end());
    EXPECT_GT(radii[radii.size() / 2], 0.1);
    EXPECT_LT(radii[radii.size() / 2], 10.0);

    ASSERT_TRUE(waitForReply(socket, "IsSensorRunning", "YES", 60000)) << "the new scan did not start";
    EXPECT_EQ(askAutomation(socket, "CancelMapping"), "OK");
    EXPECT_EQ(terminate(*orbex), 0);
}

// How many scans of the session have ended, and the key frames of the last
// one ("HvTrackingItem: scan finished with N key frames"); -1 before any.
int keyFramesOfScan(const Session& session, int scan)
{
    const std::string lead = "HvTrackingItem: scan finished with ";
    int seen = 0;
    for (const std::string& text : logTexts(session.logFile()))
        if (const std::size_t at = text.find(lead); at != std::string::npos && ++seen == scan)
            return std::atoi(text.c_str() + at + lead.size());
    return -1;
}

// A stop right after an accepted start, before the interface shows the
// capture: each stopping request is taken, and the scan ends cleanly, as
// one that never reached its first key frame (nothing kept, back in the
// gallery; a stop-and-process says "Failed") or as any scan with key frames
// (saved, or its result written).
TEST_F(AutomationDeliverable, AStopRightAfterAnAcceptedStartIsTaken)
{
    Session session;
    prepareScanSession(session);
    useGermanLocale(session);
    auto orbex = session.start({"-log2"});
    ASSERT_TRUE(session.waitForLogLine("API ready finished.", 60000));
    const QString socket = session.socketPath();
    const QDir data(session.path("Documents/Orbex/Data"));
    // "StartNewScan" is taken only in the gallery.
    const auto newScanFromTheGallery = [&] {
        return waitForReply(socket, "StartNewScan", "OK", 60000) && waitForReply(socket, "IsSensorRunning", "YES", 60000);
    };
    const auto startAndStopAtOnce = [&](const QByteArray& stop) {
        EXPECT_EQ(askAutomation(socket, "StartMapping"), "OK");
        EXPECT_EQ(askAutomation(socket, "IsMapping"), "YES") << "the accepted start is not mapping";
        EXPECT_EQ(askAutomation(socket, "StartMapping"), "BadState") << "started twice";
        EXPECT_EQ(askAutomation(socket, stop), "OK") << stop.toStdString();
        EXPECT_EQ(askAutomation(socket, "StopMapping"), "BadState") << "stopped twice";
    };

    ASSERT_TRUE(newScanFromTheGallery());
    startAndStopAtOnce("CancelMapping");
    ASSERT_TRUE(newScanFromTheGallery()) << "the cancelled scan did not end";
    EXPECT_TRUE(data.entryList({"*.hv"}, QDir::Files).isEmpty()) << "the cancelled scan was kept";

    const QString result = session.path("at-once.ply");
    startAndStopAtOnce(stopAndProcess(result, "NoControl"));
    const QString told = resultOf(session, kResultTimeoutMs);
    ASSERT_TRUE(session.waitForLogLine("HvTrackingItem: scan finished with ", 60000));
    const int processed = keyFramesOfScan(session, 1);
    std::cout << "Stop-and-process right after the start: " << processed << " key frames, " << told.toStdString()
              << std::endl;
    EXPECT_EQ(told, processed == 0 ? "Failed" : "OK");
    EXPECT_EQ(QFileInfo::exists(result), processed > 0);

    ASSERT_TRUE(newScanFromTheGallery()) << "not back in the gallery after the result";
    startAndStopAtOnce("StopMapping");
    ASSERT_TRUE(waitForCount(session, "HvTrackingItem: scan finished with ", 2, 60000)) << [&] {
        std::string tail;
        const std::vector<std::string> texts = logTexts(session.logFile());
        for (std::size_t i = texts.size() > 60 ? texts.size() - 60 : 0; i < texts.size(); ++i)
            tail += "\n  " + texts[i];
        return tail;
    }();
    const int stopped = keyFramesOfScan(session, 2);
    std::cout << "Stop right after the start: " << stopped << " key frames" << std::endl;
    if (stopped == 0) {
        EXPECT_TRUE(session.waitForLogLine("the scan ended before its first key frame; nothing is kept."));
        EXPECT_TRUE(waitForReply(socket, "StartNewScan", "OK", 60000)) << "the empty scan did not end";
    } else {
        EXPECT_TRUE(session.waitForLogLine("The scan is shown.", 120000));
    }
    EXPECT_EQ(askAutomation(socket, "Alive"), "OK");
    EXPECT_EQ(terminate(*orbex), 0);
}

// A second start hands its scan to the instance of its own session, also
// while the user's programs of other sessions (other runtime folders) start
// and end beside it: their single-instance channels are theirs.
TEST_F(AutomationDeliverable, ASecondStartHandsItsScanToTheInstanceOfItsSession)
{
    Session session;
    Session bystander;
    for (Session* s : {&session, &bystander})
        shelltest::writeFile(s->path(".config/Halvane/Orbex.conf"), "[General]\nhaveAcceptedEula=true\n");
    const QString scan = session.path("handed.hv");
    shelltest::writeFile(scan, "no scan inside");

    auto running = session.start({"-log2"});
    ASSERT_TRUE(session.waitForLogLine("WindowsInterprocCommunication : Waiting for message.", 60000));
    ASSERT_TRUE(session.waitForLogLine("Displaying Gallery: ", 60000));
    auto other = bystander.start({"-log2"});
    ASSERT_TRUE(bystander.waitForLogLine("WindowsInterprocCommunication : Waiting for message.", 60000));
    ASSERT_TRUE(bystander.waitForLogLine("API ready finished.", 60000));
    EXPECT_EQ(terminate(*other), 0);

    auto second = session.start({scan});
    ASSERT_TRUE(second->waitForFinished(30000));
    EXPECT_EQ(second->exitCode(), 0) << "the running instance did not take the scan";
    EXPECT_TRUE(session.waitForLogLine("Displaying View3D: " + scan.toStdString()));
    EXPECT_FALSE(containsLine(logTexts(bystander.logFile()), "Emitting file load request"));
    EXPECT_EQ(terminate(*running), 0);
}

// Control points of two tags only, both ends of one scale bar: sighted in
// several key frames, they still fix no turn about the line between them.
// "IsFileReady" answers "Failed", nothing is written, and the log says why.
TEST_F(AutomationDeliverable, ControlPointsOnOneLineAreRefused)
{
    QTemporaryDir dir;
    const TaggedStudio studio = taggedStudio(dir);
    std::vector<synthetic::PrintedTag> pair;
    for (const synthetic::PrintedTag& tag : synthetic::studioScaleBarTags())
        if (tag.id == 537 || tag.id == 551)
            pair.push_back(tag);
    ASSERT_EQ(pair.size(), 2u);
    synthetic::writePrintedTagTargets(studio.controlPoints, pair);
    Session session;
    prepareScanSession(session, QString::fromStdString(studio.sequence.string()));
    useGermanLocale(session);
    auto orbex = session.start({"-log2"});
    ASSERT_TRUE(session.waitForLogLine("API ready finished.", 60000));

    recordKeyFrames(session, 1, kTaggedKeyFrames);
    const QString output = session.path("fitted.ply");
    ASSERT_EQ(askAutomation(session.socketPath(),
                            stopAndProcess(output, QString::fromStdString(studio.controlPoints.string()))),
              "OK");
    EXPECT_EQ(resultOf(session, kResultTimeoutMs), "Failed") << "a fit to two tags was accepted";
    const std::vector<std::string> log = logTexts(session.logFile());
    EXPECT_TRUE(containsLine(log, "distinct targets lie on one line")) << "the log does not say why";
    EXPECT_TRUE(containsLine(log, "the poses stay as they were"));
    EXPECT_FALSE(QFileInfo::exists(output)) << "a result written although the fit failed";
    EXPECT_TRUE(waitForReply(session.socketPath(), "StartNewScan", "OK", 60000)) << "no new scan after the failure";
    EXPECT_EQ(terminate(*orbex), 0);
}

// Control points that disagree with the tags the scan sees. On two key
// frames, pulling the scan onto them bends nothing, so the pose-graph check
// passes and only the fit's residuals tell: one tag surveyed 300 mm and
// another 250 mm off. One tag 40 mm too high is refused on the longer scan
// too. "IsFileReady" answers "Failed", nothing is written and the log says
// how far the targets lie from the tags. (The true positions give a result
// in their frame: ControlPointsOfPrintedTagsPutTheResultInTheirFrame.) Each
// survey gets a program of its own, so that each scan sees the same start
// of the sweep; the first two key frames see three tags only, two of them
// surveyed 300 and 250 mm high so that the three do not lie on one line.
TEST_F(AutomationDeliverable, ControlPointsThatDoNotMatchTheTagsAreRefused)
{
    QTemporaryDir dir;
    const TaggedStudio studio = taggedStudio(dir);
    struct Survey {
        const char* what;
        std::vector<std::pair<int, double>> raisedMm; // tag id, millimetres up
        int keyFrames;
    };
    const Survey surveys[] = {
        {"tags 551 and 531 surveyed 300 and 250 mm high", {{551, 300.0}, {531, 250.0}}, 2},
        {"tag 531 surveyed 40 mm high", {{531, 40.0}}, kTaggedKeyFrames},
    };
    int surveyIndex = 0;
    for (const Survey& survey : surveys) {
        SCOPED_TRACE(survey.what);
        std::vector<synthetic::PrintedTag> tags = synthetic::studioScaleBarTags();
        for (synthetic::PrintedTag& tag : tags)
            for (const auto& [id, mm] : survey.raisedMm)
                if (tag.id == id)
                    tag.centre[2] += mm / 1000.0;
        const std::filesystem::path controlFile =
            std::filesystem::path(dir.path().toStdString()) / ("survey-" + std::to_string(++surveyIndex) + ".txt");
        synthetic::writePrintedTagTargets(controlFile, tags);

        Session session;
        prepareScanSession(session, QString::fromStdString(studio.sequence.string()));
        useGermanLocale(session);
        auto orbex = session.start({"-log2"});
        ASSERT_TRUE(session.waitForLogLine("API ready finished.", 60000));
        const QString socket = session.socketPath();
        recordKeyFrames(session, 1, survey.keyFrames);
        const QString output = session.path("result.ply");
        ASSERT_EQ(askAutomation(socket, stopAndProcess(output, QString::fromStdString(controlFile.string()))), "OK");
        EXPECT_EQ(resultOf(session, kResultTimeoutMs), "Failed") << "a fit to wrong control points was accepted";
        const std::vector<std::string> log = logTexts(session.logFile());
        EXPECT_FALSE(QFileInfo::exists(output)) << "a result written although the fit was refused";
        EXPECT_TRUE(containsLine(log, "from the surveyed targets")) << "the log does not say why";
        EXPECT_TRUE(containsLine(log, "the poses stay as they were"));
        if (survey.keyFrames == 2)
            EXPECT_TRUE(containsLine(log, "pose-graph check passed")) << "not the case the check cannot see";
        EXPECT_EQ(terminate(*orbex), 0);
    }
}

// A scan handed to the running instance while it records cannot be opened
// there: the second start says why and exits with 1, and the recording goes
// on.
TEST_F(AutomationDeliverable, AScanHandedOverWhileMappingIsRefusedWithItsReason)
{
    Session session;
    prepareScanSession(session);
    const QString scan = session.path("handed.hv");
    shelltest::writeFile(scan, "no scan inside");
    auto running = session.start({"-log2"});
    ASSERT_TRUE(session.waitForLogLine("API ready finished.", 60000));
    startRecordingFromTheGallery(session);

    auto second = session.startKeepingErrors({scan});
    ASSERT_TRUE(second->waitForFinished(30000));
    const QString said = QString::fromLocal8Bit(second->readAllStandardError());
    EXPECT_EQ(second->exitCode(), 1) << "a scan that did not open was reported as taken";
    EXPECT_TRUE(said.contains("cannot open " + scan + " now: it is recording a scan")) << said.toStdString();
    EXPECT_EQ(askAutomation(session.socketPath(), "IsMapping"), "YES") << "the hand-over disturbed the recording";
    EXPECT_EQ(askAutomation(session.socketPath(), "CancelMapping"), "OK");
    EXPECT_EQ(terminate(*running), 0);
}

// Requests that arrive together while the gallery opens the scanning page:
// one "StartNewScan" is taken and builds the page once, the others are
// refused. A cancel right after an accepted start is taken: the scan is
// ended once the page is up, its camera stopped, nothing kept, and the
// gallery takes a new scan.
TEST_F(AutomationDeliverable, StartsAndACancelWhileThePageOpensAreAnsweredAsCarriedOut)
{
    Session session;
    prepareScanSession(session);
    auto orbex = session.start({"-log2"});
    ASSERT_TRUE(session.waitForLogLine("API ready finished.", 60000));
    ASSERT_TRUE(waitUntil([&] { return lastStateLine(session) == "[APP STATE]: Showing gallery"; }, 60000));
    const QString socket = session.socketPath();

    std::vector<std::future<QString>> asked;
    for (int i = 0; i < 8; ++i)
        asked.push_back(std::async(std::launch::async, [&] { return askAutomation(socket, "StartNewScan"); }));
    std::vector<std::string> replies;
    for (std::future<QString>& reply : asked)
        replies.push_back(reply.get().toStdString());
    EXPECT_EQ(std::count(replies.begin(), replies.end(), "OK"), 1);
    EXPECT_EQ(std::count(replies.begin(), replies.end(), "BadState"), 7);
    ASSERT_TRUE(waitForReply(socket, "IsSensorRunning", "YES", 120000)) << logTail(session);
    EXPECT_EQ(countLines(logTexts(session.logFile()), "Displaying Scan Page"), 1) << "the scanning page was built again";
    long galleries = countLines(logTexts(session.logFile()), "Displaying Gallery: ");
    ASSERT_EQ(askAutomation(socket, "CancelMapping"), "OK");
    ASSERT_TRUE(waitForCount(session, "Displaying Gallery: ", galleries + 1, 60000));

    ASSERT_TRUE(waitForReply(socket, "StartNewScan", "OK", 60000));
    galleries = countLines(logTexts(session.logFile()), "Displaying Gallery: ");
    EXPECT_EQ(askAutomation(socket, "CancelMapping"), "OK") << "the cancel while the page opens";
    // The scan is ending to the next request.
    for (const char* refused : {"StartNewScan", "StartMapping", "StopMapping", "CancelMapping"})
        EXPECT_EQ(askAutomation(socket, refused), "BadState") << refused;
    EXPECT_EQ(askAutomation(socket, "IsSensorRunning"), "NO");
    // The page opens, starts its camera, and is left for the gallery with
    // its camera stopped.
    ASSERT_TRUE(waitForCount(session, "Displaying Gallery: ", galleries + 1, 120000))
        << "the page stayed open:\n" << logTail(session);
    ASSERT_TRUE(waitUntil(
        [&] {
            const std::vector<std::string> log = logTexts(session.logFile());
            return countLines(log, "HvTrackingResources::deleteSensor()") >= countLines(log, "Starting sensor capturing");
        },
        60000))
        << "the camera still runs";
    EXPECT_EQ(countLines(logTexts(session.logFile()), "Starting sensor capturing"), 2);
    EXPECT_EQ(askAutomation(socket, "IsSensorRunning"), "NO");
    EXPECT_TRUE(QDir(session.path("Documents/Orbex/Data")).entryList({"*.hv"}, QDir::Files).isEmpty())
        << "the cancelled scan was kept";
    EXPECT_TRUE(waitForReply(socket, "StartNewScan", "OK", 60000)) << "no new scan after the cancel";
    EXPECT_EQ(terminate(*orbex), 0);
}

// A scan whose camera is carried off to a place its scan has never seen:
// while tracking is lost the scan goes on, so the sensor runs and the scan
// is mapping; it can neither be started again nor replaced by a new scan,
// and a stop ends it.
TEST_F(AutomationDeliverable, AScanThatLostTrackingIsStillMappingAndTakesAStop)
{
    QTemporaryDir dir;
    const std::filesystem::path sequence = studioThenCorridor(dir, 40, 60);
    Session session;
    prepareScanSession(session, QString::fromStdString(sequence.string()));
    auto orbex = session.start({"-log2"});
    ASSERT_TRUE(session.waitForLogLine("API ready finished.", 60000));
    const QString socket = session.socketPath();
    startRecordingFromTheGallery(session);

    // Answers count only when the log says tracking is lost before and
    // after them.
    const std::string lost = "[APP STATE]: Scanning relocalizing";
    struct Answers {
        QString mapping, sensorRunning, startMapping, newScan;
    };
    std::optional<Answers> whileLost;
    waitUntil(
        [&] {
            if (lastStateLine(session) != lost)
                return false;
            const Answers answers{askAutomation(socket, "IsMapping"), askAutomation(socket, "IsSensorRunning"),
                                  askAutomation(socket, "StartMapping"), askAutomation(socket, "StartNewScan")};
            if (lastStateLine(session) != lost)
                return false;
            whileLost = answers;
            return true;
        },
        kKeyFramesTimeoutMs);
    ASSERT_TRUE(whileLost) << "tracking was never lost:\n" << logTail(session);
    EXPECT_EQ(whileLost->mapping, "YES");
    EXPECT_EQ(whileLost->sensorRunning, "YES");
    EXPECT_EQ(whileLost->startMapping, "BadState");
    EXPECT_EQ(whileLost->newScan, "BadState");
    ASSERT_EQ(askAutomation(socket, "StopMapping"), "OK");
    EXPECT_EQ(askAutomation(socket, "IsMapping"), "NO");
    EXPECT_EQ(askAutomation(socket, "StopMapping"), "BadState");
    EXPECT_TRUE(session.waitForLogLine("HvTrackingItem: scan finished with ", 120000)) << logTail(session);
    EXPECT_EQ(terminate(*orbex), 0);
}

} // namespace
