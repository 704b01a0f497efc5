#pragma once

#include "support/ManualScans.h"
#include "viewmodels/SpaceExplorer/SpaceExplorerViewModel.h"

using ManualScans = ManualScanCalls<SpaceExplorerViewModel::Outcome, SpaceExplorerViewModel::ProgressHandler>;
