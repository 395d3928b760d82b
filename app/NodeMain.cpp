// The console program for node: no pause, there is no console window to keep open.
#include "app/Driver.h"

int main(int argc, char* argv[]) { return CheckOutput(RunVeltrask(argc, argv)); }
