#pragma once

// The annotations of the scan shown in a 3D view, as a QML list model. It
// keeps no copy: every call reaches the engine afresh through the scene
// view's weak engine pointer, under the annotation list's lock. Row r is
// entry r of the engine's list; column c addresses field c for the field
// roles.

#include <QAbstractListModel>
#include <QPointer>
#include <QPointF>
#include <QStringList>
#include <QVariantMap>
#include <QVector3D>

#include <array>
#include <functional>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "ui/annotations/models/AnnotationEnums.h"
#include "ui/annotations/models/AnnotationSceneView.h"

class SaveState;
class SceneAnnotation;
struct SceneAnnotationSet;

class SceneAnnotationModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(QObject* sceneVI READ sceneVI WRITE setSceneVI NOTIFY sceneVIChanged)
    Q_PROPERTY(QObject* measurementModel READ measurementModel WRITE setMeasurementModel NOTIFY
                   measurementModelChanged)
    Q_PROPERTY(SaveState* saveStateRef READ saveStateRef WRITE setSaveStateRef NOTIFY saveStateChanged)
    Q_PROPERTY(int numberOfAnnotations READ numberOfAnnotations NOTIFY numberOfAnnotationsChanged)
    Q_PROPERTY(bool visibilityOfAll READ getVisibilityOfAll NOTIFY visibilityOfAllChanged)
    Q_PROPERTY(bool showDetailsOfAll READ getShowDetailsOfAll NOTIFY showDetailsOfAllChanged)
    Q_PROPERTY(int numberOfUnfinished READ getUnfinishedCount NOTIFY numberOfAnnotationsChanged)
    Q_PROPERTY(int numberOfDifferentTypesInUse READ getNumberOfDifferentTypesInUse NOTIFY
                   numberOfAnnotationsChanged)

public:
    enum SceneAnnotationRoles {
        UIDRole = Qt::UserRole + 1,
        IsVisibleRole,
        CaptionRole,
        ClassNameRole,
        SortKeyRole,
        DetailTextRole,
        WebLinkRole,
        FieldCountRole,
        FieldTitleRole,
        FieldTypeRole,
        FieldValueRole,
        GlobalPosition3DRole,
        UserPosition3DRole,
        CameraPoseTranslationRole,
        CameraPoseRotationRodriguezRole,
        CameraPoseDistanceRole,
        IsOccludedRole,
        TypeRole,
        IsMeasurementTargetOptionRole,
        IsMeasurementTargetChoiceRole,
        TypeDependentData1Role,
        TypeDependentData2Role,
        TypeDependentData3Role,
        ShowDetailsState,
        MainPhotoUrl,
        MainPhotoUrlThumbnail,
        ModelIndexRole,
        IsPossibleMeasurementTargetRole,
        LatLongRole,
        IsInitializedRole,
        PhotoSourceCameraRole,
        HasLatLongContentRole,
        SceneAnnotationRolesEND,
    };
    Q_ENUM(SceneAnnotationRoles)

    enum PhotoCamSource { SOURCE_3D_CAM = 0, SOURCE_TABLET_CAM = 1, SOURCE_EXTERNAL_CAM = 2 };
    Q_ENUM(PhotoCamSource)

    static constexpr int kColumnCount = 10;

    explicit SceneAnnotationModel(QObject* parent = nullptr);
    ~SceneAnnotationModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QObject* sceneVI() const { return sceneVI_; }
    void setSceneVI(QObject* sceneVI);
    QObject* measurementModel() const { return measurementModel_; }
    void setMeasurementModel(QObject* model);
    SaveState* saveStateRef() const;
    void setSaveStateRef(SaveState* saveState);
    int numberOfAnnotations() const { return rowCount(); }

public slots:
    AnnotationFieldType::AnnotationFieldEnum getFieldType(int indexModel, int indexField);
    bool getVisibilityOfAll();
    bool getShowDetailsOfAll();
    int getUnfinishedCount();
    int getNumberOfDifferentTypesInUse();
    QVariantMap get(int row) const;
    QVariantMap get(int row, int col) const;
    int getFieldCount(int indexModel) const;
    QStringList getFieldTitleList(int indexModel) const;

signals:
    void sceneVIChanged();
    void measurementModelChanged();
    void numberOfAnnotationsChanged();
    void newAnnotationPlaced(int indexOfAnnotation, QPointF quincePosition, int quinceIndex,
                             AnnotationType::AnnotationTypeEnum type);
    void saveStateChanged();
    void visibilityOfAllChanged();
    void showDetailsOfAllChanged();

private:
    // The scene view's engine, active coordinate system and connecting
    // state: from the scene view item, or from a stand-in of it.
    boost::weak_ptr<TarnOperator> viewEngine() const;
    TooN::SE3<double> viewCoordinateSystem() const;
    bool viewIsConnectingAnnotations() const;
    // Quiet access: the default when there is no scene view, no scene, or
    // the list has been invalidated; nothing is logged.
    template <typename Result>
    Result readQuietly(Result fallback, const std::function<Result(const SceneAnnotationSet&)>& read) const;
    // Strict access: an error line and an internal error when the scene has
    // gone. The list is held exclusively when `exclusive`.
    template <typename Result>
    Result readStrictly(const char* function, bool exclusive,
                        const std::function<Result(const SceneAnnotationSet&)>& read) const;
    QVariant roleData(const SceneAnnotation& annotation, int row, int column, int role) const;
    QVariant fieldValue(const SceneAnnotation& annotation, int row, int column) const;
    QVariant userPosition(const SceneAnnotation& annotation) const;
    bool isPossibleTarget(const SceneAnnotation& annotation, int row) const;

    QPointer<QObject> sceneVI_;
    QPointer<QObject> measurementModel_;
    QPointer<QObject> saveState_;
    // Maintained by the hit tests and connection of annotations.
    std::array<int, 6> possibleTargetRow_{-1, -1, -1, -1, -1, -1};
    std::vector<int> connectTargetRows_;
};
