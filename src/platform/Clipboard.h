#pragma once

// The system clipboard, as far as the program empties it (the general
// pasteboard's `clearContents`). Callable from any thread; never waits.
class Clipboard {
public:
    virtual ~Clipboard() = default;

    // Empties the clipboard. The answer is not awaited or examined.
    virtual void clear() = 0;

    // The desktop's clipboard: the clearing is posted to the GUI thread
    // (QClipboard::clear there), so no GUI object is touched from the caller's
    // thread. Without a GUI application (the command-line mode) it does
    // nothing.
    static Clipboard& standard();
};
