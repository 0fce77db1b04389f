#pragma once
// What the game data's texts read of a covenant: its own name and the index
// of its covenant definition, and the names and colour read through that
// definition. The shared models' CovenantBase (stats, relations, treaties,
// economy) implements it, and the server's and the client's covenants derive
// from that.
//
// It lives here, below the shared models, because the registry's texts
// (coloured covenant names, diplomacy lines) take covenants, and the game
// data never reaches up into the shared models.
#include <cstdint>
#include <string>

class CovenantDefinition;

class CovenantIdentity {
public:
    CovenantIdentity() = default;
    virtual ~CovenantIdentity();
    CovenantIdentity(const CovenantIdentity&) = delete;
    CovenantIdentity& operator=(const CovenantIdentity&) = delete;

    virtual void setDefinitionIndex(int32_t definition);
    // The definition of that entry name (exact); -1 when there is none.
    virtual void setDefinitionByName(const std::string& definitionName);
    // True for covenants led by a player.
    virtual bool isPlayerCovenant() const { return false; }

    // The definition at definitionIndex in the registry; null when none.
    const CovenantDefinition* getDefinition() const;
    // The definition's entry name; "" without a definition.
    std::string getDefinitionName() const;
    // The definition's "ShortName"; "" without a definition.
    std::string getShortName() const;
    // The ColorType of the definition's "Color"; 0 without a definition or
    // when the definition gives no colour.
    int32_t getColor() const;
    // The name shown to players: the short name, else the covenant's own
    // name, else the definition's entry name.
    std::string getDisplayName() const;

    // The covenant's own name; empty when it goes by its definition's name.
    std::string name;
    // Position of its CovenantDefinition in the registry; -1 for none.
    int32_t definitionIndex = -1;
};
