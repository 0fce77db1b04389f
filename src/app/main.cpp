#include "app/Application.h"

// The command line is not read: every setting comes from the configuration files.
int main() { return runApplication(); }
