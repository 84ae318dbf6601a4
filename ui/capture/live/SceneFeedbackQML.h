#pragma once

#include <QObject>

// The guidance code the live scanning screen shows for the last frame.
class SceneFeedbackQML : public QObject {
    Q_OBJECT
public:
    enum eSCENE_FEEDBACK {
        SCENE_FEEDBACK_none = 0,
        SCENE_FEEDBACK_lost = 1,
        SCENE_FEEDBACK_localizeToAppend = 2,
        SCENE_FEEDBACK_found = 3,
        SCENE_FEEDBACK_tooClose = 4,
        SCENE_FEEDBACK_tooFar = 5,
        SCENE_FEEDBACK_tooLittleDepthToStart = 6,
        SCENE_FEEDBACK_tooLittleDepthToMap = 7,
        SCENE_FEEDBACK_trackBad = 8,
        SCENE_FEEDBACK_sceneSizeFull = 9,
        SCENE_FEEDBACK_sceneSizeWarning = 10,
    };
    Q_ENUM(eSCENE_FEEDBACK)
};
