#pragma once
// A system's user variables in one table at the top of its source: each row
// names a variable, its default and the member that keeps the reference.
// getVars looks them up (creating them) in the table's order.
#include <cstddef>

#include "engine/console/UserVarSystem.h"

template <typename Owner>
struct UserVarRow {
    UserVarRef Owner::*member;
    const char* name;
    const char* defaultText;
};

template <typename Owner, size_t N>
void getVars(Owner& owner, const UserVarRow<Owner> (&rows)[N]) {
    if (!gUserVarSystem) return;
    for (const UserVarRow<Owner>& row : rows) owner.*row.member = gUserVarSystem->getVar(row.name, row.defaultText);
}
