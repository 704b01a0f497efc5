#pragma once

class QAbstractScrollArea;

namespace Design {

// Gives `area` slim scroll bars: an 8-point strip without arrows over which a
// rounded handle in the secondary colour moves, drawn in the appearance in
// force when painted. The bars keep their own behaviour (dragging, paging).
void useSlimScrollBars(QAbstractScrollArea& area);

}  // namespace Design
