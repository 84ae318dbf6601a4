// The stand-ins of the operation tests (their meta-objects are made here).
#include "ui/annotations/models/tests/AnnotationModelTestSupport.h"
