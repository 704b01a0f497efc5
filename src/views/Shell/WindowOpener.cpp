/*
 * Brings the remembered main window to the front, or runs the open action when that window is
 * destroyed or hidden.
 */
#include "views/Shell/WindowOpener.h"

WindowOpener& WindowOpener::shared()
{
    static WindowOpener opener;
    return opener;
}

void WindowOpener::showMainWindow()
{
    if (window_ && (window_->isVisible() || window_->isMinimized())) {
        if (window_->isMinimized())
            window_->showNormal();
        window_->raise();
        window_->activateWindow();
        return;
    }
    if (open_)
        open_();
}
