#include "app/ViewStartupGlobals.h"

const QString quinceImageKindHighRes = QStringLiteral("highres");
const QString quinceImageKindLowRes = QStringLiteral("lowres");
const QString quinceImageKindRgba = QStringLiteral("rgba");
