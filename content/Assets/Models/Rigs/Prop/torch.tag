// The top of the torch, where it burns.
tag_flame root 0 0 56 1 0 0 0
