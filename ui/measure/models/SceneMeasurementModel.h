/*
 * Declares a Qt list model that shows measurements in two ways: one row per measurement through
 * roles, and the current one through properties. Edits and queries are slots, so QML can call them
 * directly, and setting the scene view and the journal connects the model to their signals. The
 * members hold only the two guarded pointers and the state of choosing a target; the measurements
 * and the selection stay in the engine. Methods that read the set open an access scope themselves,
 * so they must not be called while one is held.
 */
#pragma once

// The point-to-point measurements of the loaded scan as a QML list model,
// with the current measurement's properties and the user's edits: start,
// place points and choose targets, select, duplicate, delete, rename, hide,
// and export. The model holds no copy: every call reaches the scan afresh
// through the scene view's weak engine pointer and the measurement set's
// access scopes, and releases them before it emits any model signal (views
// answer signals by reading, and the scopes are not re-entrant).

#include <QAbstractListModel>
#include <QPointF>
#include <QPointer>
#include <QVariantMap>
#include <QVector3D>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "scene/io/SaveState.h"
#include "scene/measure/MeasurementTargetType.h"
#include "ui/sceneview/HvSceneViewItem.h"

class TarnOperator;
struct SceneMeasurementPointToPoint;
struct SceneMeasurementSet;

// MeasurementTargetType's values for QML.
class MeasurementTargetTypeQML : public QObject {
    Q_OBJECT
public:
    // Each enumerator takes its value from MeasurementTargetType, so a value from QML converts to
    // the native type without a table. A new target type has to be added here too before QML can
    // name it.
    enum MeasurementTargetEnum {
        NONE = MeasurementTargetType::NONE,
        ANNOTATION = MeasurementTargetType::ANNOTATION,
        PLANE = MeasurementTargetType::PLANE,
        CYLINDER = MeasurementTargetType::CYLINDER,
        CHESSCORNER = MeasurementTargetType::CHESSCORNER,
        APRILTAG = MeasurementTargetType::APRILTAG,
        CONTROLTARGET = MeasurementTargetType::CONTROLTARGET,
        PHOTO = MeasurementTargetType::PHOTO,
    };
    Q_ENUM(MeasurementTargetEnum)
};

// The properties of the current measurement share the measurementChanged signal, so one emission
// makes QML read all of them again; the point count and the number of rows have signals of their
// own. An edit therefore has to emit the signal for each group it touches.
class SceneMeasurementModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(HvSceneViewItem* sceneVI READ sceneVI WRITE setSceneVI NOTIFY sceneVIChanged)
    Q_PROPERTY(int selectedNumberOfPoints READ getSelectedNumberOfPoints NOTIFY numberOfPointsChanged)
    Q_PROPERTY(int numberOfMeasurements READ numberOfMeasurements NOTIFY numberOfMeasurementsChanged)
    Q_PROPERTY(SaveState* saveStateRef READ saveStateRef WRITE setSaveStateRef NOTIFY saveStateChanged)
    Q_PROPERTY(int measTargetChoiceIndex MEMBER measTargetChoiceIndex_)
    Q_PROPERTY(bool measTargetChoiceAvailableAnnotation MEMBER availableAnnotation_)
    Q_PROPERTY(bool measTargetChoiceAvailablePhoto MEMBER availablePhoto_)
    Q_PROPERTY(bool measTargetChoiceAvailablePlane MEMBER availablePlane_)
    Q_PROPERTY(bool measTargetChoiceAvailableCylinder MEMBER availableCylinder_)
    Q_PROPERTY(QString measTargetChoiceNameAnnotation MEMBER nameAnnotation_)
    Q_PROPERTY(QString measTargetChoiceNamePhoto MEMBER namePhoto_)
    Q_PROPERTY(QString measTargetChoiceNamePlane MEMBER namePlane_)
    Q_PROPERTY(QString measTargetChoiceNameCylinder MEMBER nameCylinder_)
    Q_PROPERTY(int measTargetChoiceControlTarget READ measTargetChoiceControlTarget CONSTANT)
    Q_PROPERTY(int measTargetChoiceQuince READ measTargetChoiceQuince CONSTANT)
    Q_PROPERTY(int measTargetChoiceChessCornerIndex READ measTargetChoiceChessCornerIndex CONSTANT)
    Q_PROPERTY(int measTargetChoiceAprilTagID READ measTargetChoiceAprilTagID CONSTANT)
    Q_PROPERTY(bool isVisibleSelected READ getSelectedVisible NOTIFY measurementChanged)
    Q_PROPERTY(QVector3D selectedStartPoint READ getSelectedStartPoint NOTIFY measurementChanged)
    Q_PROPERTY(QVector3D selectedEndPoint READ getSelectedEndPoint NOTIFY measurementChanged)
    Q_PROPERTY(QVector3D selectedStartPointToShow READ getSelectedStartPointToShow NOTIFY measurementChanged)
    Q_PROPERTY(QVector3D selectedEndPointToShow READ getSelectedEndPointToShow NOTIFY measurementChanged)
    Q_PROPERTY(bool selectedShowAuxPoints READ getSelectedShowAuxPoints NOTIFY measurementChanged)
    Q_PROPERTY(bool selectedStartPointOccluded READ getSelectedStartPointOccluded NOTIFY measurementChanged)
    Q_PROPERTY(bool selectedEndPointOccluded READ getSelectedEndPointOccluded NOTIFY measurementChanged)
    Q_PROPERTY(int selectedIndex READ getSelectedIndex NOTIFY measurementChanged)
    Q_PROPERTY(int selectedMeasureMode READ getSelectedMeasureMode NOTIFY measurementChanged)

public:
    // The values are the number of placed points, and the implementation converts a clamped count
    // straight to this enum, so they must not be renumbered.
    enum MeasureMode { MeasurementNotSet = 0, MeasurementIncomplete = 1, MeasurementComplete = 2 };
    Q_ENUM(MeasureMode)

    enum Roles {
        // Starts above Qt::UserRole to stay clear of Qt's built-in roles. A new role also needs a
        // case in data() and a name in roleNames().
        StartPoint3DRole = Qt::UserRole + 1,
        EndPoint3DRole,
        StartPointOccludedRole,
        EndPointOccludedRole,
        IsCompleteRole,
        StartPoint3DAuxRole,
        EndPoint3DAuxRole,
        ShowAuxPointsRole,
        CaptionRole,
        IsCustomCaptionRole,
        IsVisibleRole,
        IsSelectedRole,
    };

    explicit SceneMeasurementModel(QObject* parent = nullptr);
    ~SceneMeasurementModel() override;

    HvSceneViewItem* sceneVI() const { return sceneVI_; }
    void setSceneVI(HvSceneViewItem* item);
    SaveState* saveStateRef() const { return saveState_; }
    void setSaveStateRef(SaveState* journal);
    // Counts unfinished measurements too, since they already have a row.
    int numberOfMeasurements() const { return rowCount(); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE int measTargetChoiceControlTarget() const { return controlTargetOption_; }
    // Each index is -1 when there is no such option, so the larger one is the one that is set: -1
    // and 3 give 3, and two unset ones give -1.
    Q_INVOKABLE int measTargetChoiceQuince() const { return std::max(chessCornerQuince_, aprilTagQuince_); }
    Q_INVOKABLE int measTargetChoiceChessCornerIndex() const { return chessCornerOption_; }
    Q_INVOKABLE int measTargetChoiceAprilTagID() const { return aprilTagOption_; }
    Q_INVOKABLE QVariantMap get(int row) const;

signals:
    void sceneVIChanged();
    // Concerns the current measurement's properties, not the rows: list views follow dataChanged
    // and the insert, remove and reset signals of the base class.
    void measurementChanged();
    void numberOfPointsChanged();
    void numberOfMeasurementsChanged();
    void measurementTargetOptionsChanged();
    void userMustChooseTarget(QVector3D globalPosition);
    void saveStateChanged();

public slots:
    void onSceneVIChanged();
    // The light refresh: the current measurement's signals, the row count and the selected row's
    // occlusion. It leaves the target marks on annotations untouched.
    void requestModelRefreshFromBackend();
    // The full refresh after an edit: recomputes the annotation target marks, then announces all
    // rows.
    void requestModelRefresh();
    void addNewMeasurement();
    void duplicateSelectedMeasure();
    void clearIncompleteMeasurement();
    void clearMeasurementTargetOptions();
    int getSelectedNumberOfPoints();
    int getSelectedIndex() const;
    // A negative index deselects, and that deletes the selected measurement if it has fewer than
    // two points.
    void selectMeasurement(int index);
    void setMeasurementVisibility(int index, bool visible);
    void setMeasurementCaption(int index, QString caption);
    // Removes the row without asking for confirmation. The selection is cleared if it was on that
    // row and otherwise stays on the same measurement.
    void deleteMeasurement(int index);
    void onReceivedSamplePosition(Vector3 pointInSceneCoords, Aff3d toExportTransform, QPointF quincePosXYNorm,
                                  int assocQuinceIndex, int pointIndex, int currentSceneInteractionPurpose,
                                  bool isMovingNewMeasurement);
    void chooseMeasurementTarget(MeasurementTargetTypeQML::MeasurementTargetEnum type, int pointIndex);
    void chooseMeasurementTargetByIndex(int pointIndex, int annotationIndex);
    // Returns false without a scan; otherwise the result is that of the export itself.
    bool exportToFile(QString cleanFilePath, double unitScale, QString unitName);
    QVector3D getSelectedStartPoint() const;
    QVector3D getSelectedEndPoint() const;
    QVector3D getSelectedStartPointToShow() const;
    QVector3D getSelectedEndPointToShow() const;
    MeasureMode getSelectedMeasureMode() const;
    bool getSelectedVisible() const;
    bool getSelectedShowAuxPoints() const;
    bool getSelectedStartPointOccluded() const;
    bool getSelectedEndPointOccluded() const;
    // With fullReset the views rebuild all rows and the target marks are recomputed; without it
    // only visibility and occlusion are announced, so the set of rows must be unchanged.
    void signalModelUpdateFromGUIThread(bool fullReset);

private:
    void onSaveStateChanged();
    // The playback slots apply journal entries to the set. They match existing measurements by
    // uid, since rows may have shifted after an entry was written.
    void onPlaybackNewMeasurement(std::shared_ptr<SceneMeasurementPointToPoint> measurement);
    void onPlaybackDeleteMeasurement(QString uid);
    void onPlaybackChangeMeasurement(std::shared_ptr<SceneMeasurementPointToPoint> measurement);

    // The engine, or none without a scene view or scan (quiet callers).
    boost::shared_ptr<TarnOperator> engineOrNull() const;
    // The engine; without a scene view none, with an expired one an error.
    boost::shared_ptr<TarnOperator> engineOrThrow() const;
    // Reads the current measurement (the selected one, else the one being
    // placed) under read access; `fallback` without a scene view or scan.
    template <typename Read>
    auto readCurrent(Read read, decltype(read(std::declval<const SceneMeasurementPointToPoint&>())) fallback) const
        -> decltype(fallback);
    // The selected measurement journalled as changed when it is complete.
    void journalSelectedChange();
    // Works on the object passed in and opens no scope, so callers can give it a copy they took
    // under access.
    void journalChange(const SceneMeasurementPointToPoint& measurement);
    // Does nothing without an engine, so it can be called without a test.
    void markUnsaved();
    void redraw(Qt::ConnectionType type = Qt::AutoConnection);
    void emitRowChanged(int row, const QVector<int>& roles);
    void emitAllRowsChanged(const QVector<int>& roles);
    void refreshAnnotationTargetMarks();
    // Both run under the caller's write access to the measurement set, on
    // its current measurement.
    int collectTargetOptions(TarnOperator& engine, SceneMeasurementPointToPoint& measurement, int pointIndex,
                             const std::array<float, 3>& point, QPointF quincePosXYNorm, int keyFrame);
    int collectConnectingOptions(TarnOperator& engine, SceneMeasurementPointToPoint& measurement, int pointIndex,
                                 const std::array<float, 3>& point);
    void clearAvailability();
    void updateAuxPoints(int pointIndex);

    // Guarded pointers turn null when the object is destroyed, so the null tests in the
    // implementation also cover a view that has gone away.
    QPointer<HvSceneViewItem> sceneVI_;
    // Position in the annotation list of the start of a connection, or -1 for none. It is reset
    // when the selection is cleared or the selected measurement is deleted, so that it does not
    // carry over to the next one.
    int connectStartAnnotationIndex_ = -1;
    int measTargetChoiceIndex_ = 0;
    bool availableAnnotation_ = false;
    bool availablePhoto_ = false;
    bool availablePlane_ = false;
    bool availableCylinder_ = false;
    QString nameAnnotation_;
    QString namePhoto_;
    QString namePlane_;
    QString nameCylinder_;
    // For these indices -1 means that nothing is on offer; 0 is a valid value and must not be used
    // for "none".
    int chessCornerQuince_ = -1;
    int chessCornerOption_ = -1;
    int aprilTagQuince_ = -1;
    int aprilTagOption_ = -1;
    int controlTargetOption_ = -1;
    // Optional: while it is null, edits still work and are just not journalled.
    QPointer<SaveState> saveState_;
};
