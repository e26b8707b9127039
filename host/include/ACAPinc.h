// The host programming interface as the add-on sees it: one include for every area.
#pragma once
#include "GSRoot.hpp"
#include "APIdefs_Base.h"
#include "APIdefs_Elements.h"
#include "APIdefs_Services.h"
#include "APIdefs_Interface.h"
