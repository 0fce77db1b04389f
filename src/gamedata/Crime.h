#pragma once
// One kind of crime, read from a database entry of type "Crime": its text and
// what it costs the criminal. Activities name their crime entry.
#include <string>

#include "engine/data/SimpleData.h"

class Crime : public SimpleData {
public:
    Crime() = default;
    ~Crime() override;
    Crime(const Crime&) = delete;
    Crime& operator=(const Crime&) = delete;

    void loadFromDatabase(DatabaseEntry* entry) override;

    std::string text;
    float victimReputationChange = 0.0f;
    float townReputationChange = 0.0f;
    float caughtHappinessChange = 0.0f;
    float fineMult = 0.0f;
};
