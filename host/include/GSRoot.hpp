// The host's root library: types, memory handles, strings, containers, guids, byte order.
#pragma once
#include "GS/Types.hpp"
#include "GS/Memory.hpp"
#include "GS/Array.hpp"
#include "GS/HashTable.hpp"
#include "GS/UniString.hpp"
#include "GS/Guid.hpp"
#include "GS/ByteOrder.hpp"
#include "GS/CH.hpp"
