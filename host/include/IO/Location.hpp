// File-system locations: a path made of local names.
#pragma once
#include <string>

#include "GSRoot.hpp"

namespace IO {

// One local name (a file or folder name, no separators).
class Name {
public:
    Name() = default;
    Name(const GS::UniString& text) : text_(text) {}
    Name(const char* text) : text_(text) {}
    const GS::UniString& ToString() const { return text_; }
    bool IsEmpty() const { return text_.IsEmpty(); }
    bool operator==(const Name& o) const { return text_ == o.text_; }

private:
    GS::UniString text_;
};

// An absolute location in the file system ("/" separated). An empty location is "no location".
class Location {
public:
    Location() = default;
    explicit Location(const GS::UniString& path);
    explicit Location(const char* path);

    // Replaces the location by an absolute path; ErrParam for a relative or empty path.
    GSErrCode Set(const GS::UniString& path);
    GSErrCode ToPath(GS::UniString* path) const;  // ErrParam when empty
    GS::UniString ToDisplayText() const;
    bool IsEmpty() const { return path_.empty(); }
    GSErrCode GetStatus() const { return path_.empty() ? ErrParam : NoError; }

    // Appends a local name (a name with "/" or "." or ".." is refused with ErrParam).
    GSErrCode AppendToLocal(const Name& name);
    // Removes the last local name; ErrParam at the root or when empty.
    GSErrCode DeleteLastLocalName();
    GSErrCode GetLastLocalName(Name* name) const;
    GSErrCode SetLastLocalName(const Name& name);

    bool operator==(const Location& o) const { return path_ == o.path_; }
    bool operator!=(const Location& o) const { return path_ != o.path_; }

    // The path as UTF-8 text for the C library and std::filesystem ("" when empty).
    const std::string& ToStdPath() const { return path_; }

private:
    std::string path_;  // UTF-8, absolute, no trailing separator except the root
};

}  // namespace IO
