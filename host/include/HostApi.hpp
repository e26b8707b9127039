// The host programming interface as the add-on sees it: one include for every area.
#pragma once
#include "GSRoot.hpp"
#include "HostApiBase.hpp"
#include "HostApiElements.hpp"
#include "HostApiServices.hpp"
#include "HostApiInterface.hpp"
