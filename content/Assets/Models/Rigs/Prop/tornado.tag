// The top of the funnel.
tag_top root 0 0 60 1 0 0 0
