/*
 * Hands out one process-wide object that queues the clearing to the application object's thread,
 * and that does nothing unless the application object is a GUI one.
 */
#include "platform/Clipboard.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>

namespace {

class DesktopClipboard : public Clipboard {
public:
    void clear() override
    {
        QCoreApplication* app = QCoreApplication::instance();
        if (!qobject_cast<QGuiApplication*>(app))
            return;
        // Queued even on the GUI thread, so the caller never waits.
        QMetaObject::invokeMethod(
            app,
            [] {
                if (QClipboard* clipboard = QGuiApplication::clipboard())
                    clipboard->clear();
            },
            Qt::QueuedConnection);
    }
};

}  // namespace

Clipboard& Clipboard::standard()
{
    // Built once, on first use, even when several threads ask at the same moment.
    static DesktopClipboard instance;
    return instance;
}
