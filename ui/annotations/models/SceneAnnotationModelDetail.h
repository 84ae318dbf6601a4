#pragma once

// Helpers the annotation model's files share: where the engine keeps the
// annotation list and the measurements, and the key-frame identity an
// annotation remembers.

#include <QVector3D>

#include "core/GuardedValue.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "tracking/engine/TarnOperator.h"
#include "scene/annotations/SceneAnnotation.h"
#include "scene/annotations/SceneAnnotationSet.h"
#include "scene/measure/SceneMeasurementSet.h"

namespace annotation_model_detail {

using AnnotationsWrite = GuardedValue<SceneAnnotationSet>::WriteAccess;
using AnnotationsRead = GuardedValue<SceneAnnotationSet>::ReadAccess;
using MeasurementsWrite = GuardedValue<SceneMeasurementSet>::WriteAccess;
using MeasurementsRead = GuardedValue<SceneMeasurementSet>::ReadAccess;

inline GuardedValue<SceneAnnotationSet>& annotationsOf(TarnOperator& engine)
{
    return engine.sceneModel().mShared.annotations;
}

inline GuardedValue<SceneMeasurementSet>& measurementsOf(TarnOperator& engine)
{
    return engine.sceneModel().mShared.measurements;
}

inline bool isAnnotationRow(const SceneAnnotationSet& set, int row)
{
    return row >= 0 && row < static_cast<int>(set.annotations.size()) && set.annotations[std::size_t(row)];
}

// The identity of key frame `index`; 16 zero bytes when there is none.
inline AnnotationIdentifier keyFrameUid(TarnOperator& engine, int index)
{
    const Scene& scene = engine.sceneModel();
    if (index < 0 || index >= static_cast<int>(scene.mQuinces.size()) || scene.mQuinces[std::size_t(index)] == nullptr)
        return {};
    return scene.mQuinces[std::size_t(index)]->mUuid;
}

inline AnnotationPosition toAnnotationPosition(const QVector3D& p)
{
    return TooN::makeVector(p.x(), p.y(), p.z());
}

} // namespace annotation_model_detail
