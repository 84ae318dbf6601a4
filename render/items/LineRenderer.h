#pragma once

#include <QColor>
#include <QPointF>
#include <QQuickItem>

// One straight segment from p1 to p2 in the item's own coordinates, in a flat
// colour and width; used for leader lines and other simple 2-D marks.
class LineRenderer : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(QPointF p1 READ p1 WRITE setP1 NOTIFY p1Changed)
    Q_PROPERTY(QPointF p2 READ p2 WRITE setP2 NOTIFY p2Changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(float lineWidth READ lineWidth WRITE setLineWidth NOTIFY lineWidthChanged)

public:
    explicit LineRenderer(QQuickItem* parent = nullptr);

    QPointF p1() const { return mP1; }
    QPointF p2() const { return mP2; }
    QColor color() const { return mColor; }
    float lineWidth() const { return mLineWidth; }

    // Values equal to the current one (fuzzily for points) change nothing.
    void setP1(const QPointF& p);
    void setP2(const QPointF& p);
    void setColor(const QColor& color);
    void setLineWidth(float lineWidth);

signals:
    void p1Changed(QPointF p);
    void p2Changed(QPointF p);
    void colorChanged(QColor color);
    void lineWidthChanged(float lineWidth);

protected:
    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData* data) override;

private:
    QPointF mP1{0.0, 0.0};
    QPointF mP2{0.0, 0.0};
    QColor mColor{0, 0, 0, 255};
    float mLineWidth = 2.0f;
};
