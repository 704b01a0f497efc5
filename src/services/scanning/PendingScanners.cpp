// Scanners of the categories whose rules are not built yet. Each answers an
// empty result of its category. When a scanner is built, its definition
// moves out of this file into the file of its group (for example
// FileCategoryScanners.cpp) and its line here is deleted.

#include "services/ScanEngine.h"

CategoryResult ScanEngine::scanBrewCache()
{
    return CategoryResult::make(CleaningCategory::brewCache, {}, 0);
}

CategoryResult ScanEngine::scanNodeCache()
{
    return CategoryResult::make(CleaningCategory::nodeCache, {}, 0);
}

CategoryResult ScanEngine::scanDockerCache()
{
    return CategoryResult::make(CleaningCategory::dockerCache, {}, 0);
}
