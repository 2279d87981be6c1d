#pragma once
// Id/name table: the names of an enumeration, looked up in either direction.

#include "Library/GT/Com/PairTable.h"

#include <string>
#include <utility>
#include <vector>

namespace GT {

class CStringTable : public CPairTable<int, std::string> {
public:
    using CPairTable<int, std::string>::CPairTable;

    // The default pair's id when the name is absent (names compare exactly).
    int ToId(const std::string& name) const { return ToFirst(name); }
    // The default pair's name when the id is absent.
    const std::string& ToString(int id) const { return ToSecond(id); }
};

} // namespace GT
