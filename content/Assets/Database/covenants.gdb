// Covenant definitions and traits.
