// The top of the pedestal, where a relic stands.
tag_relic root 0 0 38 1 0 0 0
