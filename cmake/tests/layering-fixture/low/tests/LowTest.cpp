#include "low/Plain.h"
#include "testsupport/Helper.h"
