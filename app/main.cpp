// The process entry of QuorvaneOvertide: the shell does everything (see
// platform/shell/Launch.h); its result is the process's exit status. The
// extras' COM classes go into CoCreateInstance's table first.
#include "platform/extras/ExtrasClasses.h"
#include "platform/shell/Launch.h"

int main(int argc, char** argv)
{
    QEL::RegisterExtraComClasses();
    return QVOVT::Main(argc, argv);
}
