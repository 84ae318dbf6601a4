#include "app/GnssFixModelScenes.h"

#include "tracking/engine/TarnOperator.h"
#include "ui/geo/editor/SceneGnssDataModel.h"
#include "ui/sceneview/HvSceneViewItem.h"

void installGnssFixModelSceneLookup()
{
    SceneGnssDataModel::setSceneLookup([](QObject* sceneVI) -> boost::shared_ptr<TarnOperator> {
        const auto* item = qobject_cast<const HvSceneViewItem*>(sceneVI);
        return item != nullptr ? item->scene().lock() : boost::shared_ptr<TarnOperator>();
    });
}
