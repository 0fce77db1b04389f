#pragma once
// A system's user variables in one table at the top of its source: each row
// names a variable, its default, whether it is kept in the user's
// configuration, and the member that keeps the reference. getVars looks them
// up (creating them) in the table's order.
#include <cstddef>

#include "engine/console/UserVarSystem.h"

template <typename Owner>
struct UserVarRow {
    UserVarRef Owner::*member;
    const char* name;
    const char* defaultText;
    bool save = false;  // written to "user.cfg"
};

template <typename Owner, size_t N>
void getVars(Owner& owner, const UserVarRow<Owner> (&rows)[N]) {
    if (!gUserVarSystem) return;
    for (const UserVarRow<Owner>& row : rows) {
        UserVar* var = gUserVarSystem->getVar(row.name, row.defaultText);
        if (var && row.save) var->save = true;
        owner.*row.member = var;
    }
}
