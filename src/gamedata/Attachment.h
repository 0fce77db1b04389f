#pragma once
// A model fixed to an entity's model at one of its tags, read from a database
// entry of type "Attachment"; or a random choice among attachments loaded
// before it.
#include <string>
#include <vector>

#include "engine/data/SimpleData.h"

class Attachment : public SimpleData {
public:
    Attachment() = default;
    ~Attachment() override;
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;

    void loadFromDatabase(DatabaseEntry* entry) override;
    // Itself without random choices; otherwise one of them, uniformly, from
    // random stream 5 (the chosen one's own choices are not followed).
    Attachment* pickRandom();

    std::string modelName;
    std::string skinName;
    std::string tagName;
    std::string itemName;
    float scale = 1.0f;
    std::vector<Attachment*> randomChoices;  // owned by the registry
};
