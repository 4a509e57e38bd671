// The program's own parameters, for the tests and programs that must set up
// the parameter store as the program does without starting the program.
#pragma once

#include "LibCore/param/wzparamvaluegroup.h"

#include <string>

class WZParam;

namespace wztest {

// The program's form: the optional maths database file "maths" in the
// option group "DB", bound to target, as the program's entry adds it.
WZParamValueGroup program_form(std::string& target);

// Makes the process's parameter store as the program does: the program's
// identity, its form on the command line (a plain run, no arguments) and on
// the configuration file config, parsed, and registered as the instance in
// place of any earlier one. Returns the store (owned by the registry) and
// the result of the parse through parseResult when given.
WZParam* install_program_store(const std::string& config, int* parseResult = nullptr);

} // namespace wztest
