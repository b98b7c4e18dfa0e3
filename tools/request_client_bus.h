// The label request over the session bus, for a program that runs on Wayland.
#pragma once

// lanshaji-request --bus PID N CONTROL A B: to window N (1 the main window) of the program whose
// process is PID. --bus-malformed PID N: requests the program must refuse, each answer's error
// printed on a line. The exit codes are the X11 form's.
int AskOverBus(int argc, char** argv);
