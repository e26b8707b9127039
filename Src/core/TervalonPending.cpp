// Operations of the add-on object that the host callbacks already reach but whose areas are not in
// place yet: the element event handler of the change engine. It stays a quiet no-op here until its
// area replaces it (and removes it from this file).
#include "core/Tervalon.hpp"

GSErrCode Tervalon::ElementEventHandler(const API_NotifyElementType* /*elemType*/) { return NoError; }
