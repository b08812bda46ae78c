// The program runs as one long call that hands the page its turn by
// sleeping (Asyncify): the page draws the terminal and takes keys and music
// positions only then. Every frame must give it at least one turn.
#pragma once

// Sleeps, letting the page run for at least Milliseconds (0: one turn).
void YieldToPage(int Milliseconds);
// One turn unless the page has had one since the last call.
void YieldIfNoTurnSinceLast();
