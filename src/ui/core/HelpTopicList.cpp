/*
 * Defines the one shared pointer, null until an interface installs its list.
 */
#include "ui/core/HelpTopicList.h"

HelpTopicList* HelpTopicList::installed = nullptr;
