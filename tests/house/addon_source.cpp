// An add-on source: it builds against the host's programming interface and the operating-system seam.
// The house checks compile it with one of the emulator's control headers forced in, which must fail.
#include "HostApi.hpp"
#include "OS/System.hpp"
#include "core/Tervalon.hpp"
