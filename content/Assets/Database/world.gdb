// The adventure, world sizes, sections, areas, world modifiers, ground detail.
