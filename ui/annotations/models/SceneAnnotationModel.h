#pragma once

// The annotations of the scan shown in a 3D view, as a QML list model. It
// keeps no copy: every call reaches the engine afresh through the scene
// view's weak engine pointer, under the annotation list's lock. Row r is
// entry r of the engine's list; column c addresses field c for the field
// roles.

#include <QAbstractListModel>
#include <QImage>
#include <QPointer>
#include <QPointF>
#include <QStringList>
#include <QVariantMap>
#include <QVector3D>

#include <QImage>
#include <QVariant>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include <boost/any.hpp>
#include <boost/shared_ptr.hpp>

#include "ui/annotations/models/AnnotationEnums.h"
#include "ui/annotations/models/AnnotationSceneView.h"

class AnnotationClassFieldsModel;
class HvGeneralResources;
class QTemporaryDir;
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

    // Where the model finds what QML hands over after it was made: the class
    // field editor new annotations take their class from, and the engine
    // thread's resources (through the root item). Null while there is none.
    using ClassFieldsProvider = std::function<AnnotationClassFieldsModel*()>;
    using ResourcesProvider = std::function<HvGeneralResources*()>;
    // Usage statistics: an event name and its value.
    using UsageRecorder = std::function<void(const QString&, const QString&)>;
    static void setClassFieldsProvider(ClassFieldsProvider provider);
    static void setResourcesProvider(ResourcesProvider provider);
    static void setUsageRecorder(UsageRecorder recorder);

    // The value a field of that type code takes from QML. A latitude/longitude
    // comes as a list of four numbers (latitude, longitude, altitude, EPSG
    // code; doubles, so no precision is lost) or as a QVector4D. Unknown
    // codes throw AnnotationFieldBase::UnknownFieldTypeException.
    static boost::any fieldValueFromVariant(int fieldType, const QVariant& value);
    // Whether a stored file suffix may name a temporary copy that the desktop
    // opens: 1 to 10 letters or digits, and no type the desktop would run.
    static bool isSafeSuffixForOpening(const QString& suffix);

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
    // "<lat>, <lon>, <altitude / unitScale> <unitName>" in degrees, minutes
    // and seconds, the same under every locale (SceneAnnotationModelTexts.cpp).
    QString getLatLongText(double latitude, double longitude, double altitude, double unitScale, QString unitName);
    // The thumbnail of a photograph (annotation_photos::generateThumbnail).
    void generateThumbnail(QImage rInput, QImage& rOutput);

    // --- adding, completing and deleting (SceneAnnotationModelAdding.cpp)
    int addNewAnnotation(QString caption, QVector3D position, QPointF quincePosition, int quinceIndex,
                         int classIndex, AnnotationType::AnnotationTypeEnum type);
    int addNewPhotoAnnotation(QString caption, QVector3D position, QPointF quincePosition, int quinceIndex,
                              int classIndex, QString filePath);
    bool initializeUnfinished(int indexModel, AnnotationClassFieldsModel* annotationClass);
    bool completeUnfinishedAnnotation(int indexModel);
    void deleteAnnotation(int index);
    void deleteCoordAnnotation();
    void hitTest(QVector3D position, int pointIndex);
    void hitTestForConnection(QVector3D position);
    void clearTargetsForConnecting();

    // --- editing (SceneAnnotationModelEditing.cpp)
    void setAnnotationCaption(int index, QString newCaption);
    void setFieldValue(int indexModel, int indexField, QVariant value);
    void setFirstLatLong(int annotationIndex, double latitude, double longitude, int epsgCode);
    void setAnnotationVisibility(int index, bool visible);
    void setAllAnnotationsVisibility(bool desiredState);
    void toggleAllAnnotations();
    void setAnnotationShowDetailState(int row, bool state);
    void setAllAnnotationsShowDetailState(bool desiredState);
    void toggleAllAnnotationsShowDetailState();
    void setAnnotationCameraPose(int index);

    // --- engine and view events (SceneAnnotationModelEvents.cpp)
    void onMeasurementModelChanged();
    void onMeasurementChanged();
    void onSceneVIChanged();
    void signalModelUpdateFromGUIThread(bool fullReset);
    void primitiveDetectionPrepared();
    int updateCoordinateOriginAnnotation(QString caption, QVector3D position, int quinceIndex, double latitude,
                                         double longitude, double height, int epsgCode);
    bool scenePrimitivesEnabled() { return true; }

    // --- field files and photographs (SceneAnnotationModelFieldFiles.cpp)
    void setFieldFile(int indexModel, int indexField, QString filePath);
    void setFieldPhoto(int indexModel, int indexField, QString filePath);
    QString openFieldFile(int indexModel, int indexField);
    void deleteTemporaryFieldFile();
    // Why the last addNewPhotoAnnotation or setFieldPhoto took no photo, for
    // the user (size, or no readable picture, and what is accepted); empty
    // after one that took it.
    QString photoProblem() const { return photoProblem_; }
    // The same judgement of a photo file before it is used, from its header.
    QString photoFileProblem(QString filePath) const;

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
    TooN::SE3<double> viewCameraPose() const;
    float viewCameraScale() const;
    // The engine of the shown scan; an error line and GSInternalException
    // when there is no scene view or no scan.
    boost::shared_ptr<TarnOperator> lockEngineOrThrow(const char* function) const;
    static AnnotationClassFieldsModel* classFields();
    static HvGeneralResources* resources();
    void markUnsaved(TarnOperator& engine) const;
    void redrawView(Qt::ConnectionType type);
    void announceInsertedRow(int row);
    void emitRowChanged(int firstRow, int lastRow, const QVector<int>& roles = {});
    // Closes every annotation's details, then reloads every row.
    void fullRefresh();
    void recordUsage(const QString& event, const QString& value) const;
    void connectJournalPlayback();
    void onPlaybackNewAnnotation(std::shared_ptr<SceneAnnotation> annotation);
    void onPlaybackDeleteAnnotation(QString uid);
    void onPlaybackChangeAnnotationCaption(QString uid, QString caption);
    int rowOfUid(const QString& uid);
    int addPrimitiveAnnotation(TarnOperator& engine, const QVector3D& position, int classIndex,
                               AnnotationType::AnnotationTypeEnum type);
    void parkPrimitiveRequest(const QVector3D& position, const QPointF& quincePosition, int quinceIndex,
                              int classIndex, AnnotationType::AnnotationTypeEnum type);
    void finishAddition(int row, const QPointF& quincePosition, int quinceIndex,
                        AnnotationType::AnnotationTypeEnum type);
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

    // A plane or cylinder asked for before the detector was prepared.
    bool primitiveRequestPending_ = false;
    QVector3D pendingPosition_;
    QPointF pendingQuincePosition_;
    int pendingQuinceIndex_ = -1;
    int pendingClassIndex_ = 0;
    AnnotationType::AnnotationTypeEnum pendingType_ = AnnotationType::Plane;
    QPointer<QObject> parkedOn_;  // the HvGeneralResources asked to prepare

    // The folder holding the copy openFieldFile made last (removed with it).
    std::unique_ptr<QTemporaryDir> temporaryFieldFile_;
    QString photoProblem_;
};
