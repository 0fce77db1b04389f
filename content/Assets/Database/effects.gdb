// Status effects and enhancements.
