/*
 * Shows one line segment as a Qt Quick item with its own scene-graph node. The setters run on the
 * item's side: they store a changed value, emit its signal and request a repaint. Qt later calls
 * updatePaintNode, which copies the stored values into a node that is created once and then
 * reused.
 */
#include "render/items/LineRenderer.h"

#include <QSGFlatColorMaterial>
#include <QSGGeometry>
#include <QSGGeometryNode>

// Without this flag Qt Quick does not call updatePaintNode and the item stays invisible.
LineRenderer::LineRenderer(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }

void LineRenderer::setP1(const QPointF& p)
{
    if (p == mP1) // QPointF compares fuzzily per coordinate
        return;
    // Stored before the signal goes out, so a slot that reads p1() sees the new value.
    mP1 = p;
    emit p1Changed(p);
    update();
}

void LineRenderer::setP2(const QPointF& p)
{
    if (p == mP2)
        return;
    mP2 = p;
    emit p2Changed(p);
    update();
}

void LineRenderer::setColor(const QColor& color)
{
    if (color == mColor)
        return;
    mColor = color;
    emit colorChanged(color);
    update();
}

void LineRenderer::setLineWidth(float lineWidth)
{
    // An exact comparison, unlike the one for points: the smallest change in width notifies.
    if (lineWidth == mLineWidth)
        return;
    mLineWidth = lineWidth;
    emit lineWidthChanged(lineWidth);
    update();
}

// Qt calls this on the render thread while the GUI thread is blocked, which is why the members can
// be read without a lock.
QSGNode* LineRenderer::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*)
{
    // The cast holds because this function creates no other node type, and Qt hands back what it
    // returned last time.
    auto* node = static_cast<QSGGeometryNode*>(oldNode);
    QSGGeometry* geometry = nullptr;
    QSGFlatColorMaterial* material = nullptr;
    if (node == nullptr) {
        node = new QSGGeometryNode;
        geometry = new QSGGeometry(QSGGeometry::defaultAttributes_Point2D(), 2, 0, QSGGeometry::UnsignedShortType);
        geometry->setDrawingMode(QSGGeometry::DrawLineStrip);
        node->setGeometry(geometry);
        // With the two ownership flags the node deletes its geometry and material; without them
        // both would leak.
        node->setFlag(QSGNode::OwnsGeometry);
        node->setFlag(QSGNode::OwnsMaterial);
        material = new QSGFlatColorMaterial;
        node->setMaterial(material);
    } else {
        geometry = node->geometry();
        geometry->allocate(2, 0);
        material = static_cast<QSGFlatColorMaterial*>(node->material());
    }
    geometry->setLineWidth(mLineWidth);
    material->setColor(mColor);
    QSGGeometry::Point2D* vertices = geometry->vertexDataAsPoint2D();
    vertices[0].set(static_cast<float>(mP1.x()), static_cast<float>(mP1.y()));
    vertices[1].set(static_cast<float>(mP2.x()), static_cast<float>(mP2.y()));
    node->markDirty(QSGNode::DirtyGeometry);
    return node;
}
