#include "ui/annotations/models/AnnotationEnums.h"

// The enumerations have no code of their own; this unit carries their meta
// objects.
