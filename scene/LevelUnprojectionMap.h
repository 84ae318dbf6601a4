/*
 * Gives level-map users one view to read, whether the map is borrowed from the camera helper or
 * built and owned here.
 */
#pragma once

#include <TooN/TooN.h>

#include "imaging/ManagedImage.h"
#include "imaging/SubImage.h"
#include "imaging/geometry/UnprojectionMaps.h"
#include "sensors/CameraHelper.h"

class BufferAllocator;

// The helper's own level map when it holds one, else one made for the level.
struct LevelUnprojectionMap {
    CVD::ManagedImage<TooN::Vector<2, float>> made;
    CVD::SubImage<TooN::Vector<2, float>> view;
    LevelUnprojectionMap(const BasicCameraHelper& helper, int level, BufferAllocator* allocator) : made(allocator)
    {
        if (helper.hasLevelMap(level)) {
            const auto& cached = helper.unprojectionMap(level);
            // The borrowed pixels still belong to the helper, which must outlive this view. The
            // cast only satisfies SubImage's pointer type, so nothing may be written through the
            // view.
            view = CVD::SubImage<TooN::Vector<2, float>>(const_cast<TooN::Vector<2, float>*>(cached.data()),
                                                         cached.size(), cached.stride());
            return;
        }
        made = makeUnprojectionMap(static_cast<unsigned char>(level), helper, allocator);
        view = CVD::SubImage<TooN::Vector<2, float>>(made.data(), made.size(), made.stride());
    }
};
