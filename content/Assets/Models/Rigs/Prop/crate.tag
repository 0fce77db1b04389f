// The lid of the crate.
tag_top root 0 0 24 1 0 0 0
