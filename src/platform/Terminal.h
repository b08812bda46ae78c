// The terminal the show runs in, seen from the keyboard side: where key bytes
// come from and whether a quit signal (Ctrl-C, SIGTERM, SIGHUP) arrived.
// Both are cleared when a terminal device is opened.
#pragma once

// The descriptor to read key bytes from, -1 when no terminal is open.
int TerminalInputDescriptor();

// True once a quit signal arrived while a terminal was open.
bool TerminalQuitRequested();
