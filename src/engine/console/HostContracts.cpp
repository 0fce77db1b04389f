/*
 * Gives callers the installed host contract or a shared default object, so they can call it
 * without a null test.
 */
#include "engine/console/HostContracts.h"

GameClientContract* gGameClientContract = nullptr;
ServerHostContract* gServerHostContract = nullptr;

GameClientContract& gameClient() {
    static GameClientContract none;
    return gGameClientContract ? *gGameClientContract : none;
}

ServerHostContract& serverHost() {
    static ServerHostContract none;
    return gServerHostContract ? *gServerHostContract : none;
}
