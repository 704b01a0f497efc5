#pragma once

#include "support/ManualScans.h"
#include "views/Tools/SpaceExplorerViewModel.h"

using ManualScans = ManualScanCalls<SpaceExplorerViewModel::Outcome, SpaceExplorerViewModel::ProgressHandler>;
