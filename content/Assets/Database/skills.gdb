// Skills and skill trees.
