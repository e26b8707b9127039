// Named fields of the element record's parts (for the project file).
#pragma once
#include <cstddef>

#include "HostApiElements.hpp"

namespace World::Impl {

enum class FieldKind { I16, I32, U32, F64, B, U8, G, Chars };

struct FieldDesc {
    const char* name;
    FieldKind kind;
    size_t offset;  // in API_Element
    int count;      // array length (Chars: bytes)
};

struct FieldTable {
    const FieldDesc* fields;
    size_t count;
    const FieldDesc* begin() const { return fields; }
    const FieldDesc* end() const { return fields + count; }
};

FieldTable HeaderFields();  // besides typeID and guid
FieldTable TypeFields(API_ElemTypeID type);
size_t FieldSize(FieldKind kind);

}  // namespace World::Impl
