#pragma once

#include "support/ManualScans.h"
#include "views/SpaceExplorer/SpaceExplorerViewModel.h"

using ManualScans = ManualScanCalls<SpaceExplorerViewModel::Outcome, SpaceExplorerViewModel::ProgressHandler>;
