#include "ui/capture/live/SceneFeedbackQML.h"
