/*
 * Moves a scan's shared values from one block to another, one value at a time, and invalidates
 * them all on destruction. While an assignment runs, other threads can therefore find some values
 * already moved and others not yet.
 */
#include "scene/SceneSharedData.h"

namespace {

template <typename T>
void moveGuarded(GuardedValue<T>& to, GuardedValue<T>& from)
{
    typename GuardedValue<T>::WriteAccess target(to);
    typename GuardedValue<T>::WriteAccess source(from);
    *target = std::move(*source);
}

} // namespace

SceneSharedData& SceneSharedData::operator=(SceneSharedData&& other)
{
    // Assigning a block to itself would request the write lock of one value twice in the same
    // thread.
    if (this == &other)
        return *this;
    // A value added to the class needs a line both here and in the destructor.
    moveGuarded(measurements, other.measurements);
    moveGuarded(annotations, other.annotations);
    moveGuarded(caption, other.caption);
    moveGuarded(detailText, other.detailText);
    moveGuarded(thumbnail, other.thumbnail);
    moveGuarded(hiResShots, other.hiResShots);
    moveGuarded(gnssFixes, other.gnssFixes);
    moveGuarded(recordList, other.recordList);
    moveGuarded(optionalPoint, other.optionalPoint);
    moveGuarded(designData, other.designData);
    moveGuarded(bytePair, other.bytePair);
    moveGuarded(axisOcclusion, other.axisOcclusion);
    moveGuarded(centreOfInterest, other.centreOfInterest);
    return *this;
}

SceneSharedData::~SceneSharedData()
{
    measurements.invalidate();
    annotations.invalidate();
    caption.invalidate();
    detailText.invalidate();
    thumbnail.invalidate();
    hiResShots.invalidate();
    gnssFixes.invalidate();
    recordList.invalidate();
    optionalPoint.invalidate();
    designData.invalidate();
    bytePair.invalidate();
    axisOcclusion.invalidate();
    centreOfInterest.invalidate();
}
