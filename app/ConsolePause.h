#pragma once

// Waits for a key press before the console window can close, as the
// Windows "PAUSE" command does. Without a terminal to read from, it returns
// at once.
void PauseConsole();
