#include "app/SharedConstantTables.h"

// The tables are all constant expressions or defined with the records they name.
