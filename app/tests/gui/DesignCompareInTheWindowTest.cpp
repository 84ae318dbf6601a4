// The design comparison as a user starts it in the program's window: a scan
// of the playback camera, the 3D page's Design mode, a local design file
// chosen in the file dialog; what is checked is where the two views stand
// and whether the step's hint can be read.

#include <QColor>
#include <QImage>
#include <QQuickWindow>
#include <QRect>
#include <QQuickItem>
#include <QRectF>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "DesignCompareFixtures.h"
#include "ProgramInProcess.h"
#include "ShellTestSupport.h"
#include "testsupport/Display.h"

namespace designwindow {

using programtest::ProgramDriver;

class DesignCompareInTheWindow : public ::testing::Test {
protected:
    void SetUp() override { testsupport::requireDisplay(); }
    shelltest::ChannelTestLock channelLock_;
};

QRectF sceneRectOf(QQuickItem* item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// The box around what is drawn in `area` of the window's image, apart from
// the items over it (`covered`): every pixel off the view's background, the
// colour most of the area shows.
QRect designPixels(const QImage& image, const QRect& area, const std::vector<QRectF>& covered)
{
    const QRect inside = area.intersected(image.rect());
    const auto hidden = [&](int x, int y) {
        return std::any_of(covered.begin(), covered.end(),
                           [&](const QRectF& r) { return r.adjusted(-2, -2, 2, 2).contains(x, y); });
    };
    std::map<QRgb, int> counts;
    for (int y = inside.top(); y <= inside.bottom(); y += 4)
        for (int x = inside.left(); x <= inside.right(); x += 4)
            ++counts[image.pixel(x, y) & 0xffffff];
    if (counts.empty())
        return {};
    const QColor background(std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                                return a.second < b.second;
                            })->first);
    QRect box;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c(image.pixel(x, y));
            const int off = std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                            std::abs(c.blue() - background.blue());
            if (off > 24 && !hidden(x, y))
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

// The visible item with that name, as the user finds it.
std::function<QQuickItem*()> named(const char* objectName)
{
    return [objectName] { return ProgramDriver::itemNamed(QString::fromLatin1(objectName)); };
}

TEST_F(DesignCompareInTheWindow, TheScanStandsLeftOfTheDesignAndTheHintCanBeRead)
{
    programtest::runProgram({"-log2"}, [&](ProgramDriver& user) {
        const QString design = user.home() + "/Documents/Orbex/Data/box.obj";
        designgui::writeBoxDesign(design.toStdString());
        ASSERT_TRUE(user.scanAndShow(6000)) << "no scan of the playback camera was shown";
        ASSERT_TRUE(user.click(named("designCompareModeIcon")));
        ASSERT_TRUE(user.click([] { return ProgramDriver::itemWithText("Open local design file"); }))
            << "no design menu";
        ASSERT_TRUE(user.waitFor([] { return ProgramDriver::itemNamed("inAppFileDialog") != nullptr; }, 20000));
        // The dialog opens in the scan's folder, where the design lies.
        ASSERT_TRUE(user.click([] { return ProgramDriver::itemWithText("  box.obj"); }));
        ASSERT_TRUE(user.click(named("okayButton")));
        const bool shown = user.waitFor(
            [] { return ProgramDriver::itemNamed("sceneView2") != nullptr && ProgramDriver::itemNamed("stepHint"); },
            60000);
        user.screenshot("design-compare-two-views");
        ASSERT_TRUE(shown) << "the design is not shown beside the scan";
        user.onGui([] {
            QQuickItem* page = ProgramDriver::itemNamed("view3dPage");
            QQuickItem* scanView = ProgramDriver::itemNamed("sceneView");
            QQuickItem* designView = ProgramDriver::itemNamed("sceneView2");
            ASSERT_TRUE(page != nullptr && scanView != nullptr && designView != nullptr);
            // Below the page's menu bar, the whole width of the window.
            const QRectF whole = sceneRectOf(page);
            const QRectF area(whole.left(), scanView->mapToScene(QPointF(0, 0)).y(), whole.width(),
                              whole.bottom() - scanView->mapToScene(QPointF(0, 0)).y());
            const QRectF scan = sceneRectOf(scanView);
            const QRectF design = sceneRectOf(designView);
            EXPECT_NEAR(scan.left(), area.left(), 1.0) << "the scan is not on the left";
            EXPECT_NEAR(scan.width(), area.width() / 2, 1.0) << "the scan does not take the left half";
            EXPECT_NEAR(design.left(), area.left() + area.width() / 2, 1.0) << "the design is not on the right";
            EXPECT_NEAR(design.width(), area.width() / 2, 1.0) << "the design does not take the right half";
            for (const QRectF& view : {scan, design}) {
                EXPECT_NEAR(view.top(), area.top(), 1.0);
                EXPECT_NEAR(view.height(), area.height(), 1.0);
            }
            QQuickItem* hint = ProgramDriver::itemNamed("stepHint");
            const QColor text = hint->property("color").value<QColor>();
            auto* background = hint->property("background").value<QQuickItem*>();
            ASSERT_NE(background, nullptr);
            const QColor behind = background->property("color").value<QColor>();
            EXPECT_GT(text.lightness() - behind.lightness(), 150)
                << "hint " << text.name().toStdString() << " on " << behind.name().toStdString();
        });
        // The design is first shown framed in its view, large enough to pick
        // on, and clear of the workflow's bar with its "Next".
        QRect drawn, free;
        QRectF bar;
        const bool framed = user.waitFor([&] {
            QQuickItem* designView = ProgramDriver::itemNamed("sceneView2");
            QQuickItem* panel = ProgramDriver::itemNamed("workflowPanel");
            QQuickItem* hint = ProgramDriver::itemNamed("stepHint");
            if (designView == nullptr || panel == nullptr)
                return false;
            bar = sceneRectOf(panel);
            const QRectF view = sceneRectOf(designView);
            free = QRectF(view.left(), view.top(), bar.left() - view.left(), view.height()).toAlignedRect();
            drawn = designPixels(ProgramDriver::window()->grabWindow(), view.toAlignedRect(),
                                 {bar, hint != nullptr ? sceneRectOf(hint) : QRectF()});
            return drawn.width() > 0.4 * free.width() || drawn.height() > 0.4 * free.height();
        }, 30000);
        user.screenshot("design-compare-framed");
        EXPECT_TRUE(framed) << "the design is drawn " << drawn.width() << " x " << drawn.height() << " px in "
                            << free.width() << " x " << free.height();
        EXPECT_LT(drawn.right(), bar.left()) << "the workflow's bar covers the design";
        EXPECT_GE(drawn.left(), free.left());
        EXPECT_GE(drawn.top(), free.top());
        EXPECT_LE(drawn.bottom(), free.bottom());
    });
}

} // namespace designwindow
