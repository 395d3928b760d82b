#pragma once

// Waits for a key press before the console window can close, as the
// Windows "PAUSE" command does. Elsewhere it waits only where someone can
// see the prompt and answer it: with a terminal on standard input and
// output, in the terminal's foreground; otherwise it returns at once.
void PauseConsole();
