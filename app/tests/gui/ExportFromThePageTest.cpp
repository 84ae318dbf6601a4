// Exports as a user makes them: the program itself on a scan of the playback
// camera, the unit chosen in the settings, the 3D page's Export button, a
// typed absolute path and a format chosen in the dialog's type box, under a
// German locale; the files are read back by readers we did not write (Open3D
// for PLY) and by the formats' published layouts (the LAS header and its
// projection keys), and compared with the engine's own export of the same scan
// in millimetres.

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSize>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "ShellTestSupport.h"
#include "app/tests/gui/ProgramSession.h"
#include "app/tests/gui/SavedScan.h"
#include "app/tests/gui/WindowInput.h"
#include "scene/Scene.h"
#include "scene/io/SceneExport.h"
#include "testsupport/Display.h"
#include "testsupport/GlContext.h"
#include "tracking/engine/TarnOperator.h"

using namespace programrun;

namespace {

// The 3D page's menu bar: its first icons in order. The bar's height scales
// with the window's shorter side (1178 pixels for kIconY).
const std::vector<std::string> kPageIcons = {"Gallery", "Home",   "Previous", "Next",     "Top",     "Side",
                                             "Front",   "Orthographic", "Save", "Export", "Optimise", "Save As"};
constexpr double kReferenceSide = 1178.0;
constexpr double kIconY = 40.0;

// What Open3D reads of a point cloud: the number of points, the median
// distance from their centroid (the same in every rigid frame) and their
// bounds.
struct CloudFigures {
    long points = -1;
    double medianRadius = 0;
    double min[3]{}, max[3]{};
    std::string output;
};

CloudFigures readWithOpen3d(const QString& path)
{
    const std::string command =
        "/usr/bin/python3 -c \"import sys, numpy as np, open3d as o3d\n"
        "p = np.asarray(o3d.io.read_point_cloud(sys.argv[1], format='ply').points)\n"
        "d = np.linalg.norm(p - p.mean(0), axis=1)\n"
        "print(len(p), repr(float(np.median(d))), *[repr(float(v)) for v in list(p.min(0)) + list(p.max(0))])\" '" +
        path.toStdString() + "' 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    CloudFigures figures;
    char buffer[4096];
    while (pipe && fgets(buffer, sizeof buffer, pipe.get()))
        figures.output += buffer;
    // The last line holds the figures; Python writes them with a point.
    const std::size_t last = figures.output.rfind('\n', figures.output.size() - 2);
    std::istringstream line(figures.output.substr(last == std::string::npos ? 0 : last + 1));
    line.imbue(std::locale::classic());
    line >> figures.points >> figures.medianRadius >> figures.min[0] >> figures.min[1] >> figures.min[2] >>
        figures.max[0] >> figures.max[1] >> figures.max[2];
    if (!line)
        figures.points = -1;
    return figures;
}

std::string plyHeaderOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.read(4096);
    const int end = bytes.indexOf("end_header\n");
    return end < 0 ? std::string() : bytes.left(end).toStdString();
}

template <typename T>
T le(const QByteArray& bytes, int offset)
{
    T value{};
    if (offset + int(sizeof(T)) <= bytes.size())
        std::memcpy(&value, bytes.constData() + offset, sizeof(T));
    return value;
}

// The LAS header fields a reader places the cloud by: point count, creation
// day and year, bounds, and the GeoTIFF keys of its projection records.
struct LasHeader {
    std::uint32_t points = 0;
    int day = 0, year = 0;
    double min[3]{}, max[3]{};
    std::map<int, int> geoKeys;
};

LasHeader readLasHeader(const QString& path)
{
    QFile file(path);
    LasHeader las;
    if (!file.open(QIODevice::ReadOnly))
        return las;
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(bytes.left(4), "LASF");
    las.day = le<std::uint16_t>(bytes, 90);
    las.year = le<std::uint16_t>(bytes, 92);
    las.points = le<std::uint32_t>(bytes, 107);
    for (int a = 0; a < 3; ++a) {
        las.max[a] = le<double>(bytes, 179 + 16 * a);
        las.min[a] = le<double>(bytes, 187 + 16 * a);
    }
    int at = le<std::uint16_t>(bytes, 94);
    for (std::uint32_t i = 0, n = le<std::uint32_t>(bytes, 100); i < n; ++i) {
        const int length = le<std::uint16_t>(bytes, at + 20);
        if (le<std::uint16_t>(bytes, at + 18) == 34735)
            for (int k = 8; k + 8 <= length; k += 8)
                las.geoKeys[le<std::uint16_t>(bytes, at + 54 + k)] = le<std::uint16_t>(bytes, at + 54 + k + 6);
        at += 54 + length;
    }
    return las;
}

// The engine's own PLY export of the saved scan, in millimetres and the
// scan's own frame.
QString engineExportInMillimetres(const QString& scan, const QString& target)
{
    const bool read = withScanFile(scan, [&](TarnOperator& engine) {
        SceneExportSettings settings;
        exportScene(engine.sceneModel(), target.toStdString(), SerializePly, settings);
    });
    return read ? target : QString();
}

const std::string kStartBanner = "----------- ORBEX STARTED -----------";

// The log lines of the program's latest run: those after its last start
// banner (a run goes on in the log of the one before, or begins a new log).
std::vector<std::string> linesOfLatestRun(const Session& session)
{
    const std::vector<std::string> texts = logTexts(session.logFile());
    const auto banner = std::find(texts.rbegin(), texts.rend(), kStartBanner);
    return std::vector<std::string>(banner == texts.rend() ? texts.begin() : banner.base(), texts.end());
}

// Waits until the latest run's log holds the fragment `wanted` times.
bool waitForCountInLatestRun(const Session& session, const std::string& fragment, long wanted, int timeoutMs)
{
    return waitUntil([&] { return countLines(linesOfLatestRun(session), fragment) >= wanted; }, timeoutMs);
}

// Whether the latest run's 3D page takes input: its scan is shown, and no
// long operation (the load among them) holds the busy overlay over it.
bool pageTakesInput(const Session& session)
{
    const std::vector<std::string> texts = linesOfLatestRun(session);
    const auto lastState = std::find_if(texts.rbegin(), texts.rend(), [](const std::string& text) {
        return text.find("[APP STATE]: ") != std::string::npos;
    });
    return countLines(texts, "The scan is shown.") > 0 && lastState != texts.rend() &&
           lastState->find("[APP STATE]: Showing Scene") != std::string::npos;
}

// The label of the last icon the latest run's log says was clicked, or empty.
std::string lastClickedIcon(const Session& session)
{
    const std::string lead = "> Icon \"";
    const std::vector<std::string> texts = linesOfLatestRun(session);
    for (auto it = texts.rbegin(); it != texts.rend(); ++it) {
        const std::size_t at = it->find(lead);
        if (at != std::string::npos)
            return it->substr(at + lead.size(), it->find('"', at + lead.size()) - at - lead.size());
    }
    return {};
}

// Clicks the bar's first row at `x`: the label of the icon the log says was
// clicked, or empty when none was logged within `waitMs` (an inactive icon
// logs none).
std::string clickBarAt(WindowInput& input, const Session& session, int x, int waitMs)
{
    const QSize size = input.geometry().size();
    if (size.isEmpty())
        return {};
    const int y = int(kIconY * std::min(size.width(), size.height()) / kReferenceSide);
    const long before = countLines(linesOfLatestRun(session), "> Icon \"");
    std::cout << "[ export ] the window is " << size.width() << " x " << size.height() << "; clicking at " << x
              << ", " << y << std::endl;
    if (!input.click(x, y))
        return {};
    if (!waitForCountInLatestRun(session, "> Icon \"", before + 1, waitMs)) {
        std::cout << "[ export ] no click logged" << std::endl;
        return {};
    }
    const std::string met = lastClickedIcon(session);
    std::cout << "[ export ] the click met \"" << met << "\"" << std::endl;
    return met;
}

int iconIndex(const std::string& label)
{
    const auto at = std::find(kPageIcons.begin(), kPageIcons.end(), label);
    return at == kPageIcons.end() ? -1 : int(at - kPageIcons.begin());
}

// The middles of the icons of the bar's first row as the window draws them,
// left to right: the runs of bright pixels across the band of the icons'
// pictures, on the bar's dark ground. The bar lays out its icons in one row
// or more, as wide as their labels and the window's size let them be, which
// the window's geometry does not tell.
std::vector<int> firstRowIconMiddles(WindowInput& input)
{
    const QImage shot = input.grab();
    // The last grab read, to see the bar when a click misses.
    shot.save(QStringLiteral(ORBEX_ARTEFACT_DIR "/export-bar.png"));
    std::vector<int> middles;
    if (shot.isNull())
        return middles;
    const double scale = std::min(shot.width(), shot.height()) / kReferenceSide;
    const int top = int((kIconY - 12) * scale), bottom = int((kIconY + 12) * scale);
    // Pictures have gaps of several pixels within them, icons wider ones
    // between them.
    const int withinPicture = std::max(4, int(12 * scale));
    int start = -1, end = -1;
    for (int x = 0; x <= shot.width(); ++x) {
        bool drawn = false;
        for (int y = top; x < shot.width() && y <= bottom && !drawn; ++y) {
            const QColor c = shot.pixelColor(x, y);
            // Inactive icons are drawn grey, still well above the ground.
            drawn = c.red() + c.green() + c.blue() > 3 * 75;
        }
        if (drawn) {
            if (start < 0 || x - end > withinPicture) {
                if (start >= 0)
                    middles.push_back((start + end) / 2);
                start = x;
            }
            end = x;
        }
    }
    if (start >= 0)
        middles.push_back((start + end) / 2);
    return middles;
}

// Clicks the page's Export icon where the window draws it, once a click on
// Top where the window draws that meets Top: the bar has then settled (it
// narrows its icons once the page shows). Until it does, the bar is read
// again.
bool clickExportIcon(WindowInput& input, const Session& session)
{
    std::vector<int> middles;
    // A loaded machine with software GL takes its time to log a click.
    const bool laidOut = waitUntil(
        [&] {
            middles = firstRowIconMiddles(input);
            std::cout << "[ export ] the bar's first row draws icons at";
            for (int m : middles)
                std::cout << ' ' << m;
            std::cout << std::endl;
            return int(middles.size()) > iconIndex("Export") &&
                   clickBarAt(input, session, middles[iconIndex("Top")], 5000) == "Top";
        },
        120000, 500);
    return laidOut && clickBarAt(input, session, middles[iconIndex("Export")], 30000) == "Export";
}

class ExportFromThePage : public ::testing::Test {
protected:
    void SetUp() override { testsupport::requireDisplay(); }
    shelltest::ChannelTestLock channelLock_;
};

} // namespace

TEST_F(ExportFromThePage, ExportsInTheChosenFormatAndUnitToATypedAbsolutePath)
{
    shelltest::application();
    Session session;
    // Metres, the third unit of Settings, "Units / More".
    prepareScanSession(session, QStringLiteral(ORBEX_DEFAULT_SEQUENCE_DIR), "unitChoiceIndex=2\n");
    QString saved;
    ASSERT_NO_FATAL_FAILURE(scanAndQuit(session, saved, programgui::studioScan()));
    const QString folder = session.path("exports");
    ASSERT_TRUE(QDir().mkpath(folder));

    // Numbers in the files must not follow the user's decimal comma.
    session.setEnvironment("LC_ALL", "de_DE.UTF-8");
    // The scan named as the first argument opens on the 3D page.
    const long runs = countLines(logTexts(session.logFile()), kStartBanner);
    auto orbex = session.start({saved});
    ASSERT_TRUE(waitForCount(session, kStartBanner, runs + 1, 60000)) << "the program did not start";
    ASSERT_TRUE(waitUntil([&] { return pageTakesInput(session); }, 120000)) << "the scan was not shown:\n"
                                                                            << logTail(session);
    WindowInput input(orbex->processId());
    ASSERT_TRUE(waitUntil([&] { return !input.geometry().isEmpty(); }, 30000)) << "the program has no window";

    struct Case {
        const char* name;  // typed without extension: the dialog adds the format's
        int formatIndex;   // in the dialog's type box
        const char* extension;
    };
    const Case cases[] = {{"room-ply", 0, ".ply"}, {"room-las", 5, ".las"}};
    long finished = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const long shown = countLines(linesOfLatestRun(session), "> FileDialog (v2) \"Export\" shown.");
        ASSERT_TRUE(clickExportIcon(input, session)) << "last icon clicked: " << lastClickedIcon(session);
        // The dialog gives its name field the focus as it says it is shown,
        // before the interface takes the next input.
        ASSERT_TRUE(waitForCountInLatestRun(session, "> FileDialog (v2) \"Export\" shown.", shown + 1, 20000));
        // The name field holds the scan's name: replaced by an absolute path.
        ASSERT_TRUE(input.pressKey("a", "Control_L"));
        ASSERT_TRUE(input.type((folder + "/" + c.name).toStdString()));
        // The type box follows the name field; its arrow keys choose.
        ASSERT_TRUE(input.pressKey("Tab"));
        for (int i = 0; i < c.formatIndex; ++i)
            ASSERT_TRUE(input.pressKey("Down"));
        ASSERT_TRUE(input.pressKey("Tab", "Shift_L"));
        const long messages = countLines(linesOfLatestRun(session), "> WDialog \"");
        ASSERT_TRUE(input.pressKey("Return"));
        ASSERT_TRUE(waitForCountInLatestRun(session, "The export is finished: ", ++finished, 120000))
            << "no export finished; the log ends:\n"
            << [&] {
                   std::string tail;
                   const auto texts = linesOfLatestRun(session);
                   for (std::size_t i = texts.size() > 30 ? texts.size() - 30 : 0; i < texts.size(); ++i)
                       tail += texts[i] + "\n";
                   return tail;
               }();
        // The "Export finished" message goes with the Okay key once it shows.
        ASSERT_TRUE(waitForCountInLatestRun(session, "> WDialog \"", messages + 1, 30000));
        ASSERT_TRUE(input.pressKey("Return"));
        EXPECT_TRUE(QFileInfo::exists(folder + "/" + c.name + c.extension)) << "not at the typed path";
    }
    EXPECT_FALSE(containsLine(linesOfLatestRun(session), "The export failed"));
    EXPECT_EQ(terminate(*orbex), 0);

    // The PLY in metres, saying so, the same cloud as the engine's export in
    // millimetres.
    const QString ply = folder + "/room-ply.ply";
    EXPECT_NE(plyHeaderOf(ply).find("\ncomment length unit: metre (m)\n"), std::string::npos) << plyHeaderOf(ply);
    const CloudFigures page = readWithOpen3d(ply);
    const CloudFigures engine = readWithOpen3d(engineExportInMillimetres(saved, session.path("engine-mm.ply")));
    ASSERT_GT(page.points, 1000) << page.output;
    EXPECT_EQ(page.points, engine.points) << engine.output;
    EXPECT_NEAR(page.medianRadius * 1000.0, engine.medianRadius, engine.medianRadius * 1e-5);
    // A room a hand-held camera scans in five seconds: metres, not kilometres.
    EXPECT_GT(page.medianRadius, 0.1);
    EXPECT_LT(page.medianRadius, 10.0);

    // The LAS in metres, its unit in its projection keys, made today, the
    // same cloud as the PLY.
    const LasHeader las = readLasHeader(folder + "/room-las.las");
    EXPECT_EQ(long(las.points), page.points);
    EXPECT_EQ(las.geoKeys.at(3076), 9001) << "linear unit: metre";
    EXPECT_EQ(las.geoKeys.at(4099), 9001) << "vertical unit: metre";
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    EXPECT_EQ(las.day, utc.tm_yday + 1);
    EXPECT_EQ(las.year, utc.tm_year + 1900);
    for (int a = 0; a < 3; ++a) {
        EXPECT_NEAR(las.min[a], page.min[a], 1e-4) << "axis " << a;
        EXPECT_NEAR(las.max[a], page.max[a], 1e-4) << "axis " << a;
    }
}
