// The terminal the show runs in, seen from the keyboard side: Escape and the
// quit signals (Ctrl-C, SIGTERM, SIGHUP). Both are cleared when a terminal
// device is opened.
#pragma once

// True once a quit signal arrived while a terminal was open.
bool TerminalQuitRequested();

// True when Escape was pressed, or a quit signal arrived, since the last call.
bool EscapePressed();
