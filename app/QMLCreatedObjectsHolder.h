#pragma once

#include <QObject>
#include <QPointer>

#include <array>
#include <cstddef>

#include "ui/bridge/HvApiItem.h"
#include "ui/annotations/models/AnnotationClassFieldsModel.h"
#include "ui/capture/CameraConnections.h"
#include "ui/geo/editor/HvFeatureCollectionItem.h"
#include "ui/targets/HvTargetingItem.h"

// How the program's classes reach objects that the QML user interface creates:
// the QML main data object hands each one over as it comes into being, and
// readers take a null pointer for an object that does not exist yet. The
// holder owns none of them (the QML engine does), and it tracks each with a
// guarded pointer, so an object QML has deleted reads as null, never as a
// dangling address.
//
// The held objects are the engine bridge's root item, the coordinate-system
// item, the targeting item, the sensor connections and the annotation class
// fields model. Each gets a public slot and a typed getter here when its class
// joins the program, for example
//
//     public slots:  void setApi(HvApiItem* api) { hold(Held::Api, api); }
//     public:        HvApiItem* api() const { return heldAs<HvApiItem>(Held::Api); }
class QMLCreatedObjectsHolder : public QObject {
    Q_OBJECT
public:
    enum class Held : std::size_t {
        Api,
        FeatureCollectionItem,
        TargetingItem,
        CameraConnections,
        AnnotationClassFieldsModel,
        Count,
    };

    explicit QMLCreatedObjectsHolder(QObject* parent = nullptr) : QObject(parent) {}

    CameraConnections* cameraConnections() const { return heldAs<CameraConnections>(Held::CameraConnections); }
    Q_INVOKABLE HvApiItem* api() const { return heldAs<HvApiItem>(Held::Api); }
    // The coordinate-system editor, for the scene views that bind to it.
    HvFeatureCollectionItem* featureCollectionItem() const
    {
        return heldAs<HvFeatureCollectionItem>(Held::FeatureCollectionItem);
    }
    // The one class field editor, from which new annotations take their class.
    AnnotationClassFieldsModel* annotationClass() const
    {
        return heldAs<AnnotationClassFieldsModel>(Held::AnnotationClassFieldsModel);
    }
    Q_INVOKABLE HvTargetingItem* targetingItem() const { return heldAs<HvTargetingItem>(Held::TargetingItem); }

    // Stores the object unchanged, null included.
    void hold(Held which, QObject* object) { objects_[index(which)] = object; }
    QObject* held(Held which) const { return objects_[index(which)].data(); }
    template <typename T>
    T* heldAs(Held which) const
    {
        return static_cast<T*>(held(which));
    }

public slots:
    void setCameraConnections(QObject* connections);
    // Targeting objects made before the root item connect to the engine
    // once it is here.
    void setApi(QObject* api);
    void setTargetingItem(QObject* item);
    void setFeatureCollectionItem(QObject* item)
    {
        hold(Held::FeatureCollectionItem, qobject_cast<HvFeatureCollectionItem*>(item));
    }
    void setAnnotationClass(QObject* model)
    {
        hold(Held::AnnotationClassFieldsModel, qobject_cast<AnnotationClassFieldsModel*>(model));
    }

private:
    static constexpr std::size_t index(Held which) { return static_cast<std::size_t>(which); }

    std::array<QPointer<QObject>, static_cast<std::size_t>(Held::Count)> objects_;
};

// The process-wide holder, handed to QML as "qmlCreatedObjectsHolder".
QMLCreatedObjectsHolder& qmlCreatedObjectsHolder();
