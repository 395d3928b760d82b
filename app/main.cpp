#include "ConsolePause.h"
#include "Driver.h"

int main(int argc, char* argv[])
{
    const int exitCode = RunVeltrask(argc, argv);
    PauseConsole();
    return exitCode;
}
