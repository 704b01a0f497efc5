// Scanners of the categories whose rules are not built yet. Each answers an
// empty result of its category. When a scanner is built, its definition
// moves out of this file into the file of its group (for example
// FileCategoryScanners.cpp) and its line here is deleted.

#include "services/ScanEngine.h"

CategoryResult ScanEngine::scanUniversalBinaries()
{
    return CategoryResult::make(CleaningCategory::universalBinaries, {}, 0);
}

CategoryResult ScanEngine::scanLanguageFiles()
{
    return CategoryResult::make(CleaningCategory::languageFiles, {}, 0);
}
