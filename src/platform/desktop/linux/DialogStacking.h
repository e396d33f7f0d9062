#pragma once

class QWidget;

// The application's floating panels stay above every other window, so a dialog without a parent
// opens underneath them. This keeps `dialog` above them too: on top itself, and transient for the
// floating window on screen (the window manager keeps a transient above its parent). Call before
// the dialog is shown.
void keepAboveFloatingWindows(QWidget &dialog);
