#pragma once
#include "low/Plain.h"
