// The stub's one application object; the framework's wWinMain runs its start-up.
#include "stub/app/App.h"

#include <cstdlib>

CApp theApp;

// An exception that escapes ends the process. The C++ runtime's own handler would first print
// the exception's demangled type to a console this GUI program does not have, and would bring its
// demangler (about 46 KB) into every setup file.
namespace __gnu_cxx
{
void __verbose_terminate_handler()
{
    std::abort();
}
} // namespace __gnu_cxx
