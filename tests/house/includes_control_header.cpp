// Built with the add-on's include path only: the emulator's control headers must not be found there.
#include "HostEmu.hpp"
