// The process entry of QuorvaneOvertide: the shell does everything (see
// platform/shell/Launch.h); its result is the process's exit status.
#include "platform/shell/Launch.h"

int main(int argc, char** argv) { return QVOVT::Main(argc, argv); }
