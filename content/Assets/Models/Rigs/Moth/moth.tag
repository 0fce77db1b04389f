// Attachment points of the moth rig.
tag_glow body 0 0 0 1 0 0 0
tag_head head 3 0 0 1 0 0 0
