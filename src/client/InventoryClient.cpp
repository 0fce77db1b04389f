/*
 * Makes the shared inventory code create client items and use gGameClient.
 */
#include "client/InventoryClient.h"

#include "client/GameClient.h"
#include "client/ItemClient.h"

ItemBase* InventoryClient::createItem() { return new ItemClient(); }

GameBase* InventoryClient::getGame() const { return gGameClient; }
