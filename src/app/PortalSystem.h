#pragma once

// A per-frame hook with start and stop; it has nothing to do yet.
class PortalSystem {
public:
    virtual ~PortalSystem() = default;
    virtual void update() {}
    virtual bool isActive() { return false; }
    virtual void start() {}
    virtual void stop() {}

    bool flagA = false;
    bool flagB = false;
};

extern PortalSystem* gPortalSystem;
