#pragma once

// Creates every system singleton in the program's fixed order. Platform
// implementations, the log and the user variables are replaced (the new
// object is made, then the old one deleted); every other system is created
// only when its global is still empty.
void createPlatformSystems();

template <typename Base, typename Made>
void replaceSystem(Base*& global, Made* made) {
    Base* old = global;
    global = made;
    delete old;
}

template <typename T>
void createSystemOnce(T*& global) {
    if (!global) global = new T();
}
