#pragma once

// The file manager's name order is a value rule and lives with the models,
// so that value code (the review filters) can sort by it too.
#include "models/NameOrder.h"
