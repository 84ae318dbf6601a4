/*
 * Checks the line item in two steps, without a window: what its paint node holds after the first
 * and a second paint, and which setter calls emit a signal. The first test calls the scene-graph
 * step directly through a subclass and owns the resulting node itself. The second counts emissions
 * with signal spies.
 */
#include <gtest/gtest.h>

#include <QSGFlatColorMaterial>
#include <QSGGeometryNode>
#include <QSignalSpy>

#include <memory>

#include "render/items/LineRenderer.h"
#include "testsupport/Display.h"

namespace {

// Reaches the scene-graph step without a window.
class OpenLineRenderer : public LineRenderer {
public:
    // updatePaintNode is protected; the null data argument is fine because LineRenderer ignores
    // it.
    QSGNode* paint(QSGNode* old) { return updatePaintNode(old, nullptr); }
};

class LineRendererTest : public ::testing::Test {
protected:
    // Runs before each test body and so before an item is constructed.
    void SetUp() override { testsupport::requireDisplay(); }
};

TEST_F(LineRendererTest, DefaultsAndTheNodeHoldsTheSegment)
{
    OpenLineRenderer item;
    EXPECT_TRUE(item.flags() & QQuickItem::ItemHasContents);
    EXPECT_EQ(item.color(), QColor(0, 0, 0, 255));
    EXPECT_EQ(item.lineWidth(), 2.0f);

    // No scene graph takes the node over here, so the test has to delete it.
    std::unique_ptr<QSGNode> owned(item.paint(nullptr));
    auto* node = static_cast<QSGGeometryNode*>(owned.get());
    ASSERT_NE(node->geometry(), nullptr);
    EXPECT_EQ(node->geometry()->vertexCount(), 2);
    EXPECT_EQ(node->geometry()->drawingMode(), static_cast<unsigned int>(QSGGeometry::DrawLineStrip));
    EXPECT_EQ(node->geometry()->lineWidth(), 2.0f);
    EXPECT_EQ(static_cast<QSGFlatColorMaterial*>(node->material())->color(), QColor(0, 0, 0, 255));

    // All coordinates are exactly representable as float, so the comparisons after the narrowing
    // can be exact.
    item.setP1(QPointF(1.5, 2.5));
    item.setP2(QPointF(30, 40));
    item.setColor(QColor(255, 0, 0));
    item.setLineWidth(4.0f);
    // Reuse also keeps ownership simple: a different node returned here would not be held by the
    // unique_ptr.
    EXPECT_EQ(item.paint(node), node); // the node is reused
    const QSGGeometry::Point2D* v = node->geometry()->vertexDataAsPoint2D();
    EXPECT_EQ(v[0].x, 1.5f);
    EXPECT_EQ(v[0].y, 2.5f);
    EXPECT_EQ(v[1].x, 30.0f);
    EXPECT_EQ(v[1].y, 40.0f);
    EXPECT_EQ(node->geometry()->lineWidth(), 4.0f);
    EXPECT_EQ(static_cast<QSGFlatColorMaterial*>(node->material())->color(), QColor(255, 0, 0));
}

TEST_F(LineRendererTest, OnlyRealChangesNotify)
{
    LineRenderer item;
    // The spies are attached before the first setter call, since they record only later emissions.
    QSignalSpy p1(&item, &LineRenderer::p1Changed), p2(&item, &LineRenderer::p2Changed);
    QSignalSpy colour(&item, &LineRenderer::colorChanged), width(&item, &LineRenderer::lineWidthChanged);

    item.setP1(QPointF(100.0, 200.0));
    // The difference is one part in 10^13 of the coordinate, within Qt's tolerance of about one in
    // 10^12, so the count stays at 1.
    item.setP1(QPointF(100.0 + 1e-11, 200.0)); // rounding noise
    EXPECT_EQ(p1.count(), 1);
    EXPECT_EQ(p1.at(0).at(0).toPointF(), QPointF(100.0, 200.0));
    item.setP2(QPointF(0.0, 0.0)); // the current value
    EXPECT_EQ(p2.count(), 0);
    item.setP2(item.p1()); // a degenerate segment is fine
    EXPECT_EQ(p2.count(), 1);
    // Alpha defaults to 255, which makes this equal to the initial colour.
    item.setColor(QColor(0, 0, 0));
    EXPECT_EQ(colour.count(), 0);
    item.setColor(QColor(0, 0, 1));
    EXPECT_EQ(colour.count(), 1);
    // 2.0 is the initial width and emits nothing; only the step to 2.5 is counted.
    item.setLineWidth(2.0f);
    item.setLineWidth(2.5f);
    EXPECT_EQ(width.count(), 1);
}

} // namespace
