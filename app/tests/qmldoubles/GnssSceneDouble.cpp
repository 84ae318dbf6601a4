/*
 * Builds scenes filled with made-up GNSS fixes and wraps each in an object that stands in for a
 * scene view. The wrapper owns the scene and hands out only a weak pointer, so a reader must not
 * expect the scene to outlive the view.
 */
#include "app/tests/qmldoubles/GnssSceneDouble.h"

#include <boost/make_shared.hpp>

#include "core/GuardedValue.h"
#include "scene/Scene.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/bridge/HvGeneralResources.h"

namespace qmltest {

GnssSceneView::GnssSceneView(boost::shared_ptr<TarnOperator> op, QObject* parent)
    : QObject(parent), op_(std::move(op))
{
}

QVariant GnssSceneView::sceneOperator() const
{
    // The variant holds exactly a boost::weak_ptr<TarnOperator>; a reader has to ask for that same
    // type to get it out.
    return QVariant::fromValue(boost::weak_ptr<TarnOperator>(op_));
}

QObject* GnssScenes::sceneViewWithFixes(int count)
{
    auto op = boost::make_shared<TarnOperator>();
    {
        // The inner block ends this write access before the scene is handed to the view.
        GuardedValue<SceneGnssDataSet>::WriteAccess set(op->sceneModel().mShared.gnssFixes);
        const int qualities[] = {4, 5, 1};
        for (int i = 0; i < count; ++i) {
            GnssData fix;
            // Fix 0 lies at 48.1173, 11.5167 with quality 4; fix 1 at 48.1183, 11.5177 with
            // quality 5; fix 3 has quality 4 again. A count of 0 or less leaves the set empty.
            fix.latitude = 48.1173 + 0.001 * i;
            fix.longitude = 11.5167 + 0.001 * i;
            fix.quality = qualities[i % 3];
            fix.noOfSatellites = 8 + i;
            fix.altitude = 545.4;
            fix.geoidSeparation = 46.9;
            // The remainder keeps the seconds between 19 and 58: fix 39 gets 58, and fix 40 starts
            // again at 19.
            fix.dateTime = {2026, 1, 2, 12, 35, 19 + i % 40, 0};
            set->fixes.push_back(fix);
        }
    }
    return new GnssSceneView(std::move(op), this);
}

} // namespace qmltest
