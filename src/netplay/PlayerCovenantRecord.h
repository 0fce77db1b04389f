#pragma once
// The covenant section of a Connect for a covenant the client knows nothing
// of yet: its name, no inventory, no members. The server builds it new.
#include <string>

class BitStream;

void writeNewCovenantJoin(BitStream& stream, const std::string& name);
