// tervalon-host: the headless host program. Loads the add-on and runs a script of host actions.
#include "Script.hpp"

int main(int argc, char** argv) { return Script::RunMain(argc, argv); }
