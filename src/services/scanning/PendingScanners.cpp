// Scanners of the categories whose rules are not built yet. Each answers an
// empty result of its category. When a scanner is built, its definition
// moves out of this file into the file of its group (for example
// FileCategoryScanners.cpp) and its line here is deleted.

#include "services/ScanEngine.h"

CategoryResult ScanEngine::scanSystemJunk()
{
    return CategoryResult::make(CleaningCategory::systemJunk, {}, 0);
}

CategoryResult ScanEngine::scanUserCache()
{
    return CategoryResult::make(CleaningCategory::userCache, {}, 0);
}

CategoryResult ScanEngine::scanAIApps()
{
    return CategoryResult::make(CleaningCategory::aiApps, {}, 0);
}

CategoryResult ScanEngine::scanMailAttachments()
{
    return CategoryResult::make(CleaningCategory::mailAttachments, {}, 0);
}

CategoryResult ScanEngine::scanTrash()
{
    return CategoryResult::make(CleaningCategory::trashBins, {}, 0);
}

CategoryResult ScanEngine::scanLargeFiles()
{
    return CategoryResult::make(CleaningCategory::largeFiles, {}, 0);
}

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

CategoryResult ScanEngine::scanUniversalBinaries()
{
    return CategoryResult::make(CleaningCategory::universalBinaries, {}, 0);
}

CategoryResult ScanEngine::scanLanguageFiles()
{
    return CategoryResult::make(CleaningCategory::languageFiles, {}, 0);
}
