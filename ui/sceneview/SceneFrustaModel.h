#pragma once

// The high-resolution photographs of the scan a scene view shows, one row per
// shot, for QML to draw: the camera centre, the five points of the viewing
// frustum in scan coordinates, and the occlusion and visibility flags the
// renderer keeps. Nothing is cached: each request reads the shot list under
// its read access.

#include <QAbstractListModel>
#include <QPointer>

class HvSceneViewItem;

class SceneFrustaModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(HvSceneViewItem* sceneVI READ sceneVI WRITE setSceneVI NOTIFY sceneVIChanged)
    Q_PROPERTY(int numberOfFrusta READ numberOfFrusta NOTIFY numberOfFrustaChanged)

public:
    enum Role { IndexRole = Qt::UserRole + 1, TranslationRole, CornersRole, OcclusionRole, VisibilityRole };
    // The apex, then the four image corners this far in front of the camera.
    static constexpr float kFrustumDepthMm = 200.0f;

    explicit SceneFrustaModel(QObject* parent = nullptr);

    HvSceneViewItem* sceneVI() const { return sceneVI_; }
    void setSceneVI(HvSceneViewItem* item);
    int numberOfFrusta() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void sceneVIChanged();
    void numberOfFrustaChanged();

public slots:
    void onSceneVIChanged();
    void onHiResImageFrustaChanged();
    void invalidate();

private:
    QPointer<HvSceneViewItem> sceneVI_;
};
