/*
 * Two managers each own a vector with one list model per key frame, and a separate model holds ids
 * for the whole scene. Their slots take engine signals, refresh the models and then emit the
 * signals named in the NOTIFY clauses, which makes QML read the properties again. Models store
 * plain values; QObject wrappers are created on request as snapshots with constant properties. All
 * three scene readers hold the scene weakly, so they can outlive it and then show empty lists
 * after the next rebuild.
 */
#pragma once

// Per key frame, the chess corners and the AprilTags detected after capture,
// as list models the targeting screen draws over the key frames' images, and
// the scene's distinct tag ids. Positions reach QML as fractions of the
// image they were found in, so QML can draw them over an image of any size.

#include <QAbstractListModel>
#include <QObject>
#include <QQmlListProperty>
#include <QVariant>
#include <QVector2D>

#include <boost/weak_ptr.hpp>

#include <map>
#include <memory>
#include <vector>

#include "scene/Quince.h"
#include "ui/bridge/HvGeneralResources.h"

class TarnOperator;

// --- chess corners

class ChessCornersModelData : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVector2D position READ position CONSTANT)
    Q_PROPERTY(QVector2D positionScaled READ positionScaled CONSTANT)
    Q_PROPERTY(float score READ score CONSTANT)
    Q_PROPERTY(bool isBad READ isBad CONSTANT)
    Q_PROPERTY(bool isUser READ isUser CONSTANT)
    Q_PROPERTY(int targetAssociation READ targetAssociation CONSTANT)
public:
    // Plain copyable data, kept apart from the wrapper because a QObject can't be copied and so
    // can't be stored by value in a model's vector.
    struct Values {
        QVector2D position;
        // The position as a fraction of the key frame's colour image, whereas position stays in
        // that image's pixels.
        QVector2D positionScaled;
        float score = 0.0f;
        bool isBad = false;
        bool isUser = false;
        // Index into the scene's control targets; a negative value means the corner isn't
        // associated with one.
        int targetAssociation = -1;
    };

    explicit ChessCornersModelData(QObject* parent = nullptr) : QObject(parent) {}
    // Takes a copy of the row and no parent, so the object stays valid after the model is reset
    // and can be handed over to the JavaScript side.
    explicit ChessCornersModelData(const Values& values) : values_(values) {}

    Q_INVOKABLE QVector2D position() const { return values_.position; }
    Q_INVOKABLE QVector2D positionScaled() const { return values_.positionScaled; }
    Q_INVOKABLE float score() const { return values_.score; }
    Q_INVOKABLE bool isBad() const { return values_.isBad; }
    Q_INVOKABLE bool isUser() const { return values_.isUser; }
    Q_INVOKABLE int targetAssociation() const { return values_.targetAssociation; }
    const Values& values() const { return values_; }

private:
    Values values_;
};

// The corners of one key frame, one row per corner. The manager fills it through setCorners; it
// never reads the scene itself.
class QuinceChessCornersModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit QuinceChessCornersModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    // Replaces all rows with a model reset. Taking the vector by value lets a caller move its rows
    // in.
    void setCorners(std::vector<ChessCornersModelData::Values> rows);
    // The reference shows the live rows, and the next setCorners invalidates references to its
    // elements.
    const std::vector<ChessCornersModelData::Values>& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    std::vector<ChessCornersModelData::Values> rows_;
};

// Keeps one corner model per key frame, in scene order, and offers scene-wide counts that are
// computed when read.
class SceneChessCornersManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(QQmlListProperty<QuinceChessCornersModel> quinceChessCornersModelLists READ
                   quinceChessCornersModelLists NOTIFY quinceChessCornersModelsListChanged)
    Q_PROPERTY(int numUniqueAssociations READ numUniqueAssociations NOTIFY associationsChanged)
    Q_PROPERTY(int numQuincesWithChessCorners READ numQuincesWithChessCorners NOTIFY numQuincesWithChessCornersChanged)
public:
    explicit SceneChessCornersManager(QObject* parent = nullptr);
    ~SceneChessCornersManager() override;

    // Gives null for an index out of range. The model stays the manager's and is deleted when the
    // scene shrinks below that index, so don't hold the pointer across a list change.
    Q_INVOKABLE QuinceChessCornersModel* getQuinceChessCornersModel(int quinceIndex) const;
    Q_INVOKABLE int getQuinceChessCornersModelCount() const { return static_cast<int>(models_.size()); }
    Q_INVOKABLE QQmlListProperty<QuinceChessCornersModel> quinceChessCornersModelLists();
    // Returns a new snapshot owned by QML, or an empty QVariant when either index is out of range.
    Q_INVOKABLE QVariant getChessCorner(int quince, int index) const;
    // Walks all corners of the scene on each call, so repeated reads in a binding cost a full pass
    // each time.
    Q_INVOKABLE int numUniqueAssociations() const;
    Q_INVOKABLE int numQuincesWithChessCorners() const;

signals:
    // Emitted when the models were rebuilt as a whole, not when a single key frame's rows changed.
    void quinceChessCornersModelsListChanged();
    void associationsChanged();
    void numQuincesWithChessCornersChanged();

public slots:
    void onNewSceneLoaded(boost::weak_ptr<TarnOperator> scenePtr, SceneState state);
    void onSceneContentHasChanged();
    void onChessCornersForQuinceChanged(size_t quince);
    void onAllChessCornersChanged();
    void onChessCornerControlTargetAssociationChanged(uint kfIndex, uint ccIndexMin, uint ccIndexMax);
    void onChessCornerControlTargetAssociationsChanged();

private:
    void rebuildModels();

    boost::weak_ptr<TarnOperator> scene_;
    // Owning pointers, index for index with the scene's key frames as of the last rebuild.
    std::vector<QuinceChessCornersModel*> models_;
};

// --- AprilTags detected after capture

class AprilTag2DModelData : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVector2D center READ center CONSTANT)
    Q_PROPERTY(QVector2D cornerA READ cornerA CONSTANT)
    Q_PROPERTY(QVector2D cornerB READ cornerB CONSTANT)
    Q_PROPERTY(QVector2D cornerC READ cornerC CONSTANT)
    Q_PROPERTY(QVector2D cornerD READ cornerD CONSTANT)
    Q_PROPERTY(int tagID READ tagID CONSTANT)
    Q_PROPERTY(int targetIndex READ targetIndex CONSTANT)
    Q_PROPERTY(bool isActive READ isActive CONSTANT)
public:
    // A detection with its five points already scaled.
    explicit AprilTag2DModelData(QObject* parent = nullptr) : QObject(parent) {}
    // The tag must already be scaled, because the getters pass its points on unchanged.
    explicit AprilTag2DModelData(const AprilTag2DDetection& tag) : tag_(tag) {}

    Q_INVOKABLE QVector2D center() const { return point(tag_.center); }
    Q_INVOKABLE QVector2D cornerA() const { return point(tag_.corners[0]); }
    Q_INVOKABLE QVector2D cornerB() const { return point(tag_.corners[1]); }
    Q_INVOKABLE QVector2D cornerC() const { return point(tag_.corners[2]); }
    Q_INVOKABLE QVector2D cornerD() const { return point(tag_.corners[3]); }
    Q_INVOKABLE int tagID() const { return tag_.tagID; }
    Q_INVOKABLE int targetIndex() const { return tag_.targetIndex; }
    Q_INVOKABLE bool isActive() const { return tag_.isActive; }

private:
    static QVector2D point(const TooN::Vector<3, float>& p) { return QVector2D(p[0], p[1]); }

    // A full copy of the detection, so the object doesn't depend on the model row it came from.
    AprilTag2DDetection tag_;
};

// The tags of one key frame, one row per tag in ascending id order. A single changed tag can be
// overwritten in place, while added or removed tags need setAprilTags.
class QuinceAprilTagsModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit QuinceAprilTagsModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    // The key frame's detections (points already scaled), by tag id.
    void setAprilTags(const std::map<int, AprilTag2DDetection>& tags);
    // Overwrites the row of the tag's id; false when the model has no such row.
    bool replaceAprilTag(const AprilTag2DDetection& tag);
    // The row of a tag id, or -1.
    int rowOf(int tagId) const;
    const std::vector<AprilTag2DDetection>& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    std::vector<AprilTag2DDetection> rows_;
    // Maps a tag id to its index in rows_. It is rebuilt together with the rows and stays correct
    // under replaceAprilTag, which never moves a row.
    std::map<int, int> rowByTag_;
};

// The tag counterpart of the corner manager. It also has a slot for a single tag, which updates
// one row instead of resetting a key frame's model.
class SceneAprilTags2DManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(QQmlListProperty<QuinceAprilTagsModel> quinceAprilTagsModelLists READ quinceAprilTagsModelLists NOTIFY
                   quinceAprilTagsModelsListChanged)
    Q_PROPERTY(int numUniqueActiveAssociations READ numUniqueActiveAssociations NOTIFY associationsChanged)
    Q_PROPERTY(int numActiveAssociations READ numActiveAssociations NOTIFY associationsChanged)
public:
    explicit SceneAprilTags2DManager(QObject* parent = nullptr);
    ~SceneAprilTags2DManager() override;

    Q_INVOKABLE QuinceAprilTagsModel* getQuinceAprilTagsModel(int quinceIndex) const;
    Q_INVOKABLE int getQuinceAprilTagsModelCount() const { return static_cast<int>(models_.size()); }
    Q_INVOKABLE QQmlListProperty<QuinceAprilTagsModel> quinceAprilTagsModelLists();
    // Looks the tag up by id in the key frame's model and returns a snapshot owned by QML.
    Q_INVOKABLE QVariant getAprilTag2D(int quince, int tagID) const;
    // Distinct ids of active tags whose target exists and is real.
    Q_INVOKABLE int numUniqueActiveAssociations() const;
    // Active tags with a target index of 0 or more, counted again in each key frame that shows
    // them.
    Q_INVOKABLE int numActiveAssociations() const;

signals:
    void quinceAprilTagsModelsListChanged();
    void associationsChanged();

public slots:
    void onNewSceneLoaded(boost::weak_ptr<TarnOperator> scenePtr, SceneState state);
    void onSceneContentHasChanged();
    void onAprilTagChanged(size_t quince, int tagId);
    void onAprilTagsForQuinceChanged(size_t quince);
    void onAllAprilTagsChanged();

private:
    // Resizes models_ to the scene's key frame count and refills each model. It emits no signal of
    // the manager's own; the calling slot does that.
    void rebuildModels();

    boost::weak_ptr<TarnOperator> scene_;
    std::vector<QuinceAprilTagsModel*> models_;
};

// The distinct ids of the tags seen in the scene (while scanning or after).
class SceneAprilTags2DModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    explicit SceneAprilTags2DModel(QObject* parent = nullptr);

    // Also serves as the row count for the root, so the property and the view agree.
    int count() const { return static_cast<int>(ids_.size()); }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private slots:
    // These slots are private since they are meant for the engine connections made in the
    // constructor, which can still name them there.
    void onNewSceneLoaded(boost::weak_ptr<TarnOperator> scenePtr, SceneState state);
    void onSceneContentHasChanged();
    void onPostCaptureATsDetected();

private:
    boost::weak_ptr<TarnOperator> scene_;
    // Distinct ids in ascending order, replaced as a whole inside a model reset.
    std::vector<int> ids_;
};
