#pragma once
// Something that gives light: a torch, a brazier, a lamp or a candle. Used
// to switch it, it flickers, may blow out by itself, goes out in strong wind
// or rain and under cold, is lit by fire, may start the level unlit, and may
// break into a chest that spills its loot. The light it computes goes to the
// clients in the common entity record.
#include <cstdint>
#include <string>

#include "engine/core/ColorSystem.h"
#include "server/Entity.h"
#include "shared/CountdownTimer.h"

class Torch : public Entity {
public:
    // Rain counts half while the day of the year is below this.
    static constexpr int32_t kFirstDayOfFullRain = 90;

    Torch();
    // A torch of the definition at the position, facing that way; level is
    // the entity's object level. Not yet set up for its level nor added.
    Torch(DatabaseEntry* definition, const WorldPosition& position, int32_t facing, int32_t level);
    ~Torch() override;

    // ---- EntityBase and Entity operations ----
    void loadFromDatabase(DatabaseEntry* entry) override;
    void update(float seconds) override;
    bool isBreakable() const override { return breakable_; }
    void setupForLevel(int32_t levelIndex) override;
    void takeDamage(int32_t amount, Entity* attacker, bool overTime, bool silent, bool critical, bool crushing,
                    bool stunning, bool deepWound) override;
    void onDamageTyped(Entity* attacker, int32_t amount, int32_t damageType) override;
    bool showsDamageText() const override { return false; }
    void use(Entity* user) override;
    void save(BitStream& stream) override;
    // False, the torch unchanged, when the stream does not hold the flag.
    bool load(int32_t version, BitStream& stream) override;
    int32_t getEntityType() const override { return EntityTypeCode::Torch; }

    // Intensity, colour and offset of the light into the entity's fields.
    void updateLight();
    // Whether the weather puts a torch with these limits out: rain counts
    // half before kFirstDayOfFullRain; rain is asked first, then wind.
    static bool weatherPutsOut(float maxRain, float maxWind, float rain, const Vec2& wind, int32_t dayOfYear);

    // ---- Fields' accessors ----
    bool on() const { return on_; }
    void setOn(bool value) { on_ = value; }
    float maxWind() const { return maxWind_; }
    float maxRain() const { return maxRain_; }
    const std::string& breakLikeChest() const { return breakLikeChest_; }
    const CountdownTimer& flickerTimer() const { return flickerTimer_; }
    const CountdownTimer& weatherTimer() const { return weatherTimer_; }

private:
    friend struct TorchKeys;  // its source's key table

    void flickerStep();
    void weatherStep();
    // The chest the torch breaks into spills its loot.
    void breakIntoChest(Entity* attacker);

    bool on_ = true;
    Color lightColor_{0.0f, 0.0f, 0.0f};  // "LightColor"
    float lightFalloff_ = 0.0f;           // "LightFalloff"
    CountdownTimer flickerTimer_;
    float flickerTime_ = 0.0f;         // "FlickerTime"
    float flickerIntensity_ = 0.0f;    // "FlickerIntensity"
    float flickerMaxDistance_ = 0.0f;  // "FlickerMaxDistance"
    float flickerOutChance_ = 0.0f;    // "FlickerOutChance"
    CountdownTimer weatherTimer_;
    float weatherTime_ = 0.0f;     // "WeatherTime"
    float maxWind_ = 0.0f;         // "MaxWind"
    float maxRain_ = 0.0f;         // "MaxRain"
    bool effectedByFire_ = false;  // "EffectedByFire"
    bool effectedByIce_ = false;   // "EffectedByIce"
    float startOffChance_ = 0.0f;  // "StartOffChance"
    bool breakable_ = false;       // "Breakable"
    std::string breakLikeChest_;   // "BreakLikeChest"
};
